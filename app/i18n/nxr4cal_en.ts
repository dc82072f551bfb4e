<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>OperationRecord</name>
    <message>
        <source>校正記録を書き込めません：%1（%2）</source>
        <translation>Cannot write the calibration record: %1 (%2)</translation>
    </message>
    <message>
        <source>トレースを書き込めません：%1</source>
        <translation>Cannot write the trace: %1</translation>
    </message>
    <message>
        <source>トレースを書き込めません：%1（%2）</source>
        <translation>Cannot write the trace: %1 (%2)</translation>
    </message>
</context>
<context>
    <name>PortErrorText</name>
    <message>
        <source>使用する権限がありません：%1（%2）</source>
        <translation>no permission: %1 (%2)</translation>
    </message>
    <message>
        <source>%1グループへの追加は、ログインし直すと有効になります</source>
        <translation>joining the %1 group takes effect when you log in again</translation>
    </message>
    <message>
        <source>%1グループに入ってください：%2 のあと、ログインし直してください</source>
        <translation>join the %1 group: %2, then log in again</translation>
    </message>
    <message>
        <source>所有者 %1、モード %2 ：管理者にアクセス権を設定してもらってください</source>
        <translation>owner %1, mode %2: ask the administrator for access</translation>
    </message>
    <message>
        <source>割り当て先の装置がありません：%1 → %2（%3）</source>
        <translation>port map target missing: %1 → %2 (%3)</translation>
    </message>
    <message>
        <source>装置をつなぐか、割り当てを直してください</source>
        <translation>connect the device or fix the port map</translation>
    </message>
    <message>
        <source>装置がありません：%1（装置の接続とCOM番号を確かめてください）</source>
        <translation>no such device: %1 (check the cable and the COM port)</translation>
    </message>
    <message>
        <source>ほかのプログラム</source>
        <translation>another program</translation>
    </message>
    <message>
        <source>%1（PID %2）など</source>
        <translation>%1 (PID %2) and others</translation>
    </message>
    <message>
        <source>%1（PID %2）</source>
        <translation>%1 (PID %2)</translation>
    </message>
    <message>
        <source>%1が使用中です：%2（そのプログラムを終了してください）</source>
        <translation>in use by %1: %2 (quit that program)</translation>
    </message>
    <message>
        <source>装置がつながっていません：%1（接続とCOM番号を確かめてください）</source>
        <translation>no device connected: %1 (check the cable and the COM port)</translation>
    </message>
    <message>
        <source>開けません：%1</source>
        <translation>cannot open: %1</translation>
    </message>
    <message>
        <source>開けません：%1（%2）</source>
        <translation>cannot open: %1 (%2)</translation>
    </message>
    <message>
        <source>シリアルポートではありません：%1（COM番号を確かめてください）</source>
        <translation>not a serial port: %1 (check the COM port)</translation>
    </message>
    <message>
        <source>通信設定を受け付けません：%1（%2）</source>
        <translation>port settings refused: %1 (%2)</translation>
    </message>
    <message>
        <source>速度を変えてみてください</source>
        <translation>try another speed</translation>
    </message>
    <message>
        <source>装置がありません：%1（ケーブルとデバイスマネージャーのCOM番号を確かめてください）</source>
        <translation>no such device: %1 (check the cable and Device Manager&apos;s COM number)</translation>
    </message>
    <message>
        <source>アクセスが拒否されました：%1（使用中のプログラムを終了するか、管理者に確かめてください）</source>
        <translation>access denied: %1 (quit the program that uses it, or ask the administrator)</translation>
    </message>
    <message>
        <source>装置がつながっていません：%1（アダプターをつなぎ直し、COM番号を確かめてください）</source>
        <translation>no device connected: %1 (replug the adapter, check the COM number)</translation>
    </message>
    <message>
        <source>ネットワークポートの書き方が違います：%1（rfc2217://ホスト:ポート）</source>
        <translation>not a network port: %1 (rfc2217://HOST:PORT)</translation>
    </message>
    <message>
        <source>ホストが見つかりません：%1（%2）</source>
        <translation>unknown host: %1 (%2)</translation>
    </message>
    <message>
        <source>接続を拒否されました：%1（サーバーとポート番号を確かめてください）</source>
        <translation>connection refused: %1 (check the server and the port)</translation>
    </message>
    <message>
        <source>サーバーに届きません：%1（%2）</source>
        <translation>server not reachable: %1 (%2)</translation>
    </message>
    <message>
        <source>RFC 2217の応答がありません：%1（生のTCPならtcp://）</source>
        <translation>no RFC 2217 answer: %1 (raw TCP: tcp://)</translation>
    </message>
    <message>
        <source>RFC 2217のポートではありません：%1</source>
        <translation>not an RFC 2217 port: %1</translation>
    </message>
    <message>
        <source>ほかのクライアントが使用中です：%1</source>
        <translation>another client is using %1</translation>
    </message>
    <message>
        <source>サーバーが接続を切りました：%1</source>
        <translation>the server closed the connection: %1</translation>
    </message>
    <message>
        <source>サーバーが不正なTelnetシーケンスを送りました：%1</source>
        <translation>the server sent a malformed Telnet sequence: %1</translation>
    </message>
    <message>
        <source>接続できません：%1（%2）</source>
        <translation>cannot connect: %1 (%2)</translation>
    </message>
</context>
<context>
    <name>StrToInt</name>
    <message>
        <source>&apos;%1&apos; は整数ではありません</source>
        <translation>&apos;%1&apos; is not an integer</translation>
    </message>
</context>
<context>
    <name>TFormMain</name>
    <message>
        <source>NXR4 設定/校正プログラム</source>
        <translation>NXR4 Setup and Calibration</translation>
    </message>
    <message>
        <source>終了</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>接続確認</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>ＦＳ表示 = </source>
        <translation>Full scale = </translation>
    </message>
    <message>
        <source>小数点表示 = </source>
        <translation>Decimals = </translation>
    </message>
    <message>
        <source>計測周波数 = </source>
        <translation>Frequency = </translation>
    </message>
    <message>
        <source>設定書換え</source>
        <translation>Write</translation>
    </message>
    <message>
        <source>設定読出し</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>ゼロ校正</source>
        <translation>Zero cal.</translation>
    </message>
    <message>
        <source>荷重値 =</source>
        <translation>Load =</translation>
    </message>
    <message>
        <source>荷重校正</source>
        <translation>Load cal.</translation>
    </message>
    <message>
        <source>COM番号</source>
        <translation>COM port</translation>
    </message>
    <message>
        <source>状態</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>COM番号を選んで接続確認して下さい</source>
        <translation>Choose the COM port and press Connect</translation>
    </message>
    <message>
        <source>致命的なエラーです:TSerialDriver</source>
        <translation>Fatal error: TSerialDriver</translation>
    </message>
    <message>
        <source>COMポートが開けません ... </source>
        <translation>Cannot open the COM port ... </translation>
    </message>
    <message>
        <source>NXR4 ユニット 接続エラー</source>
        <translation>NXR4 unit connection error</translation>
    </message>
    <message>
        <source>NXR4 ユニットが確認できません</source>
        <translation>No NXR4 unit answers</translation>
    </message>
    <message>
        <source>NXR4 ユニット接続確認できました : </source>
        <translation>NXR4 unit connected : </translation>
    </message>
    <message>
        <source>COMポートが開いていません ...</source>
        <translation>COM port not open ...</translation>
    </message>
    <message>
        <source>小数点位置の読出しエラーです ...</source>
        <translation>Error reading the decimal point ...</translation>
    </message>
    <message>
        <source>小数点位置のエラーです ...</source>
        <translation>Invalid decimal point ...</translation>
    </message>
    <message>
        <source>計測周波数の読出しエラーです ...</source>
        <translation>Error reading the frequency ...</translation>
    </message>
    <message>
        <source>計測周波数のエラーです ...</source>
        <translation>Invalid frequency ...</translation>
    </message>
    <message>
        <source>FS表示値の読出しエラーです ...</source>
        <translation>Error reading the full scale ...</translation>
    </message>
    <message>
        <source>設定読出し完了 ...</source>
        <translation>Settings read ...</translation>
    </message>
    <message>
        <source>計測周波数の選択エラーです ...</source>
        <translation>Invalid frequency choice ...</translation>
    </message>
    <message>
        <source>小数点位置の選択エラーです ...</source>
        <translation>Invalid decimal point choice ...</translation>
    </message>
    <message>
        <source>ＦＳ表示値が大きすぎます ...</source>
        <translation>Full scale too large ...</translation>
    </message>
    <message>
        <source>ＦＳ表示値が小さすぎます ...</source>
        <translation>Full scale too small ...</translation>
    </message>
    <message>
        <source>書込みコマンドエラー(1) ...</source>
        <translation>Write command error(1) ...</translation>
    </message>
    <message>
        <source>書込みコマンドエラー(2) ...</source>
        <translation>Write command error(2) ...</translation>
    </message>
    <message>
        <source>設定書き換え完了 ...</source>
        <translation>Settings written ...</translation>
    </message>
    <message>
        <source>コマンドエラー(1) ...</source>
        <translation>Command error(1) ...</translation>
    </message>
    <message>
        <source>ゼロ校正開始 ... </source>
        <translation>Zero calibration started ... </translation>
    </message>
    <message>
        <source>ゼロ校正完了 ...</source>
        <translation>Zero calibration done ...</translation>
    </message>
    <message>
        <source>ゼロ校正エラー ... </source>
        <translation>Zero calibration error ... </translation>
    </message>
    <message>
        <source>荷重校正値は &apos;符号＋６桁&apos; にしてください ...</source>
        <translation>Enter the load as &apos;sign + 6 digits&apos; ...</translation>
    </message>
    <message>
        <source>荷重校正値が正しくありません ...</source>
        <translation>Invalid load value ...</translation>
    </message>
    <message>
        <source>校正時の荷重値はＦＳ荷重値を越えない値にしてください ...</source>
        <translation>The load must not exceed the full scale ...</translation>
    </message>
    <message>
        <source>校正時の荷重値はＦＳ荷重値の1/8より大きい値にしてください ...</source>
        <translation>The load must be more than 1/8 of the full scale ...</translation>
    </message>
    <message>
        <source>コマンドエラー(1) ... </source>
        <translation>Command error(1) ... </translation>
    </message>
    <message>
        <source>荷重校正開始 ... </source>
        <translation>Load calibration started ... </translation>
    </message>
    <message>
        <source>荷重校正完了 ... </source>
        <translation>Load calibration done ... </translation>
    </message>
    <message>
        <source>荷重校正エラー ... </source>
        <translation>Load calibration error ... </translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>NXR4_Calはすでに起動しています</source>
        <translation>NXR4_Cal is already running</translation>
    </message>
</context>
</TS>

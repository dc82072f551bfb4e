<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>First</name>
    <message>
        <source>終了</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>未完成</source>
        <translation type="unfinished">Unfinished but written</translation>
    </message>
    <message>
        <source>未訳</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>空</source>
        <translation></translation>
    </message>
    <message>
        <source>消えた</source>
        <translation type="vanished">Vanished</translation>
    </message>
    <message>
        <source>古い</source>
        <translation type="obsolete">Obsolete</translation>
    </message>
    <message>
        <source>記号 &lt;&amp;&gt; &quot;%1&quot; &apos;x&apos; \ ??= ?</source>
        <translation>Signs &lt;&amp;&gt; &quot;%1&quot; &apos;x&apos; \ ??= ?</translation>
    </message>
    <message>
        <source>二行
目</source>
        <translation>Two
lines</translation>
    </message>
    <message>
        <source>末尾の空白 </source>
        <translation>Blank at the end </translation>
    </message>
</context>
<context>
    <name>Second</name>
    <message>
        <source>終了</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>同じ</source>
        <translation>同じ</translation>
    </message>
</context>
</TS>

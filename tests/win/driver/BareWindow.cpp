// bare_window.exe: the tool's window written directly on Win32 (CreateWindowExW, no
// framework), with the same controls, positions, fonts and captions. It is the floor the
// tool's start is measured against, and the target on which the test driver proves itself:
// so it does nothing of the tool's own work, only what shows that the driver acts as a
// user would:
//   a button click                 status line "click <caption>"
//   a check box click              status line "check <caption> <0|1>"
//   a list entry chosen            status line "select <position of the list> <entry>"
//                                  (only on CBN_SELCHANGE)
//   接続確認                        also a message box "日本語の本文です", caption "箱"
//   ゼロ校正                        a 3 s wait that lets paint and sent messages through
//   荷重校正                        a 3 s wait that lets nothing through
//   終了                            ends with status 0
// Options: --omit NAME (that control is not made), --text NAME=TEXT (its text at start).
#include <windows.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kClientWidth = 488;
constexpr int kClientHeight = 358;
const wchar_t* const kCaption = L"NXR4 設定/校正プログラム";

struct FontDeleter {
  void operator()(HFONT font) const { ::DeleteObject(font); }
};
using FontPtr = std::unique_ptr<std::remove_pointer_t<HFONT>, FontDeleter>;

FontPtr MakeFont(const wchar_t* face, int pixels, bool bold) {
  return FontPtr(::CreateFontW(-pixels, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                               SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                               DEFAULT_QUALITY, DEFAULT_PITCH, face));
}

struct Options {
  std::vector<std::wstring> omit;
  std::map<std::wstring, std::wstring> texts;
};
Options options;

enum : int {
  kQuit = 100,
  kCheck,
  kPort,
  kWrite,
  kRead,
  kPoint,
  kRate,
  kZero,
  kLoad,
  kBox1,
  kBox2,
  kFullScale,
  kLoadValue,
  kStatus,
};

HWND status = nullptr;

void SetStatus(const std::wstring& text) {
  if (status != nullptr) ::SetWindowTextW(status, text.c_str());
}

std::wstring TextOf(HWND hwnd) {
  wchar_t text[256] = {};
  ::GetWindowTextW(hwnd, text, 256);
  return text;
}

// The tool's long wait: paint and sent messages are handled, input waits for the end.
void WaitLettingPaintThrough(DWORD ms) {
  const ULONGLONG end = ::GetTickCount64() + ms;
  for (ULONGLONG now = ::GetTickCount64(); now < end; now = ::GetTickCount64()) {
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now),
                                QS_PAINT | QS_SENDMESSAGE);
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT)) ::DispatchMessageW(&msg);
    ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
}

LRESULT CALLBACK PanelProc(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_COMMAND:
      return ::SendMessageW(::GetParent(hwnd), message, w, l);
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = ::BeginPaint(hwnd, &ps);
      RECT r;
      ::GetClientRect(hwnd, &r);
      ::DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
      ::EndPaint(hwnd, &ps);
      return 0;
    }
    default:
      return ::DefWindowProcW(hwnd, message, w, l);
  }
}

void OnCommand(HWND window, int id, int code, HWND control) {
  if (code == CBN_SELCHANGE) {
    const auto at = ::SendMessageW(control, CB_GETCURSEL, 0, 0);
    SetStatus(L"select " + std::to_wstring(id - kPort) + L" " + std::to_wstring(at));
    return;
  }
  if (code != BN_CLICKED) return;
  if (id == kBox1 || id == kBox2) {
    const auto state = ::SendMessageW(control, BM_GETCHECK, 0, 0);
    SetStatus(L"check " + TextOf(control) + L" " + std::to_wstring(state));
    return;
  }
  SetStatus(L"click " + TextOf(control));
  switch (id) {
    case kQuit:
      ::DestroyWindow(window);
      break;
    case kCheck:
      ::MessageBoxW(window, L"日本語の本文です", L"箱", MB_ICONERROR | MB_OK);
      SetStatus(L"box closed");
      break;
    case kZero:
      WaitLettingPaintThrough(3000);
      SetStatus(L"wait done");
      break;
    case kLoad:
      ::Sleep(3000);
      SetStatus(L"sleep done");
      break;
    default:
      break;
  }
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_COMMAND:
      OnCommand(hwnd, LOWORD(w), HIWORD(w), reinterpret_cast<HWND>(l));
      return 0;
    case WM_DESTROY:
      ::PostQuitMessage(0);
      return 0;
    default:
      return ::DefWindowProcW(hwnd, message, w, l);
  }
}

class Builder {
 public:
  Builder(HINSTANCE instance, HFONT windowFont) : instance_(instance), windowFont_(windowFont) {}

  HWND Make(const wchar_t* name, const wchar_t* cls, DWORD style, HWND parent, int x, int y,
            int width, int height, const wchar_t* text, HFONT font = nullptr, int id = 0,
            DWORD exStyle = 0) {
    for (const auto& omitted : options.omit)
      if (omitted == name) return nullptr;
    std::wstring shown = text;
    if (const auto it = options.texts.find(name); it != options.texts.end()) shown = it->second;
    HWND hwnd = ::CreateWindowExW(
        exStyle, cls, shown.c_str(), WS_CHILD | WS_VISIBLE | style, x, y, width, height, parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_, nullptr);
    ::SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font ? font : windowFont_), FALSE);
    return hwnd;
  }

  HWND Button(const wchar_t* name, HWND parent, int x, int y, int width, const wchar_t* text,
              int id) {
    return Make(name, L"Button", BS_PUSHBUTTON, parent, x, y, width, 25, text, nullptr, id);
  }

  HWND Label(const wchar_t* name, HWND parent, int x, int y, const wchar_t* text, HFONT font) {
    HDC dc = ::GetDC(parent);
    const HGDIOBJ old = ::SelectObject(dc, font);
    SIZE size{};
    ::GetTextExtentPoint32W(dc, text, static_cast<int>(std::wstring(text).size()), &size);
    ::SelectObject(dc, old);
    ::ReleaseDC(parent, dc);
    return Make(name, L"Static", SS_LEFT, parent, x, y, size.cx, size.cy, text, font);
  }

  // A closed drop-down list exactly `height` high, whatever its font makes of it.
  HWND List(const wchar_t* name, HWND parent, int x, int y, int width, int height,
            const std::vector<std::wstring>& entries, HFONT font, int id) {
    HWND combo = Make(name, L"ComboBox", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, parent, x, y,
                      width, 300, L"", font, id);
    if (combo == nullptr) return nullptr;
    for (const auto& entry : entries)
      ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
    // Corrected by the height the box came out at: Wine makes the field two pixels taller
    // than CB_SETITEMHEIGHT asks, and CB_GETITEMHEIGHT answers with the taller one.
    auto field = ::SendMessageW(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
    for (int i = 0; i < 3 && field != CB_ERR; ++i) {
      RECT r;
      ::GetWindowRect(combo, &r);
      const int off = height - (r.bottom - r.top);
      if (off == 0 || field + off <= 0) break;
      field += off;
      ::SendMessageW(combo, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), field);
    }
    ::SendMessageW(combo, CB_SETCURSEL, 0, 0);
    return combo;
  }

  HWND Panel(const wchar_t* name, HWND parent, int x, int y, int width, int height) {
    return Make(name, L"BarePanel", 0, parent, x, y, width, height, L"", nullptr, 0,
                WS_EX_CONTROLPARENT);
  }

 private:
  HINSTANCE instance_;
  HFONT windowFont_;
};

// The C runtime's split of the command line: no shell32 to load, which would slow the start.
void ReadOptions() {
  for (int i = 1; i + 1 < __argc; i += 2) {
    const std::wstring option = __wargv[i];
    const std::wstring value = __wargv[i + 1];
    if (option == L"--omit") options.omit.push_back(value);
    if (option == L"--text") {
      const auto eq = value.find(L'=');
      if (eq != std::wstring::npos) options.texts[value.substr(0, eq)] = value.substr(eq + 1);
    }
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  ReadOptions();
  WNDCLASSW wc{};
  wc.hInstance = instance;
  wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpfnWndProc = WindowProc;
  wc.lpszClassName = L"BareWindow";
  ::RegisterClassW(&wc);
  wc.lpfnWndProc = PanelProc;
  wc.lpszClassName = L"BarePanel";
  ::RegisterClassW(&wc);

  const FontPtr windowFont = MakeFont(L"ＭＳ Ｐゴシック", 12, false);
  const FontPtr gothic16 = MakeFont(L"ＭＳ ゴシック", 16, false);
  const FontPtr gothic16Bold = MakeFont(L"ＭＳ ゴシック", 16, true);
  const FontPtr pgothic16 = MakeFont(L"ＭＳ Ｐゴシック", 16, false);
  const FontPtr pgothic13Bold = MakeFont(L"ＭＳ Ｐゴシック", 13, true);

  const DWORD style = WS_POPUP | WS_CAPTION;
  const DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
  RECT frame{0, 0, kClientWidth, kClientHeight};
  ::AdjustWindowRectEx(&frame, style, FALSE, exStyle);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  const int top = (::GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  const int left = (::GetSystemMetrics(SM_CXSCREEN) - width) / 2;
  HWND window = ::CreateWindowExW(exStyle, L"BareWindow", kCaption, style, left, top, width, height,
                                  nullptr, nullptr, instance, nullptr);

  Builder b(instance, windowFont.get());
  std::vector<std::wstring> ports;
  for (int n = 1; n <= 20; ++n) ports.push_back(L"COM" + std::to_wstring(n));
  ports.push_back(L"");
  // Made in the keyboard order: the dialog manager tabs through the z-order.
  b.List(L"ComboBox1", window, 380, 244, 73, 20, ports, nullptr, kPort);
  HWND panel1 = b.Panel(L"Panel1", window, 24, 56, 241, 177);
  b.Label(L"Label7", panel1, 24, 28, L"ＦＳ表示 = ", gothic16.get());
  b.Make(L"Edit2", L"Edit", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, panel1, 136, 24, 73, 24,
         L"050000", gothic16Bold.get(), kFullScale);
  b.Label(L"Label8", panel1, 24, 62, L"小数点表示 = ", gothic16.get());
  b.List(L"ComboBox3", panel1, 136, 60, 81, 21,
         {L"100000", L"10000.0", L"1000.00", L"100.000", L"10.0000", L"1.00000"},
         pgothic13Bold.get(), kPoint);
  b.Label(L"Label9", panel1, 24, 94, L"計測周波数 = ", gothic16.get());
  b.List(L"ComboBox4", panel1, 136, 92, 81, 21,
         {L"4.7Hz", L"7.5Hz", L"10Hz", L"20Hz", L"50Hz", L"60Hz", L"100Hz", L"200Hz", L"400Hz",
          L"800Hz", L"960Hz"},
         pgothic13Bold.get(), kRate);
  ::EnableWindow(b.Button(L"Button1", panel1, 32, 136, 75, L"設定書換え", kWrite), FALSE);
  ::EnableWindow(b.Button(L"Button2", panel1, 136, 136, 75, L"設定読出し", kRead), FALSE);
  HWND panel2 = b.Panel(L"Panel2", window, 272, 56, 185, 73);
  b.Make(L"Cal_Zero_Btn", L"Button", BS_PUSHBUTTON, panel2, 48, 24, 89, 25, L"ゼロ校正", nullptr,
         kZero);
  HWND panel3 = b.Panel(L"Panel3", window, 272, 136, 185, 97);
  b.Label(L"Label1", panel3, 16, 21, L"荷重値 =", pgothic16.get());
  b.Make(L"Edit1", L"Edit", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, panel3, 88, 17, 81, 24,
         L"+050000", gothic16Bold.get(), kLoadValue);
  b.Make(L"CalBtn", L"Button", BS_PUSHBUTTON, panel3, 48, 56, 89, 25, L"荷重校正", nullptr, kLoad);
  status = b.Make(L"Edit3", L"Edit", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, window, 24, 16, 433,
                  20, L"COM番号を選んで接続確認して下さい", nullptr, kStatus);
  b.Make(L"CheckBox1", L"Button", BS_AUTOCHECKBOX | WS_TABSTOP, window, 256, 244, 89, 25,
         L"38.4k baud", nullptr, kBox1);
  b.Make(L"CheckBox2", L"Button", BS_AUTOCHECKBOX | WS_TABSTOP, window, 256, 280, 81, 17,
         L"57.6k baud", nullptr, kBox2);
  b.Button(L"CheckBtn", window, 380, 272, 75, L"接続確認", kCheck);
  b.Button(L"QuitBtn", window, 380, 304, 75, L"終了", kQuit);

  ::ShowWindow(window, SW_SHOWNORMAL);
  ::UpdateWindow(window);
  MSG msg;
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (::IsDialogMessageW(window, &msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}

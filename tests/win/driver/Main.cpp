// windrive.exe: a test driver that plays the user of another program's window under Wine.
// One command a line on standard input, a JSON array ["command", arguments...]; one answer
// a line on standard output, a JSON object with "ok" and, when false, "error". UTF-8 both
// ways. `windrive.exe help` lists the commands.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <functional>
#include <iostream>
#include <map>
#include <string>

#include "Act.h"
#include "Processes.h"
#include "Windows.h"

namespace {

using windrive::Json;
using windrive::WindowOf;

// Printed for any command-line argument. The names here, the table in Commands and the "quit" test
// in main are kept in step by hand: a new command needs its line here and its entry there.
constexpr const char* kHelp = R"(commands, each a JSON array:
  ["windows", {"title": T, "class": C, "pid": P, "visible": true}]   top-level windows
  ["find", TITLE, LIMIT_MS]           a visible top-level window with this title
  ["box", CAPTION, LIMIT_MS]          a visible message box (#32770): text and buttons
  ["press", BOX, CAPTION]             a button of a dialog, clicked
  ["gone", HWND, LIMIT_MS]            until the window is destroyed
  ["controls", HWND]                  every control below the window
  ["focus", HWND]                     focused control of the window's thread
  ["focus", HWND, FROM, LIMIT_MS]     the same once it is no longer FROM
  ["text", HWND]                      the control's text alone (two messages, not a list)
  ["await", HWND, TEXT, LIMIT_MS]     until the control's text is TEXT
  ["foreground"]                      the foreground window
  ["styles", HWND]                    window styles and DPI
  ["screen"]                          primary screen size, work area, system DPI
  ["click", HWND]                     BM_CLICK, posted
  ["mouse", HWND]                     a left click at the control's centre
  ["clickbox", HWND, CAPTION, LIMIT_MS]  click, then until a message box: ms between
  ["select", HWND, INDEX]             combo box entry chosen, CBN_SELCHANGE to its parent
  ["settext", HWND, TEXT]             WM_SETTEXT
  ["keys", KEY...]                    tab, shift+tab, enter, space, escape, up, down, ...
  ["type", TEXT]                      characters typed
  ["forward", HWND]                   SetForegroundWindow, until it is the foreground
  ["own"]                             a window of the driver's own, in the foreground
  ["ping", HWND, LIMIT_MS]            SendMessageTimeout(WM_NULL, SMTO_ABORTIFHUNG)
  ["launch", COMMAND_LINE]            a program started; its pid
  ["shown", PID, TITLE, LIMIT_MS]     until its window is shown and painted; ms since launch
  ["exit", PID, LIMIT_MS]             until it ends; its exit status
  ["times", PID]                      its processor time so far
  ["quit"]
)";

Json Refused(const std::string& why) {
  return {{"ok", false}, {"error", why}};
}

// The second argument completes the error: "window titled X" gives "no window titled X". A window
// that was found is described, with "ok" added.
Json WithWindow(HWND hwnd, const std::string& what) {
  if (hwnd == nullptr) return Refused("no " + what);
  Json out = windrive::DescribeTopLevel(hwnd);
  out["ok"] = true;
  return out;
}

// A limit left out counts as 0, which makes the polling loops below look once and not wait. A
// limit that is not a number throws.
DWORD Limit(const Json& args, std::size_t at) {
  return args.size() > at ? args[at].get<DWORD>() : 0;
}

using Command = std::function<Json(const Json&)>;

// Each handler gets the whole request, so a[0] is the command's name and the arguments begin at 1.
// Needed arguments are read with at() and converted by type; a missing or mistyped one throws, and
// main answers it as bad arguments.
std::map<std::string, Command> Commands(windrive::Processes& processes) {
  return {
      {"windows",
       [](const Json& a) {
         windrive::Filter f;
         if (a.size() > 1) {
           const Json& o = a[1];
           // Keys left out of the filter take these defaults; one of the wrong type throws.
           // DWORD{0} also fixes the type the pid is read as.
           f.title = o.value("title", "");
           f.cls = o.value("class", "");
           f.pid = o.value("pid", DWORD{0});
           f.visibleOnly = o.value("visible", false);
         }
         Json list = Json::array();
         for (HWND hwnd : windrive::TopLevels(f)) list.push_back(windrive::DescribeTopLevel(hwnd));
         return Json{{"ok", true}, {"windows", list}};
       }},
      {"find",
       [](const Json& a) {
         const std::string title = a.at(1);
         return WithWindow(windrive::AwaitWindow({title, "", 0, true}, Limit(a, 2)),
                           "window titled " + title);
       }},
      {"box",
       [](const Json& a) {
         const std::string caption = a.at(1);
         // #32770 is the system's class for dialogs in general, so another dialog with this
         // caption matches as well as a message box.
         const HWND box = windrive::AwaitWindow({caption, "#32770", 0, true}, Limit(a, 2));
         if (box == nullptr) return Refused("no message box captioned " + caption);
         Json out = windrive::DescribeBox(box);
         out["ok"] = true;
         return out;
       }},
      {"press", [](const Json& a) { return windrive::Press(WindowOf(a.at(1)), a.at(2)); }},
      {"gone",
       [](const Json& a) {
         return windrive::AwaitGone(WindowOf(a.at(1)), Limit(a, 2)) ? Json{{"ok", true}}
                                                                    : Refused("still there");
       }},
      {"controls",
       [](const Json& a) {
         const HWND hwnd = WindowOf(a.at(1));
         if (!::IsWindow(hwnd)) return Refused("no such window");
         return Json{{"ok", true}, {"controls", windrive::Controls(hwnd)}};
       }},
      {"focus",
       [](const Json& a) {
         const HWND top = WindowOf(a.at(1));
         if (a.size() < 3) return windrive::Focus(top);
         // Input is handled after SendInput returns: wait for the focus to move on.
         const ULONGLONG deadline = ::GetTickCount64() + Limit(a, 3);
         for (;;) {
           Json focus = windrive::Focus(top);
           // Three ways out: Focus failed, the focus is no longer FROM, or time is up. The last
           // still answers "ok" with the old focus, so the caller has to compare. FROM is compared
           // as JSON, in the form an earlier focus answer gave it.
           if (!focus["ok"].get<bool>() || focus["focus"] != a[2] || ::GetTickCount64() >= deadline)
             return focus;
           ::Sleep(2);
         }
       }},
      {"text",
       [](const Json& a) {
         const HWND control = WindowOf(a.at(1));
         if (!::IsWindow(control)) return Refused("no such window");
         return Json{{"ok", true}, {"text", windrive::TextOf(control)}};
       }},
      {"await",
       [](const Json& a) {
         const HWND control = WindowOf(a.at(1));
         const std::string want = a.at(2);
         const ULONGLONG deadline = ::GetTickCount64() + Limit(a, 3);
         for (;;) {
           const std::string text = windrive::TextOf(control);
           if (text == want) return Json{{"ok", true}, {"text", text}};
           // The text is compared before the clock is tested, and a timeout answers with the text
           // last read, so the caller sees what stood there instead.
           if (::GetTickCount64() >= deadline)
             return Json{{"ok", false}, {"error", "the text stayed other"}, {"text", text}};
           ::Sleep(2);
         }
       }},
      {"foreground", [](const Json&) { return windrive::Foreground(); }},
      {"styles", [](const Json& a) { return windrive::Styles(WindowOf(a.at(1))); }},
      {"screen", [](const Json&) { return windrive::Screen(); }},
      {"click", [](const Json& a) { return windrive::Click(WindowOf(a.at(1))); }},
      {"mouse", [](const Json& a) { return windrive::Mouse(WindowOf(a.at(1))); }},
      {"clickbox",
       [](const Json& a) {
         // Timed here, not across the pipe: the click's cost alone.
         LARGE_INTEGER start, end, frequency;
         ::QueryPerformanceCounter(&start);
         Json out = windrive::Click(WindowOf(a.at(1)));
         if (!out["ok"].get<bool>()) return out;
         // The time covers Click's own checks, the posting and the program's work until the box is
         // found. The clock stops before DescribeBox, whose cost stays out.
         const HWND box = windrive::AwaitWindow({a.at(2), "#32770", 0, true}, Limit(a, 3));
         ::QueryPerformanceCounter(&end);
         ::QueryPerformanceFrequency(&frequency);
         if (box == nullptr) return Refused("no message box in time");
         out = windrive::DescribeBox(box);
         out["ok"] = true;
         out["ms"] = 1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) /
                     static_cast<double>(frequency.QuadPart);
         return out;
       }},
      {"select",
       [](const Json& a) { return windrive::Select(WindowOf(a.at(1)), a.at(2).get<int>()); }},
      {"settext", [](const Json& a) { return windrive::SetText(WindowOf(a.at(1)), a.at(2)); }},
      {"keys",
       [](const Json& a) {
         std::vector<std::string> keys;
         for (std::size_t i = 1; i < a.size(); ++i) keys.push_back(a[i]);
         return windrive::Keys(keys);
       }},
      {"type", [](const Json& a) { return windrive::Type(a.at(1)); }},
      {"forward", [](const Json& a) { return windrive::BringForward(WindowOf(a.at(1))); }},
      {"own", [](const Json&) { return windrive::OwnWindow(); }},
      {"ping",
       [](const Json& a) {
         // A missing limit means 500 here, since Limit's 0 would leave the window no time to
         // answer.
         return windrive::Ping(WindowOf(a.at(1)), a.size() > 2 ? Limit(a, 2) : 500);
       }},
      {"launch", [&processes](const Json& a) { return processes.Launch(a.at(1)); }},
      {"shown",
       [&processes](const Json& a) {
         return processes.Shown(a.at(1).get<DWORD>(), a.at(2), Limit(a, 3));
       }},
      {"exit",
       [&processes](const Json& a) { return processes.Exit(a.at(1).get<DWORD>(), Limit(a, 2)); }},
      {"times", [&processes](const Json& a) { return processes.Times(a.at(1).get<DWORD>()); }},
  };
}

void Answer(const Json& answer) {
  // One answer has to stay one line: dump without indentation writes no line breaks, and one
  // inside a text goes out escaped as \n. Bytes that are not valid UTF-8 are replaced, where the
  // default handler would throw.
  const std::string line = answer.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  // Output to a pipe is buffered; without the flush the caller would wait for an answer still held
  // here.
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    std::fputs(kHelp, stdout);
    // Any argument but help gets the same text and status 2, as a wrong call.
    return std::string(argv[1]) == "help" ? 0 : 2;
  }
  // Coordinates in the screen's own pixels, whatever the DPI.
  ::SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  // Text mode would write \n as \r\n and take Ctrl+Z in the input for its end. Binary mode also
  // leaves a caller's \r in place, which the loop strips.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stdin), _O_BINARY);
  // Declared before the table, whose handlers keep a reference to it, so that it is destroyed
  // after them.
  windrive::Processes processes;
  const auto commands = Commands(processes);
  for (std::string line; std::getline(std::cin, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    // With exceptions off, broken JSON gives a discarded value, for which is_array() is false, so
    // it is refused like any other non-command. The order of the tests counts: [0] may be read
    // only once the array is known not to be empty.
    const Json request = Json::parse(line, nullptr, false);
    if (!request.is_array() || request.empty() || !request[0].is_string()) {
      Answer(Refused("not a command: " + line));
      continue;
    }
    const std::string name = request[0];
    // Handled here and not in the table, because a handler has no means of ending the loop. The
    // answer goes out first, so the caller still gets one.
    if (name == "quit") {
      Answer({{"ok", true}});
      break;
    }
    const auto it = commands.find(name);
    if (it == commands.end()) {
      Answer(Refused("no command " + name));
      continue;
    }
    // Catches what the JSON library throws for missing or mistyped arguments: the caller gets an
    // error answer and the driver goes on to the next line.
    try {
      Answer(it->second(request));
    } catch (const std::exception& e) {
      Answer(Refused(std::string("bad arguments: ") + e.what()));
    }
  }
  return 0;
}

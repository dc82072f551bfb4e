// Figures for the whole tool against nxr4-sim on a pseudo-terminal:
//  1. the exchanges ?, U?, V?, DP?, F?, D? made by the tool's own exchange routines, by a
//     pySerial script as a technician would write it and by the same steps in plain C, taking
//     turns; medians, their ratios and the processor time per exchange;
//  2. processor time of a zero calibration that waits its full 6 s for the unit;
//  3. total time of a connection check against a unit that never answers.
// Usage: peer_bench [rounds]
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Application.h"
#include "NXR4_Cal_Main.h"
#include "SimProcess.h"
#include "StdCtrls.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Exchange {
  const char* command;
  int replyLength;  // 0: a command answered with OK
};
constexpr Exchange kExchanges[] = {{"?", 0},   {"U?", 4}, {"V?", 4},
                                   {"DP?", 2}, {"F?", 2}, {"D?", 6}};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Microseconds(Clock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "peer_bench: %s\n", what.c_str());
  std::exit(1);
}

// A unit on COM1 of a port map of its own, and the tool's window connected to it.
class Session {
 public:
  explicit Session(const std::vector<std::string>& unitOptions) {
    ::setenv("XDG_CONFIG_HOME", config_.Path().c_str(), 1);
    std::vector<std::string> args = {"--com", "1"};
    args.insert(args.end(), unitOptions.begin(), unitOptions.end());
    unit_ = std::make_unique<simtest::SimProcess>(config_.Path(), args);
    if (unit_->WaitReady().empty()) Fail("nxr4-sim did not start");
    form_ = fw::MakeForm<TFormMain>();
    form_->ComboBox1->SetItemIndex(0);
  }
  ~Session() {
    form_.reset();  // the port goes before the unit
    unit_.reset();
  }
  TFormMain& Form() { return *form_; }
  std::string Port() const { return config_.Entry(1).string(); }
  std::string Status() const { return form_->Edit3->Text(); }

  void Connect() {
    form_->CheckBtn->Click();
    if (Status() != "NXR4 ユニット接続確認できました : S100") Fail("connect: " + Status());
  }

 private:
  simtest::ScratchConfig config_{"peer-bench"};
  std::unique_ptr<simtest::SimProcess> unit_;
  fw::FormPtr<TFormMain> form_;
};

// Exchange times in microseconds by command, and processor time per exchange.
struct Samples {
  std::map<std::string, std::vector<double>> times;
  std::vector<double> cpuPerExchange;  // one figure per block
};

double ProcessCpuMicroseconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

// Processor time since cpuStart, spread over the rounds' exchanges.
void NotePerExchange(Samples& samples, double cpuStart, int rounds) {
  samples.cpuPerExchange.push_back((ProcessCpuMicroseconds() - cpuStart) /
                                   (rounds * static_cast<double>(std::size(kExchanges))));
}

void ToolBlock(Session& session, int rounds, Samples& samples) {
  const double cpuStart = ProcessCpuMicroseconds();
  for (int round = 0; round < rounds; ++round) {
    for (const Exchange& e : kExchanges) {
      char command[16];
      char reply[16];
      std::strcpy(command, e.command);
      std::strcpy(reply, "OK");
      const auto start = Clock::now();
      const bool ok = e.replyLength == 0
                          ? session.Form().SendCommand(command, reply, 100)
                          : session.Form().SendQuery(command, reply, e.replyLength, 100);
      const auto elapsed = Clock::now() - start;
      if (!ok) Fail(std::string(e.command) + ": no reply");
      samples.times[e.command].push_back(Microseconds(elapsed));
    }
  }
  NotePerExchange(samples, cpuStart, rounds);
}

// The floor: the same steps in plain C (discard what is queued both ways, write the line,
// poll and read until the CR is in), with nothing around them.
void PlainCBlock(const std::string& port, int rounds, Samples& samples) {
  const simtest::Fd line(::open(port.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  const int fd = line.Get();
  if (fd < 0) Fail("plain C: cannot open " + port);
  termios tio{};
  ::tcgetattr(fd, &tio);
  ::cfmakeraw(&tio);
  ::cfsetspeed(&tio, B38400);
  ::tcsetattr(fd, TCSANOW, &tio);
  const double cpuStart = ProcessCpuMicroseconds();
  for (int round = 0; round < rounds; ++round) {
    for (const Exchange& e : kExchanges) {
      const std::string text = std::string(e.command) + "\r";
      char reply[32];
      std::size_t got = 0;
      const auto start = Clock::now();
      ::tcflush(fd, TCIOFLUSH);
      if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        Fail("plain C: write");
      while (got == 0 || reply[got - 1] != '\r') {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) Fail(std::string("plain C: ") + e.command + ": no reply");
        const ssize_t n = ::read(fd, reply + got, sizeof reply - got);
        if (n > 0) got += static_cast<std::size_t>(n);
        if (got == sizeof reply) Fail("plain C: reply too long");
      }
      samples.times[e.command].push_back(Microseconds(Clock::now() - start));
    }
  }
  NotePerExchange(samples, cpuStart, rounds);
}

void PySerialBlock(const std::string& port, int rounds, Samples& samples) {
  const std::string line =
      "/usr/bin/python3 " PYSERIAL_SCRIPT " '" + port + "' " + std::to_string(rounds);
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(line.c_str(), "r"), ::pclose);
  if (!pipe) Fail("cannot start python3");
  char command[16];
  double value = 0;
  std::size_t count = 0;
  bool finished = false;
  while (std::fscanf(pipe.get(), "%15s %lf", command, &value) == 2) {
    if (std::strcmp(command, "cpu") == 0) {
      samples.cpuPerExchange.push_back(value);
      finished = true;
    } else {
      samples.times[command].push_back(value);
      ++count;
    }
  }
  if (!finished || count != rounds * std::size(kExchanges))
    Fail("the pySerial script did not finish");
}

// Median over the commands of the ratio of two clients' median times.
double MedianRatio(Samples& mine, Samples& theirs) {
  std::vector<double> ratios;
  for (const Exchange& e : kExchanges)
    ratios.push_back(Median(mine.times[e.command]) / Median(theirs.times[e.command]));
  return Median(ratios);
}

void Append(Samples& from, Samples& to) {
  for (auto& [command, values] : from.times)
    to.times[command].insert(to.times[command].end(), values.begin(), values.end());
  to.cpuPerExchange.insert(to.cpuPerExchange.end(), from.cpuPerExchange.begin(),
                           from.cpuPerExchange.end());
}

// The clients take turns in blocks, so that all meet the same machine: on a virtual machine
// the wake-ups through the pseudo-terminal cost very different times from one minute to the
// next, and a run of one client after the other compares those minutes.
void CompareExchanges(int rounds) {
  const int turns = std::min(rounds, 10);
  Samples tool;
  Samples python;
  Samples plain;
  std::vector<double> turnRatios;
  {
    Session session({});
    for (int turn = 0; turn < turns; ++turn) {
      const int n = rounds / turns + (turn < rounds % turns ? 1 : 0);
      Samples toolTurn;
      Samples pythonTurn;
      PlainCBlock(session.Port(), n, plain);
      session.Connect();
      ToolBlock(session, n, toolTurn);
      session.Form().CommPort_Close();
      PySerialBlock(session.Port(), n, pythonTurn);
      turnRatios.push_back(MedianRatio(toolTurn, pythonTurn));
      Append(toolTurn, tool);
      Append(pythonTurn, python);
    }
  }
  std::printf("Exchanges against nxr4-sim, %d rounds in %d turns, median in microseconds\n", rounds,
              turns);
  std::printf("  %-5s %10s %10s %7s %10s\n", "cmd", "nxr4cal", "pySerial", "ratio", "plain C");
  for (const Exchange& e : kExchanges) {
    const double mine = Median(tool.times[e.command]);
    const double theirs = Median(python.times[e.command]);
    std::printf("  %-5s %10.1f %10.1f %7.2f %10.1f\n", e.command, mine, theirs, mine / theirs,
                Median(plain.times[e.command]));
  }
  std::printf("  median ratio nxr4cal / pySerial: %.3f (goal <= 0.500)\n",
              MedianRatio(tool, python));
  std::printf("  the same per turn: min %.2f, median %.2f, max %.2f\n",
              *std::min_element(turnRatios.begin(), turnRatios.end()), Median(turnRatios),
              *std::max_element(turnRatios.begin(), turnRatios.end()));
  std::printf("  median ratio nxr4cal / the same steps in plain C: %.2f\n",
              MedianRatio(tool, plain));
  std::printf("  median ratio plain C / pySerial, as far as these steps go here: %.3f\n",
              MedianRatio(plain, python));
  std::printf(
      "  processor time per exchange, median of turns: nxr4cal %.1f us, pySerial %.1f us, "
      "plain C %.1f us\n\n",
      Median(tool.cpuPerExchange), Median(python.cpuPerExchange), Median(plain.cpuPerExchange));
}

void ZeroCalibrationWait() {
  Session session({"--reply", "CZ="});  // the unit never finishes
  session.Connect();
  const double cpuBefore = CpuSeconds();
  const auto start = Clock::now();
  session.Form().Cal_Zero_Btn->Click();
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  const double cpu = CpuSeconds() - cpuBefore;
  if (session.Status() != "ゼロ校正エラー ... ") Fail("zero calibration: " + session.Status());
  std::printf("Zero calibration waiting for a unit that never answers\n");
  std::printf("  wall %.3f s, processor %.2f ms: %.3f %% of one core (goal <= 1 %%)\n\n", wall,
              cpu * 1000, 100 * cpu / wall);
}

// Notes when a message box shows and closes it, as a user pressing OK would.
class BoxTimer : public QObject {
 public:
  BoxTimer() { qApp->installEventFilter(this); }
  ~BoxTimer() override { qApp->removeEventFilter(this); }
  Clock::time_point Shown() const { return shown_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      if (auto* box = qobject_cast<QMessageBox*>(watched)) {
        shown_ = Clock::now();
        QTimer::singleShot(0, box, &QMessageBox::accept);
      }
    }
    return false;
  }

 private:
  Clock::time_point shown_{};
};

void SilentConnectionCheck(int rounds) {
  Session session({"--fault", "silent"});
  BoxTimer box;
  std::vector<double> times;
  for (int round = 0; round < rounds; ++round) {
    const auto start = Clock::now();
    session.Form().CheckBtn->Click();
    if (session.Status() != "NXR4 ユニット 接続エラー") Fail("silent check: " + session.Status());
    if (box.Shown() < start) Fail("silent check: no message box");
    times.push_back(Microseconds(box.Shown() - start) / 1000);
  }
  std::printf("Connection check against a silent unit, %d checks, until the error box shows\n",
              rounds);
  std::printf("  median %.2f ms, min %.2f ms, max %.2f ms (goal > 100 ms and <= 105 ms)\n",
              Median(times), *std::min_element(times.begin(), times.end()),
              *std::max_element(times.begin(), times.end()));
}

// The offscreen platform's notes on every box and on the runtime folder are not figures.
void QuietQtNotes(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtDebugMsg || type == QtInfoMsg) return;
  if (message.contains("propagateSizeHints") || message.contains("XDG_RUNTIME_DIR")) return;
  std::fprintf(stderr, "%s\n", qPrintable(message));
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 1000;
  if (rounds < 1) Fail("usage: peer_bench [rounds]");
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  qInstallMessageHandler(QuietQtNotes);
  fw::TApplication application;
  fw::Application->Initialize();
  fw::Application->SetTitle("NXR4_Cal");

  CompareExchanges(rounds);
  ZeroCalibrationWait();
  SilentConnectionCheck(20);
  return 0;
}

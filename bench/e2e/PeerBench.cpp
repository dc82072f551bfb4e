// Figures for the whole tool against nxr4-sim on a pseudo-terminal:
//  1. the exchanges ?, U?, V?, DP?, F?, D? made by the tool's own exchange routines and by a
//     pySerial script as a technician would write it; medians and their ratio;
//  2. processor time of a zero calibration that waits its full 6 s for the unit;
//  3. total time of a connection check against a unit that never answers.
// Usage: peer_bench [rounds]
#include <sys/resource.h>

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

std::map<std::string, double> ToolMedians(Session& session, int rounds) {
  std::map<std::string, std::vector<double>> times;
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
      times[e.command].push_back(Microseconds(elapsed));
    }
  }
  std::map<std::string, double> medians;
  for (auto& [command, values] : times) medians[command] = Median(values);
  return medians;
}

std::map<std::string, double> PySerialMedians(const std::string& port, int rounds) {
  const std::string line =
      "/usr/bin/python3 " PYSERIAL_SCRIPT " '" + port + "' " + std::to_string(rounds);
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(line.c_str(), "r"), ::pclose);
  if (!pipe) Fail("cannot start python3");
  std::map<std::string, double> medians;
  char command[16];
  double median = 0;
  while (std::fscanf(pipe.get(), "%15s %lf", command, &median) == 2) medians[command] = median;
  if (medians.size() != std::size(kExchanges)) Fail("the pySerial script did not finish");
  return medians;
}

void CompareExchanges(int rounds) {
  std::map<std::string, double> tool;
  std::map<std::string, double> python;
  {
    Session session({});
    session.Connect();
    tool = ToolMedians(session, rounds);
    session.Form().CommPort_Close();
    python = PySerialMedians(session.Port(), rounds);
  }
  std::printf("Exchanges against nxr4-sim, %d rounds, median in microseconds\n", rounds);
  std::printf("  %-5s %10s %10s %7s\n", "cmd", "nxr4cal", "pySerial", "ratio");
  std::vector<double> ratios;
  for (const Exchange& e : kExchanges) {
    const double ratio = tool[e.command] / python[e.command];
    ratios.push_back(ratio);
    std::printf("  %-5s %10.1f %10.1f %7.2f\n", e.command, tool[e.command], python[e.command],
                ratio);
  }
  std::printf("  median ratio nxr4cal / pySerial: %.2f (goal <= 0.50)\n\n", Median(ratios));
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
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 300;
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

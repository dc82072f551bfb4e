/*
 * Puts the window, the port and the fake line into the state a script asks for, clicks the
 * matching button, then lists where the result differs from the model's. One application and one
 * form serve all runs of a Session, so Run first clears what the previous input left: the port,
 * the line and the recorded boxes. It then sets the widgets, connects a port if the script wants
 * one, takes the Before snapshot and arms the line, in that order, ahead of the click. Predict
 * comes after the click because it needs the times at which the line got each command.
 */
#include "Harness.h"

#include <cstdlib>
#include <sstream>

#include "Application.h"
#include "FakeLine.h"
#include "Model.h"
#include "NXR4_Cal_Main.h"
#include "PortMap.h"
#include "SerialDrv.h"

namespace fuzz {

struct Session::FormHolder {
  fw::FormPtr<TFormMain> form;
};

namespace {

// Filled by position: the order must match the fields of Controls, and since all are bool a
// swapped pair would still compile.
Controls ControlsOf(const TFormMain& f) {
  return {f.Button1->Enabled(),   f.Button2->Enabled(),  f.Cal_Zero_Btn->Enabled(),
          f.CalBtn->Enabled(),    f.CheckBtn->Enabled(), f.CheckBox1->Enabled(),
          f.CheckBox2->Enabled(), f.ComboBox1->Enabled()};
}

void SetControls(TFormMain& f, const Controls& c) {
  f.Button1->SetEnabled(c.button1);
  f.Button2->SetEnabled(c.button2);
  f.Cal_Zero_Btn->SetEnabled(c.calZero);
  f.CalBtn->SetEnabled(c.cal);
  f.CheckBtn->SetEnabled(c.check);
  f.CheckBox1->SetEnabled(c.box1);
  f.CheckBox2->SetEnabled(c.box2);
  f.ComboBox1->SetEnabled(c.portList);
}

std::string Printable(const std::string& text) {
  std::string out;
  for (char c : text) {
    // Without the cast, bytes from 0x80 up could be negative and be escaped as control characters,
    // which would garble the Japanese texts.
    const auto b = static_cast<unsigned char>(c);
    if (b == '\r') {
      out += "\\r";
    } else if (b < 0x20 || b == 0x7F) {
      out += "\\x" + std::to_string(b);
    } else {
      out += c;
    }
  }
  return out;
}

std::string Join(const std::vector<std::string>& lines) {
  std::string out = "[";
  for (const auto& line : lines) out += " \"" + Printable(line) + "\"";
  return out + " ]";
}

// Grouped digits, so kNotConnected reads {0000 111 1} and kOperationFailed {1111 111 0}.
std::string Describe(const Controls& c) {
  std::ostringstream out;
  out << "{" << c.button1 << c.button2 << c.calZero << c.cal << " " << c.check << c.box1 << c.box2
      << " " << c.portList << "}";
  return out.str();
}

std::string Describe(const std::vector<Box>& boxes) {
  std::string out = "[";
  for (const auto& b : boxes)
    out += " (" + b.caption + "|" + b.text + "|" + std::to_string(b.type) + ")";
  return out + " ]";
}

// Adds nothing on a match, which is what makes an empty report mean success. Both values must have
// the same type T, hence the explicit std::size_t at one of the calls.
template <class T>
void Compare(std::ostringstream& report, const char* what, const T& got, const T& want) {
  if (!(got == want)) report << what << ": got " << got << ", want " << want << "\n";
}

}  // namespace

Session::Session() : form_(std::make_unique<FormHolder>()) {
  // The 0 keeps a platform already set in the environment. It has to come before the application
  // is created, because Qt chooses its platform while starting up.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  app_ = std::make_unique<fw::TApplication>();
  app_->Initialize();
  app_->SetTitle("NXR4_Cal");
  form_->form = fw::MakeForm<TFormMain>();
  FormMain = form_->form.get();
}

Session::~Session() {
  // The form goes while the application its widgets rely on still exists.
  form_.reset();  // its destroy event takes CommPort with it
  FormMain = nullptr;
  app_.reset();
}

std::string Session::Run(const std::uint8_t* data, std::size_t size) {
  TFormMain& f = *form_->form;
  const Script decoded = Decode(data, size);
  f.CommPort_Close();
  auto& line = FakeLine::Get();
  line.Reset(decoded);
  Boxes().clear();

  // The window as the user left it.
  Script s = decoded;
  f.Edit1->SetText(s.loadText);
  f.Edit2->SetText(s.fullScaleText);
  f.ComboBox3->SetItemIndex(s.pointIndex);
  f.ComboBox4->SetItemIndex(s.rateIndex);
  f.ComboBox1->SetItemIndex(s.portIndex);
  f.CheckBox1->SetChecked(s.speedBox == 1);
  f.CheckBox2->SetChecked(s.speedBox == 2);
  f.Edit3->SetText("(before)");
  // In each start state the button to be clicked is enabled: CheckBtn in kNotConnected and
  // kOperationFailed, the other four in kConnected and kOperationFailed.
  const bool check = s.op == Operation::Check;
  if (check)
    SetControls(f, s.lastFailed ? kOperationFailed : kNotConnected);
  else
    SetControls(f, s.lastFailed ? kOperationFailed : kConnected);
  // A connected port before the operation; for a check, the one it replaces.
  if ((check && s.lastFailed) || (!check && s.portOpen)) {
    CommPort = new TSerialDriver(&f);  // owned by the window, like the check's own
    // This port has to open even when the script has the check's own port refused.
    if (!CommPort->Connect()) return "the port of the setup did not open";
  } else if (!check && s.lastFailed) {
    CommPort = new TSerialDriver(&f);  // there, but never connected
  }
  // Read back from the widgets rather than copied from the script, so the model works from what
  // the handler will really find. ComboBox4 holds the rate and ComboBox3 the decimal point, in the
  // field order of Before.
  const Before before{f.Edit3->Text(),          ControlsOf(f),   f.ComboBox4->ItemIndex(),
                      f.ComboBox3->ItemIndex(), f.Edit2->Text(), f.Edit1->Text()};
  // Must follow the setup: the lists of opened ports compared below leave out the one connected
  // above.
  line.Arm();

  fw::TButton* button = nullptr;
  switch (s.op) {
    case Operation::Check:
      button = f.CheckBtn;
      break;
    case Operation::ReadSettings:
      button = f.Button2;
      break;
    case Operation::WriteSettings:
      button = f.Button1;
      break;
    case Operation::ZeroCal:
      button = f.Cal_Zero_Btn;
      break;
    case Operation::LoadCal:
      button = f.CalBtn;
      break;
  }
  // As the message loop runs a click: what escapes goes to the default error handler.
  fw::DispatchEvent([button] { button->Click(); });

  const Outcome want = Predict(s, before, line.LineTimes());
  summary_ = f.Edit3->Text() + " | " + Join(line.Lines()) + " | " + std::to_string(line.NowMs()) +
             " ms | " + std::to_string(Boxes().size()) + " boxes";
  std::ostringstream report;
  Compare(report, "lines sent", Join(line.Lines()), Join(want.lines));
  // The index counts from 0, so index 0 is COM1.
  const std::string device = portmap::Resolve("\\\\.\\COM" + std::to_string(s.portIndex + 1));
  const std::string status = f.Edit3->Text();
  if (want.statusNamesDevice) {
    // When the status fits, both sides become the same text; otherwise the report shows the real
    // status.
    const bool named = status.starts_with(want.status) && status.find(device) != std::string::npos;
    Compare(report, "status", named ? want.status + "<names " + device + ">" : status,
            want.status + "<names " + device + ">");
  } else {
    Compare(report, "status", status, want.status);
  }
  Compare(report, "controls", Describe(ControlsOf(f)), Describe(want.controls));
  Compare(report, "rate index", f.ComboBox4->ItemIndex(), want.rateIndex);
  Compare(report, "point index", f.ComboBox3->ItemIndex(), want.pointIndex);
  Compare(report, "full-scale text", f.Edit2->Text(), want.fullScaleText);
  // No operation may change the load text, so it is held against the snapshot and has no field in
  // Outcome.
  Compare(report, "load text", f.Edit1->Text(), before.loadText);
  Compare(report, "boxes", Describe(Boxes()), Describe(want.boxes));
  Compare(report, "connected", CommPort != nullptr && CommPort->Connected(), want.connected);
  // The same fact from the line's side: a driver that reports itself disconnected but left the
  // port open shows up here.
  Compare(report, "port open on the line", line.IsOpen(), want.connected);
  Compare(report, "end (ms)", line.NowMs(), want.endMs);
  if (CommPort != nullptr) Compare(report, "poll pauses left", CommPort->PollPauseCount(), 0);
  if (check) {
    // The check always builds a new driver; it opens the chosen port at the chosen speed.
    Compare(report, "ports opened", Join(line.OpenedPaths()), Join({device}));
    const auto& settings = line.Settings();
    // One set of settings is expected even if the port refuses it, since the model gives a speed
    // for every outcome but OpenRefused.
    Compare(report, "settings applied", settings.size(), std::size_t{want.speed ? 1u : 0u});
    // The size test keeps front() off an empty list; a wrong count has already been reported.
    if (want.speed && settings.size() == 1) {
      const auto& got = settings.front();
      Compare(report, "speed", got.bitsPerSecond, *want.speed);
      Compare(report, "data bits", got.dataBits, 8);
      Compare(report, "parity", got.parity, 0);
      Compare(report, "stop bits", got.stopBits, 0);
      Compare(report, "flow control", got.rtsCtsFlow || got.xonXoff, false);
    }
  } else {
    Compare(report, "ports opened", Join(line.OpenedPaths()), Join({}));
  }
  for (const auto& misuse : line.Misuse()) report << "port misuse: " << misuse << "\n";
  return report.str();
}

}  // namespace fuzz

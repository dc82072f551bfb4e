/*
 * Holds the expected controls as one constant table and matches the driver's JSON list against it.
 * A control is recognised by class and exact top-left corner, a panel by corner and size, so a
 * changed text shows up as a difference and not as a missing control. LayoutDifferences walks the
 * table and collects lines without failing a test, while Control goes from a name through its
 * table entry to the list and records a failure when nothing is there. NameOf goes the other way,
 * from a handle to a name.
 */
#include "Layout.h"

#include <gtest/gtest.h>

namespace winwin {

// The order of the entries is the order of the lines from LayoutDifferences, which tests compare
// exactly.
const std::vector<Place>& WindowLayout() {
  // Panel children at their panel's offset: Panel1 24,56; Panel2 272,56; Panel3 272,136.
  static const std::vector<Place> layout = {
      {"QuitBtn", "Button", 380, 304, 75, 25, "終了", false},
      {"CheckBtn", "Button", 380, 272, 75, 25, "接続確認", false},
      {"ComboBox1", "ComboBox", 380, 244, 73, 20, "COM1", false},
      {"Panel1", nullptr, 24, 56, 241, 177, nullptr, false},
      {"Label7", "Static", 48, 84, 88, 16, "ＦＳ表示 = ", true},
      {"Edit2", "Edit", 160, 80, 73, 24, "050000", false},
      {"Label8", "Static", 48, 118, 104, 16, "小数点表示 = ", true},
      {"ComboBox3", "ComboBox", 160, 116, 81, 21, "100000", false},
      {"Label9", "Static", 48, 150, 104, 16, "計測周波数 = ", true},
      {"ComboBox4", "ComboBox", 160, 148, 81, 21, "4.7Hz", false},
      {"Button1", "Button", 56, 192, 75, 25, "設定書換え", false},
      {"Button2", "Button", 160, 192, 75, 25, "設定読出し", false},
      {"Panel2", nullptr, 272, 56, 185, 73, nullptr, false},
      {"Cal_Zero_Btn", "Button", 320, 80, 89, 25, "ゼロ校正", false},
      {"Panel3", nullptr, 272, 136, 185, 97, nullptr, false},
      {"Label1", "Static", 288, 157, 61, 16, "荷重値 =", true},
      {"Edit1", "Edit", 360, 153, 81, 24, "+050000", false},
      {"CalBtn", "Button", 320, 192, 89, 25, "荷重校正", false},
      {"Edit3", "Edit", 24, 16, 433, 20, "COM番号を選んで接続確認して下さい", false},
      {"CheckBox1", "Button", 256, 244, 89, 25, "38.4k baud", false},
      {"CheckBox2", "Button", 256, 280, 81, 17, "57.6k baud", false},
  };
  return layout;
}

const Place& PlaceOf(const std::string& name) {
  for (const Place& p : WindowLayout())
    if (name == p.name) return p;
  // A name the table lacks is a mistake in the test itself, so it throws, unlike a control the
  // window lacks.
  throw std::invalid_argument("no control " + name + " in the layout");
}

Json FindAt(const Json& controls, const Place& place) {
  for (const Json& c : controls) {
    // The null check comes first: a panel's entry has no class to compare.
    if (place.cls != nullptr && c["class"] != place.cls) continue;
    const Json& r = c["rect"];
    if (r[0] != place.x || r[1] != place.y) continue;
    // The panels have no class of their own to tell them by: their size does.
    if (place.cls == nullptr && (r[2] != place.width || r[3] != place.height)) continue;
    return c;
  }
  return nullptr;
}

Json Control(const Json& controls, const std::string& name) {
  const Place& place = PlaceOf(name);
  // A missing control does not stop the test: the caller gets null and goes on.
  Json c = FindAt(controls, place);
  EXPECT_FALSE(c.is_null()) << "no " << (place.cls ? place.cls : "control") << " at " << place.x
                            << "," << place.y << " (" << name << ")";
  return c;
}

std::vector<std::string> LayoutDifferences(const Json& controls) {
  std::vector<std::string> differences;
  for (const Place& p : WindowLayout()) {
    const Json c = FindAt(controls, p);
    const std::string at = std::to_string(p.x) + "," + std::to_string(p.y);
    if (c.is_null()) {
      differences.push_back(std::string(p.name) + ": no " + (p.cls ? p.cls : "control") + " at " +
                            at);
      // Without a control there is nothing to compare, so a missing one gives a single line.
      continue;
    }
    const Json& r = c["rect"];
    if (!p.sizedToText && (r[2] != p.width || r[3] != p.height))
      differences.push_back(std::string(p.name) + ": " + r[2].dump() + "x" + r[3].dump() +
                            ", not " + std::to_string(p.width) + "x" + std::to_string(p.height));
    // dump() puts the quotes round the text found; the expected text gets them by hand.
    if (p.text != nullptr && c["text"] != p.text)
      differences.push_back(std::string(p.name) + ": text " + c["text"].dump() + ", not \"" +
                            p.text + "\"");
    if (!c["visible"].get<bool>()) differences.push_back(std::string(p.name) + ": not visible");
  }
  return differences;
}

std::string NameOf(const Json& controls, const Json& hwnd) {
  for (const Json& c : controls) {
    // Once the handle matches, the control takes the name of the place that finds this very
    // control. Otherwise its class is returned, and a handle not in the list gives "window" and
    // its number.
    if (c["hwnd"] != hwnd) continue;
    for (const Place& p : WindowLayout())
      if (FindAt(controls, p) == c) return p.name;
    return c["class"];
  }
  return "window " + hwnd.dump();
}

}  // namespace winwin

#include <gtest/gtest.h>

#include <string>

#include "Translate.h"

namespace {

struct Case {
  const char* text;
  std::initializer_list<std::string> arguments;
  const char* expected;
};

TEST(FormatText, FillsEachNumberOnceAndLeavesTheRest) {
  const Case cases[] = {
      {"開けません：%1（%2）", {"COM3", "busy"}, "開けません：COM3（busy）"},
      {"%2 before %1", {"a", "b"}, "b before a"},
      // What an argument brings is not looked at again.
      {"%1 / %2", {"%2", "x"}, "%2 / x"},
      {"%1%1", {"ab"}, "abab"},
      // A number without its argument, a lone % and a % at the end stay as written.
      {"%1 %3", {"a", "b"}, "a %3"},
      {"100% %", {"a"}, "100% %"},
      {"ends with %", {}, "ends with %"},
      {"%0 and %1", {"x"}, "%0 and x"},
      {"", {"x"}, ""},
      // Two digits are one number, as Qt reads them.
      {"%12 is marker twelve", {"a", "b"}, "%12 is marker twelve"},
      {"%123", {"a"}, "%123"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fw::FormatText(c.text, c.arguments), c.expected) << c.text;
  }
  EXPECT_EQ(
      fw::FormatText("%12/%1%10", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "X", "11", "L"}),
      "L/1X");
}

class Translated {
  FW_DECLARE_TR_FUNCTIONS(Translated)

 public:
  static std::string Text() { return tr("終了"); }
};

TEST(DeclaredTrFunctions, TranslateWithTheClassAsContext) {
  EXPECT_EQ(Translated::Text(), "終了");  // no translator: as written
  fw::SetTranslator(
      [](const char* context, const char* source) { return std::string(context) + ":" + source; });
  EXPECT_EQ(Translated::Text(), "Translated:終了");
  fw::SetTranslator(nullptr);
  EXPECT_EQ(Translated::Text(), "終了");
}

}  // namespace

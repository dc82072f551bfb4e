// The window's texts on Windows: the table built from the translation file, the choice of
// English by the UI language, and the filling in of values.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "Translate.h"
#include "TranslationTable.h"
#include "UiLanguage.h"
#include "UserLanguage.h"

namespace app {
namespace {

using language::FirstOfLanguageList;
using language::FirstUiLanguage;
using language::IsEnglish;

TEST(EnglishTexts, EveryEntryIsFoundAndGivesItsTranslation) {
  const auto table = EnglishTexts();
  ASSERT_GT(table.size(), 60u);
  for (const TranslationEntry& entry : table) {
    const char* found = FindTranslation(table, entry.context, entry.source);
    ASSERT_NE(found, nullptr) << entry.context << " / " << entry.source;
    EXPECT_STREQ(found, entry.translation) << entry.context << " / " << entry.source;
    EXPECT_STRNE(entry.translation, "") << entry.source;
  }
}

TEST(EnglishTexts, HoldsTheFilesTranslationsAsWritten) {
  const auto table = EnglishTexts();
  const struct {
    const char* context;
    const char* source;
    const char* english;
  } cases[] = {
      {"TFormMain", "終了", "Exit"},
      {"TFormMain", "NXR4 設定/校正プログラム", "NXR4 Setup and Calibration"},
      // A blank at the end, and entities, kept.
      {"TFormMain", "ＦＳ表示 = ", "Full scale = "},
      {"StrToInt", "'%1' は整数ではありません", "'%1' is not an integer"},
      {"PortErrorText", "速度を変えてみてください", "try another speed"},
  };
  for (const auto& c : cases) {
    const char* found = FindTranslation(table, c.context, c.source);
    ASSERT_NE(found, nullptr) << c.context << " / " << c.source;
    EXPECT_STREQ(found, c.english) << c.source;
    EXPECT_EQ(std::string(found).find("\xE3"), std::string::npos) << "Japanese left in " << found;
  }
}

TEST(EnglishTexts, AnythingElseIsNotFound) {
  const auto table = EnglishTexts();
  EXPECT_EQ(FindTranslation(table, "TFormMain", "この文はファイルにない"), nullptr);
  // The context counts: a source of one context is not found under another.
  EXPECT_EQ(FindTranslation(table, "PortErrorText", "終了"), nullptr);
  EXPECT_EQ(FindTranslation(table, "TFormMai", "終了"), nullptr);
  EXPECT_EQ(FindTranslation(table, "TFormMain", "終"), nullptr);
  EXPECT_EQ(FindTranslation(table, "", ""), nullptr);
  EXPECT_EQ(FindTranslation(table, nullptr, "終了"), nullptr);
  EXPECT_EQ(FindTranslation(table, "TFormMain", nullptr), nullptr);
  EXPECT_EQ(FindTranslation({}, "TFormMain", "終了"), nullptr);
}

TEST(UiLanguage, FirstOfTheListDecides) {
  using namespace std::string_view_literals;
  const struct {
    std::wstring_view list;
    std::optional<LANGID> first;
  } cases[] = {
      {L"0409\0"
       L"0411\0\0"sv,
       0x0409},
      {L"0411\0"
       L"0409\0\0"sv,
       0x0411},
      {L"0809\0\0"sv, 0x0809},
      {L"\0\0"sv, std::nullopt},
      {L""sv, std::nullopt},
      {L"zz09\0\0"sv, std::nullopt},
      {L"04090\0\0"sv, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(FirstOfLanguageList(c.list), c.first);
  for (LANGID english : {0x0409, 0x0809, 0x0c09, 0x1009}) EXPECT_TRUE(IsEnglish(english));
  for (LANGID other : {0x0411, 0x0407, 0x040c, 0x0000}) EXPECT_FALSE(IsEnglish(other));
}

// The process's UI language comes from Wine's locale, which the test's environment sets;
// NXR4_EXPECT_ENGLISH says which it is.
class UserLanguageTest : public ::testing::Test {
 protected:
  void TearDown() override { fw::SetTranslator(nullptr); }
  static bool EnglishExpected() {
    const char* expected = std::getenv("NXR4_EXPECT_ENGLISH");
    if (expected == nullptr) return IsEnglish(FirstUiLanguage());
    return std::strcmp(expected, "1") == 0;
  }
};

TEST_F(UserLanguageTest, EnglishOnlyWhenTheUiLanguageIsEnglish) {
  const bool english = EnglishExpected();
  EXPECT_EQ(IsEnglish(FirstUiLanguage()), english) << std::hex << FirstUiLanguage();
  EXPECT_EQ(UseUserLanguage(), english);
  for (const TranslationEntry& entry : EnglishTexts()) {
    EXPECT_EQ(fw::Translate(entry.context, entry.source),
              english ? entry.translation : entry.source)
        << entry.source;
  }
  // A text the file does not have stays as written, byte for byte.
  EXPECT_EQ(fw::Translate("TFormMain", "未知の文 %1"), "未知の文 %1");
  EXPECT_EQ(fw::Translate("NoSuchContext", "終了"), "終了");
}

}  // namespace
}  // namespace app

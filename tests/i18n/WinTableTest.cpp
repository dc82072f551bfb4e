// The Windows program's table of English texts holds what lrelease puts into the .qm that
// the Linux program loads: the same translations, and no others.
#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QTranslator>

#include <gtest/gtest.h>

#include <string>

#include "TranslationTable.h"

namespace app {
std::span<const TranslationEntry> FixtureTexts();
}

namespace {

struct Released {
  explicit Released(const char* qm) { loaded = translator.load(QString::fromUtf8(qm)); }
  // What the Linux program shows: the translation, or the source when there is none.
  std::string Shown(const char* context, const char* source) const {
    const QString text = translator.translate(context, source);
    return text.isEmpty() ? std::string(source) : text.toStdString();
  }
  QTranslator translator;
  bool loaded = false;
};

std::string FromTable(std::span<const app::TranslationEntry> table, const char* context,
                      const char* source) {
  const char* found = app::FindTranslation(table, context, source);
  return found != nullptr ? found : source;
}

TEST(WinTable, EveryKindOfEntryAsLreleaseTakesIt) {
  const Released released(FIXTURE_QM);
  ASSERT_TRUE(released.loaded);
  const auto table = app::FixtureTexts();
  const struct {
    const char* context;
    const char* source;
    const char* shown;
  } cases[] = {
      {"First", "終了", "Exit"},
      {"Second", "終了", "Quit"},
      {"First", "未完成", "Unfinished but written"},
      {"First", "未訳", "未訳"},
      {"First", "空", "空"},
      {"First", "消えた", "消えた"},
      {"First", "古い", "古い"},
      {"First", R"(記号 <&> "%1" 'x' \ ??= ?)", R"(Signs <&> "%1" 'x' \ ??= ?)"},
      {"First", "二行\n目", "Two\nlines"},
      {"First", "末尾の空白 ", "Blank at the end "},
      {"Second", "同じ", "同じ"},
      {"Second", "未完成", "未完成"},
      {"Third", "終了", "終了"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(released.Shown(c.context, c.source), c.shown) << c.context << " / " << c.source;
    EXPECT_EQ(FromTable(table, c.context, c.source), c.shown) << c.context << " / " << c.source;
  }
  EXPECT_EQ(table.size(), 7u);
}

TEST(WinTable, TheWindowsTranslationFileIsTheLinuxOne) {
  const Released released(ENGLISH_QM);
  ASSERT_TRUE(released.loaded);
  const auto table = app::EnglishTexts();
  for (const app::TranslationEntry& entry : table) {
    EXPECT_EQ(released.Shown(entry.context, entry.source), entry.translation)
        << entry.context << " / " << entry.source;
  }
  // Nothing left out: every message of the file is finished (i18n.translations_complete).
  QFile ts(QString::fromUtf8(ENGLISH_TS));
  ASSERT_TRUE(ts.open(QIODevice::ReadOnly));
  EXPECT_EQ(static_cast<qsizetype>(table.size()), ts.readAll().count("<message>"));
}

}  // namespace

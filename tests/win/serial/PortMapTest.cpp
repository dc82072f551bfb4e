// The port map in the registry of the prefix: which names an entry takes over and which it
// leaves as they are, values that are no entry, and entries written over and removed.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "ComMap.h"
#include "PortMap.h"

namespace {

// Numbers no other test of the prefix uses.
constexpr unsigned kServer = 240;
constexpr unsigned kByHand = 241;
constexpr unsigned kDword = 242;
constexpr unsigned kNone = 243;
const wchar_t* const kKey = LR"(Software\nxr4cal\Ports)";
const std::string kUrl = "rfc2217://127.0.0.1:4001";

class WinPortMap : public ::testing::Test {
 protected:
  WinPortMap() {
    EXPECT_EQ(portmap::WriteEntry(kServer, kUrl), ERROR_SUCCESS);
    EXPECT_EQ(portmap::WriteEntry(kByHand, R"(\\.\COM31)"), ERROR_SUCCESS);
    const DWORD number = 7;
    EXPECT_EQ(
        ::RegSetKeyValueW(HKEY_CURRENT_USER, kKey, L"COM242", REG_DWORD, &number, sizeof number),
        ERROR_SUCCESS);
    const wchar_t text[] = L"tcp://127.0.0.1:4002";
    EXPECT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, kKey, L"LPT1", REG_SZ, text, sizeof text),
              ERROR_SUCCESS);
  }
  ~WinPortMap() override {
    for (unsigned com : {kServer, kByHand, kDword, kNone}) portmap::RemoveEntry(com);
    ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, L"LPT1");
  }

  // The entries of this test's numbers: other tests may share the prefix.
  static std::vector<portmap::MapEntry> Ours() {
    auto entries = portmap::Entries();
    std::erase_if(entries, [](const auto& e) { return e.com < kServer || e.com > kNone; });
    return entries;
  }
};

TEST_F(WinPortMap, AnEntryTakesItsComNameInEitherFormOnly) {
  const struct {
    std::string name;
    std::string opens;
  } cases[] = {
      {R"(\\.\COM240)", kUrl},
      {"COM240", kUrl},
      {"com240", kUrl},
      {R"(\\.\Com240)", kUrl},
      {R"(\\.\COM241)", R"(\\.\COM241)"},  // a value that is no URL is not followed
      {R"(\\.\COM242)", R"(\\.\COM242)"},  // nor one that is no text
      {R"(\\.\COM243)", R"(\\.\COM243)"},  // no entry: the machine's own port
      {R"(\\.\COM2400)", R"(\\.\COM2400)"},
      {R"(\\.\COM240x)", R"(\\.\COM240x)"},
      {R"(\\?\COM240)", R"(\\?\COM240)"},
      {R"(\\.\COM)", R"(\\.\COM)"},
      {"LPT1", "LPT1"},
      {kUrl, kUrl},
  };
  for (const auto& c : cases) EXPECT_EQ(portmap::Resolve(c.name), c.opens) << c.name;
}

TEST_F(WinPortMap, EntriesAreTheTextValuesWithComNamesInOrder) {
  const auto entries = Ours();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].com, kServer);
  EXPECT_EQ(entries[0].text, kUrl);
  EXPECT_EQ(entries[1].com, kByHand);
  EXPECT_EQ(entries[1].text, R"(\\.\COM31)");
}

TEST_F(WinPortMap, AnEntryIsWrittenOverAndRemovedOnce) {
  const std::string other = "tcp://[::1]:4003";
  ASSERT_EQ(portmap::WriteEntry(kServer, other), ERROR_SUCCESS);
  EXPECT_EQ(portmap::EntryOf(kServer), other);
  EXPECT_EQ(portmap::Resolve("COM240"), other);

  EXPECT_EQ(portmap::RemoveEntry(kServer), ERROR_SUCCESS);
  EXPECT_EQ(portmap::EntryOf(kServer), std::nullopt);
  EXPECT_EQ(portmap::Resolve("COM240"), "COM240");
  EXPECT_EQ(portmap::RemoveEntry(kServer), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(portmap::RemoveEntry(kNone), ERROR_FILE_NOT_FOUND);
}

}  // namespace

// map on Windows refuses a local port as its target, in text and in JSON: Windows numbers
// its own COM ports.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Child.h"
#include "Roles.h"

namespace wintest {
namespace {

TEST(Map, OfAComPortIsRefusedWithTwoSayingWhy) {
  const ChildOutcome text = RunChild(L"child-map");
  EXPECT_EQ(text.status, 2u);
  EXPECT_EQ(text.out, "");
  EXPECT_TRUE(text.err.starts_with(R"(nxr4ctl: '\\.\COM7' is not a device server's URL)"))
      << text.err;
  EXPECT_NE(text.err.find("Device Manager"), std::string::npos) << text.err;

  const ChildOutcome json = RunChild(L"child-map --json");
  EXPECT_EQ(json.status, 2u);
  EXPECT_EQ(json.err, "");
  const auto object = nlohmann::json::parse(json.out, nullptr, false);
  ASSERT_TRUE(object.is_object()) << json.out;
  EXPECT_EQ(object["ok"], false);
  EXPECT_EQ(object["exit"], 2);
  EXPECT_EQ(object["error"], text.err.substr(9, text.err.size() - 10)) << json.out;
}

}  // namespace
}  // namespace wintest

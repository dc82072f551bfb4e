// map on Windows: refused as any usage error is, in text and in JSON.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Child.h"

namespace wintest {
namespace {

TEST(Map, IsRefusedWithTwoSayingWhy) {
  const ChildOutcome text = RunChild(L"child-map");
  EXPECT_EQ(text.status, 2u);
  EXPECT_EQ(text.out, "");
  EXPECT_TRUE(text.err.starts_with("nxr4ctl: map is not available on Windows")) << text.err;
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

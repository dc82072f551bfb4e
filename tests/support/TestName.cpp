/*
 * Takes the name from GoogleTest's current test, so it may be called only while one is running.
 */
#include "TestName.h"

#include <gtest/gtest.h>

namespace simtest {

std::string TestName() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "-" + info->name();
  for (char& c : name)
    if (c == '/') c = '-';
  return name;
}

}  // namespace simtest

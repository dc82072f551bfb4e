/*
 * Takes a non-negative RunRole result as the exit status; otherwise runs the tests.
 */
#include <gtest/gtest.h>

#include "Roles.h"

int main(int argc, char** argv) {
  if (const int status = wintest::RunRole(argc, argv); status >= 0) return status;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

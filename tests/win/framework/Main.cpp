// One application object for the process, as a program has it.
#include <gtest/gtest.h>

#include "Application.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  fw::TApplication application;
  application.Initialize();
  return RUN_ALL_TESTS();
}

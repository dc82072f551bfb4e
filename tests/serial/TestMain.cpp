#include <gtest/gtest.h>

#include <QCoreApplication>

// The poll timer needs an event loop; nothing here needs widgets.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

// Entry of the GoogleTest programs whose code needs a Qt event loop, but no window system: the
// desktop front end's loop and device tests.
#include <gtest/gtest.h>

#include <QCoreApplication>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

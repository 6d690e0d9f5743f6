// Test entry point: real Qt widgets on the offscreen platform, and a Trash of the tests' own.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "tests/support/fixtures.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // The originals Process replaces go to the Trash: never to that of whoever runs the tests.
  TempFolder dataHome;
  setenv("XDG_DATA_HOME", dataHome.path().c_str(), 1);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

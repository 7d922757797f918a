// The tool's tests on a real X server: each run of this program starts its own
// Xvfb (on a display it picks itself, so parallel runs never meet) with a fast
// key repeat, and the window and xdotool work on it.
#include <QApplication>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/tests/xvfb.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  pid_t server = -1;
  // A key held for a second repeats some 300 times.
  const int display = StartXvfb(&server, {"-ardelay", "100", "-arinterval", "3"});
  if (display < 0) {
    std::fprintf(stderr,
                 "These tests need an X server of their own: install xvfb and xdotool "
                 "(scripts/setup does).\n");
    return 1;
  }
  setenv("DISPLAY", (":" + std::to_string(display)).c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  int result;
  {
    QApplication app(argc, argv);
    result = RUN_ALL_TESTS();
  }
  StopXvfb(server);
  return result;
}

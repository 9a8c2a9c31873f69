// For end-to-end tests that run a program in a real window: the suite's
// private Xvfb server (xvfb.h), skipped with the reason where Xvfb cannot
// start, and the settings a program needs to open its window there.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "testing/xvfb.h"

namespace testing_support {

class WindowSuite : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { start_xserver(); }
    static void TearDownTestSuite() { stop_xserver(); }
    void SetUp() override {
        if (xserver.display.empty()) GTEST_SKIP() << "Xvfb cannot start here: " << xserver.failure;
    }
};

// A window on the suite's server at pace 0, without sound. Under the
// sanitizers the X and SDL libraries' own leaks are not ours to report.
inline std::map<std::string, std::string> window_environment() {
    std::map<std::string, std::string> env{
        {"QVL_DISPLAY", "window"}, {"SDL_VIDEODRIVER", "x11"}, {"SDL_AUDIODRIVER", "dummy"}, {"QVL_SPEED", "0"}};
#if defined(__SANITIZE_ADDRESS__)
    env["ASAN_OPTIONS"] = "detect_leaks=0";
#endif
    return env;
}

}  // namespace testing_support

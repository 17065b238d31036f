// The command-line tool's start-up: an error that escapes a handler of the main loop is printed
// on standard error, and the loop goes on.
#include "cli/CliStartup.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "AudioFixtures.h"
#include "platform/MainLoop.h"
#include "platform/MessageWindow.h"

namespace {

constexpr UINT WM_TEST = WM_APP + 1;

TEST(CliStartupTest, AnErrorInAWindowProcedureIsPrintedOnStandardErrorAndTheLoopGoesOn) {
  audiofixtures::TempDir dir;
  const TCliModules modules(dir.path().string());
  int handled = 0;
  const HWND window = AllocateHWnd([&](HWND, UINT, WPARAM wParam, LPARAM) -> LRESULT {
    if (wParam == 1) throw std::runtime_error("the engine event failed");
    ++handled;
    return 0;
  });
  testing::internal::CaptureStderr();
  PostMessage(window, WM_TEST, 1, 0);
  PostMessage(window, WM_TEST, 2, 0);
  const bool servedBoth = ProcessMessagesUntil([&] { return handled == 1; }, 20000);
  const std::string printed = testing::internal::GetCapturedStderr();
  DeallocateHWnd(window);
  EXPECT_TRUE(servedBoth);
  EXPECT_EQ(printed, "tonesentry: the engine event failed\n");
}

}  // namespace

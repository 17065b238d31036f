#include "dtmf/NetBufferSetting.h"

#include <gtest/gtest.h>

#include <climits>

#include "settings/player/PlayerSettings.h"

namespace {

// Buffers the connection can fill before its buffering wait (twice the read time-out, twice the
// 5 s connection time-out without one) gives up, and -1 for the library's own.
TEST(NetBufferSetting, OnlyBuffersThatCanFillBeforeTheWaitGivesUpAreUsable) {
  struct Case {
    int32_t bufferMs;
    int32_t readTimeoutMs;
    bool usable;
  };
  const Case cases[] = {
      {5000, 10000, true},  {-1, 10000, true},     {0, 10000, true},       {19999, 10000, true},
      {20000, 10000, false}, {600000, 10000, false}, {-2, 10000, false},   {INT32_MIN, 10000, false},
      {9999, 0, true},      {10000, 0, false},     {100000, 60000, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsUsableNetBuffer(c.bufferMs, c.readTimeoutMs), c.usable) << c.bufferMs << " " << c.readTimeoutMs;
  }
}

TEST(NetBufferSetting, AnUnusableBufferGivesWayToTheBuiltInOne) {
  TPlayerSettings settings;
  settings.SetNetBuffer(8000);
  EXPECT_EQ(UsableNetBuffer(settings), 8000);
  settings.SetNetBuffer(-5000);
  EXPECT_EQ(UsableNetBuffer(settings), 5000);
  EXPECT_EQ(BuiltInNetBuffer(), 5000);
}

}  // namespace

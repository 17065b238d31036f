// Removing a DSP or a sync while its procedure runs on another thread: the removal returns only
// once the procedure has, so what the procedure uses may be freed right after.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "audiolib/audiolib.h"

namespace {

constexpr DWORD kFloatDecode = BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT;
constexpr auto kNoEnd = std::chrono::seconds(20);
// How long a held procedure stays inside, waiting to be pulled from under it: a removal that
// does not wait has freed its data well within this.
constexpr auto kHold = std::chrono::milliseconds(300);

DWORD Ones(HSTREAM, void* buffer, DWORD length, void*) {
  auto* samples = static_cast<float*>(buffer);
  for (DWORD i = 0; i < length / sizeof(float); ++i) samples[i] = 1.0f;
  return length;
}

// Stands for a fade object: the remover "frees" it (alive = false) as soon as the removal returns.
struct HeldProcedure {
  std::mutex mutex;
  std::condition_variable changed;
  bool entered = false;
  bool alive = true;
  bool usedAfterFree = false;

  void Run() {
    std::unique_lock lock(mutex);
    if (entered) return;  // only the first call is held
    entered = true;
    changed.notify_all();
    changed.wait_for(lock, kHold, [this] { return !alive; });
    usedAfterFree = !alive;
  }
  bool WaitEntered() {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, kNoEnd, [this] { return entered; });
  }
  void Free() {
    std::lock_guard lock(mutex);
    alive = false;
    changed.notify_all();
  }
};

void HeldDsp(HDSP, DWORD, void*, DWORD, void* user) { static_cast<HeldProcedure*>(user)->Run(); }
void HeldSync(HSYNC, DWORD, DWORD, void* user) { static_cast<HeldProcedure*>(user)->Run(); }

struct RemovalCase {
  const char* name;
  DWORD (*set)(HSTREAM stream, HeldProcedure* held);
  BOOL (*remove)(HSTREAM stream, DWORD handle);
};

class RemovalFromAnotherThread : public testing::TestWithParam<RemovalCase> {};

TEST_P(RemovalFromAnotherThread, ReturnsOnlyAfterTheRunningProcedureHasReturned) {
  const RemovalCase& c = GetParam();
  const HSTREAM mixer = BASS_Mixer_StreamCreate(8000, 1, kFloatDecode);
  const HSTREAM source = BASS_StreamCreate(8000, 1, kFloatDecode, Ones, nullptr);
  ASSERT_TRUE(BASS_Mixer_StreamAddChannel(mixer, source, 0));
  HeldProcedure held;
  const DWORD handle = c.set(source, &held);
  ASSERT_NE(handle, 0u);
  std::thread reader([mixer] {
    float block[256];
    BASS_ChannelGetData(mixer, block, sizeof block);
  });
  ASSERT_TRUE(held.WaitEntered());
  EXPECT_TRUE(c.remove(source, handle));
  held.Free();
  reader.join();
  EXPECT_FALSE(held.usedAfterFree);
  BASS_StreamFree(source);
  BASS_StreamFree(mixer);
}

INSTANTIATE_TEST_SUITE_P(
    Procedures, RemovalFromAnotherThread,
    testing::Values(
        RemovalCase{"Dsp",
                    [](HSTREAM s, HeldProcedure* h) { return BASS_ChannelSetDSP(s, HeldDsp, h, 0); },
                    BASS_ChannelRemoveDSP},
        RemovalCase{"PositionSync",
                    [](HSTREAM s, HeldProcedure* h) {
                      return BASS_ChannelSetSync(s, BASS_SYNC_POS | BASS_SYNC_MIXTIME, 0, HeldSync, h);
                    },
                    BASS_ChannelRemoveSync}),
    [](const testing::TestParamInfo<RemovalCase>& info) { return info.param.name; });

void CountCall(HDSP, DWORD, void*, DWORD, void* user) { ++*static_cast<int*>(user); }

// The reader took its list of DSPs before the removal: the removed one, further down that list,
// is still not called.
TEST(RemovalFromAnotherThread, ADspRemovedWhileAnEarlierOneRunsIsNotCalledInThatBlock) {
  const HSTREAM stream = BASS_StreamCreate(8000, 1, kFloatDecode, Ones, nullptr);
  HeldProcedure held;
  int laterCalls = 0;
  ASSERT_NE(BASS_ChannelSetDSP(stream, HeldDsp, &held, 1), 0u);
  const HDSP later = BASS_ChannelSetDSP(stream, CountCall, &laterCalls, 0);
  std::thread reader([stream] {
    float block[256];
    BASS_ChannelGetData(stream, block, sizeof block);
  });
  ASSERT_TRUE(held.WaitEntered());
  EXPECT_TRUE(BASS_ChannelRemoveDSP(stream, later));
  held.Free();  // lets the held DSP return
  reader.join();
  EXPECT_EQ(laterCalls, 0);
  BASS_StreamFree(stream);
}

// On the thread that runs them, procedures remove themselves and each other without waiting:
// the outer DSP reads a second channel (as a DSP that feeds a dummy stream's chain does), whose
// DSP removes the outer one while it is still running further up the same thread.
struct Nested {
  HSTREAM outer = 0;
  HSTREAM inner = 0;
  HDSP outerDsp = 0;
  HSYNC sync = 0;
  int outerCalls = 0;
  bool removedOuter = false;
  bool removedSync = false;
};

void OuterDsp(HDSP, DWORD, void* buffer, DWORD length, void* user) {
  auto* nested = static_cast<Nested*>(user);
  ++nested->outerCalls;
  BASS_ChannelGetData(nested->inner, buffer, length);
}

void InnerDsp(HDSP, DWORD, void*, DWORD, void* user) {
  auto* nested = static_cast<Nested*>(user);
  if (nested->outerDsp != 0) {
    nested->removedOuter = BASS_ChannelRemoveDSP(nested->outer, nested->outerDsp) != 0;
    nested->outerDsp = 0;
  }
}

void SelfRemovingSync(HSYNC handle, DWORD channel, DWORD, void* user) {
  static_cast<Nested*>(user)->removedSync = BASS_ChannelRemoveSync(channel, handle) != 0;
}

TEST(RemovalOnTheRunningThread, NeitherWaitsForItselfNorForAProcedureFurtherUp) {
  Nested nested;
  nested.outer = BASS_StreamCreate(8000, 1, kFloatDecode, Ones, nullptr);
  nested.inner = BASS_StreamCreate(8000, 1, kFloatDecode, STREAMPROC_DUMMY, nullptr);
  nested.outerDsp = BASS_ChannelSetDSP(nested.outer, OuterDsp, &nested, 0);
  ASSERT_NE(BASS_ChannelSetDSP(nested.inner, InnerDsp, &nested, 0), 0u);
  nested.sync = BASS_ChannelSetSync(nested.outer, BASS_SYNC_POS, 0, SelfRemovingSync, &nested);
  ASSERT_NE(nested.sync, 0u);
  std::thread reader([&nested] {
    float block[64];
    for (int i = 0; i < 3; ++i) BASS_ChannelGetData(nested.outer, block, sizeof block);
  });
  reader.join();
  EXPECT_TRUE(nested.removedOuter);
  EXPECT_TRUE(nested.removedSync);
  EXPECT_EQ(nested.outerCalls, 1) << "removed while running: not called again";
  BASS_StreamFree(nested.inner);
  BASS_StreamFree(nested.outer);
}

}  // namespace

// Runs before main in every test executable (an object file linked into each), so that the sound
// libraries see the same environment on every machine, also when a test is run by hand:
// - ALSA reads its built-in configuration only, without /etc/asound.conf, /etc/alsa/conf.d or
//   ~/.asoundrc (a package such as libasound2-plugins adds PCMs there that PortAudio would probe);
//   tests that need devices add their own configuration after it (AlsaFileDevices);
// - JACK clients never start a server of their own: only a test's private server is reached, and
//   no test reaches a server the machine happens to run.
// After the last test, threads handed off to free themselves in the background get their time to
// go, as the programs give them, before the executable's static objects are destroyed.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/Thread.h"

namespace {

class SelfFreeingThreadsGone : public testing::Environment {
 public:
  void TearDown() override { WaitForSelfFreeingThreads(kSelfFreeingThreadsWaitMs); }
};

struct TestEnvironment {
  TestEnvironment() {
    ::setenv("ALSA_CONFIG_PATH", TONESENTRY_HERMETIC_ALSA_CONF, 1);
    ::setenv("JACK_NO_START_SERVER", "1", 1);
    ::unsetenv("JACK_DEFAULT_SERVER");
    testing::AddGlobalTestEnvironment(new SelfFreeingThreadsGone);  // gtest owns it
  }
};

const TestEnvironment environment;

}  // namespace

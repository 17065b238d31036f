// tonesentry: finds DTMF key tones in audio files from the command line.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "cli/CliOptions.h"
#include "cli/CliStartup.h"
#include "cli/DetectCommand.h"
#include "cli/DevicesCommand.h"
#include "cli/GenerateCommand.h"
#include "cli/ListenCommand.h"
#include "cli/SelftestCommand.h"
#include "cli/SettingsCommand.h"
#include "platform/Thread.h"
#include "settings/location/SettingsModule.h"

namespace {

// Exit status for a command line that cannot be parsed and for a settings directory error.
// Failures of a command itself give 1 instead.
constexpr int BadCommandLine = 2;

int UsageError(const std::string& text) {
  // Only the usage text up to its first blank line is printed: the find result plus one keeps a
  // single newline. If there is no blank line, npos plus one wraps to 0 and no usage is printed.
  std::fprintf(stderr, "tonesentry: %s\n%s", text.c_str(), UsageText().substr(0, UsageText().find("\n\n") + 1).c_str());
  return BadCommandLine;
}

// Every command except Help, Version and Devices holds a TCliModules for the settings directory.
// It lives until the command returns or throws.
int RunCommand(const TCommandLine& line) {
  switch (line.command) {
    case TCommand::Help:
      std::cout << UsageText();
      return 0;
    case TCommand::Version:
      std::cout << "tonesentry " << TONESENTRY_VERSION << '\n';
      return 0;
    case TCommand::Detect: {
      TCliModules modules(line.settingsDir);
      return RunDetect(line.detect, line.settingsDir, std::cout);
    }
    case TCommand::Generate: {
      TCliModules modules(line.settingsDir);
      return RunGenerate(line.generate);
    }
    case TCommand::Selftest: {
      TCliModules modules(line.settingsDir);
      return RunSelftest(line.selftest, std::cout);
    }
    case TCommand::Devices:
      return RunDevices(line.devicesFormat, std::cout);
    case TCommand::Listen: {
      TCliModules modules(line.settingsDir);
      return RunListen(line.listen, std::cout);
    }
    case TCommand::Settings: {
      TCliModules modules(line.settingsDir);
      return RunSettings(std::cout);
    }
  }
  // Reached only for a command value outside the enumeration.
  return 0;
}

// A result that never reached its reader (a full disk, a closed pipe) is a failure.
bool OutputWritten() {
  std::cout.flush();
  // Cleared so that the message below names only an error from this flush, not a leftover errno.
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  // The stream state and ferror also catch writes that failed earlier, even when this final flush
  // succeeds.
  if (flushed && std::cout && !std::ferror(stdout)) return true;
  std::fprintf(stderr, "tonesentry: cannot write the output%s%s\n", errno ? ": " : "",
               errno ? std::strerror(errno) : "");
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  TCommandLine line;
  try {
    line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const EUsage& error) {
    return UsageError(error.what());
  }
  // Stays 0 unless the command reports otherwise. An exception sets 1, and a failed output turns
  // only a 0 into 1.
  int status = 0;
  try {
    status = RunCommand(line);
  } catch (const ESettingsDirError& error) {
    std::fprintf(stderr, "tonesentry: %s\n", error.what());
    // Returns at once, skipping the output check and the wait for background threads.
    return BadCommandLine;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tonesentry: %s\n", error.what());
    status = 1;
  }
  if (!OutputWritten() && status == 0) status = 1;
  // Connections given up during the run end in the background; they go before the statics they use.
  WaitForSelfFreeingThreads(kSelfFreeingThreadsWaitMs);
  return status;
}

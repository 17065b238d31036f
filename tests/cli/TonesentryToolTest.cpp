/*
 * Runs the tonesentry tool end to end through its detect, generate, settings and selftest commands
 * and its help and version options, checking each run's exit status, standard output and standard
 * error. The fixture builds one folder for the whole suite before any test runs. It holds a file
 * of all sixteen keys, a broken WAV, a copy whose keys are on the right channel only, and settings
 * folders with prepared player.ini files. Tests read these and add files under their own names, so
 * they share that folder and its state. The status rules checked are 0 for success, 1 when a file
 * or the output fails and 2 for a bad command line.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ToolRunner.h"

namespace {

using namespace clitest;
namespace fs = std::filesystem;

// The sixteen keys in the order that generate writes them and that detect must print them back;
// several tests count 16 events or slice this string.
const std::string AllKeys = "123A456B789C*0#D";

class TonesentryTool : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id in the folder name gives two suites running at once separate folders, so one
    // suite's TearDownTestSuite cannot remove the other's files.
    dir = fs::temp_directory_path() / ("tonesentry-cli-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const TToolRun run = RunTool(dir, "generate '" + AllKeys + "' -o keys.wav");
    ASSERT_EQ(run.status, 0) << run.err;
    // The file starts with RIFF and WAVE but holds text after them; tests expect only that an
    // error names broken.wav, not what the error says.
    std::ofstream(dir / "broken.wav") << "RIFF....WAVEfmt this is not really audio";
    // The pan filter writes zero into the left channel and the mono signal into the right. With
    // the built-in settings right.wav therefore yields no keys, and it yields all of them only
    // when the right channel is chosen.
    ASSERT_EQ(RunShell(dir, "ffmpeg -v error -y -i keys.wav -af 'pan=stereo|c0=0*c0|c1=c0' right.wav").status, 0);
    // An empty folder, so detect runs on the built-in values; the test of settings defaults uses
    // this as its reference.
    fs::create_directories(dir / "no-settings");
    // Each folder below differs from the built-in values in one property: the right channel, a
    // threshold too high for the tones, an unknown channel mode (7) and a negative delay.
    WritePlayerIni("right-channel", "  DTMFChannelMode = 1\r\n");
    WritePlayerIni("loud-only", "  DTMFThreshold = 0.5\r\n");
    WritePlayerIni("unknown-mode", "  DTMFChannelMode = 7\r\n");
    WritePlayerIni("negative-delay", "  DTMFDelay = -1\r\n");
  }
  // A settings folder whose player.ini holds these property lines.
  static void WritePlayerIni(const std::string& name, const std::string& lines) {
    fs::create_directories(dir / name);
    std::ofstream(dir / name / "player.ini", std::ios::binary) << "object TPlayerIni\r\n" << lines << "end\r\n";
  }
  // Also removes the files and folders that single tests create inside the folder.
  static void TearDownTestSuite() { fs::remove_all(dir); }
  static fs::path dir;
};

fs::path TonesentryTool::dir;

TEST_F(TonesentryTool, GeneratedKeysAreFoundInEveryCommonFormat) {
  // The three compressed copies come from ffmpeg on the PATH. The WAV case is a plain copy, so the
  // same detect line runs on four names.
  for (const std::string format : {"wav", "mp3", "ogg", "flac"}) {
    const std::string file = "keys-conv." + format;
    if (format != "wav") {
      ASSERT_EQ(RunShell(dir, "ffmpeg -v error -y -i keys.wav " + file).status, 0) << format;
    } else {
      fs::copy_file(dir / "keys.wav", dir / file, fs::copy_options::overwrite_existing);
    }
    const TToolRun run = RunTool(dir, "detect " + file);
    EXPECT_EQ(run.status, 0) << format << ": " << run.err;
    // With a single file, detect prints the keys and a newline with no file name in front; the
    // test of unreadable files shows the "name: " prefix it uses once several files are given.
    EXPECT_EQ(run.out, AllKeys + "\n") << format;
  }
}

TEST_F(TonesentryTool, ListJsonCsvAndLabelsDescribeEachKey) {
  const TToolRun list = RunTool(dir, "detect --format list keys.wav");
  ASSERT_EQ(list.status, 0) << list.err;
  // The list format gives one line per key, so there are 16 newlines. The first key starts within
  // the first second, so the first line begins "00:00:00.".
  EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 16);
  EXPECT_EQ(list.out.rfind("00:00:00.", 0), 0u) << list.out;

  const TToolRun json = RunTool(dir, "detect --format json keys.wav");
  ASSERT_EQ(json.status, 0) << json.err;
  const nlohmann::json doc = nlohmann::json::parse(json.out);
  ASSERT_EQ(doc["files"].size(), 1u);
  EXPECT_EQ(doc["files"][0]["keys"], AllKeys);
  ASSERT_EQ(doc["files"][0]["events"].size(), 16u);
  const nlohmann::json& second = doc["files"][0]["events"][1];
  EXPECT_EQ(second["key"], "2");
  // Worked number: the second key (index 1) starts one 160 ms slot in, 1 × 160 = 160 ms. The level
  // is 20·log10(12000/32767) = 20·log10(0.366) ≈ −8.7 dB.
  EXPECT_NEAR(second["start_ms"].get<double>(), 160, 40);  // one 160 ms slot per key
  EXPECT_NEAR(second["duration_ms"].get<double>(), 110, 50);
  EXPECT_NEAR(second["low_db"].get<double>(), -8.7, 1.5);  // 12000 of 32767 full scale

  const TToolRun csv = RunTool(dir, "detect --format csv keys.wav");
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(csv.out.rfind("file,key,start_ms,duration_ms,low_db,high_db,twist_db\nkeys.wav,1,", 0), 0u)
      << csv.out;
  // The 17 newlines are one header line plus one row for each of the 16 keys.
  EXPECT_EQ(std::count(csv.out.begin(), csv.out.end(), '\n'), 17);

  const TToolRun labels = RunTool(dir, "detect --format labels keys.wav");
  ASSERT_EQ(labels.status, 0) << labels.err;
  // The labels format has two tabs on each line: 16 keys × 2 = 32. The key is the last field, so
  // the "#" row ends in "\t#\n".
  EXPECT_EQ(std::count(labels.out.begin(), labels.out.end(), '\t'), 32);
  EXPECT_NE(labels.out.find("\t#\n"), std::string::npos);
}

// A FIFO would block open() for ever: every file must finish or fail, each with its reason.
TEST_F(TonesentryTool, UnreadableFilesAreReportedAndTheOthersStillAnalysed) {
  // A folder named like a WAV, a FIFO and a character device each must be refused by type. The 60
  // s timeout turns a blocking open on the FIFO into a failed run instead of a hung suite.
  fs::create_directories(dir / "folder.wav");
  ASSERT_EQ(RunShell(dir, "rm -f fifo.wav && mkfifo fifo.wav").status, 0);
  const TToolRun run =
      RunShell(dir, std::string("timeout 60 '") + TONESENTRY_BIN +
                        "' detect missing.wav keys.wav broken.wav folder.wav fifo.wav /dev/zero");
  // Status 1 because some files failed. keys.wav is still analysed and is the only line on
  // standard output.
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "keys.wav: " + AllKeys + "\n");
  for (const std::string expected :
       {"tonesentry: missing.wav: no such file\n", "tonesentry: broken.wav: ",
        "tonesentry: folder.wav: is a folder\n", "tonesentry: fifo.wav: not a regular file (a FIFO)\n",
        "tonesentry: /dev/zero: not a regular file (a device)\n"}) {
    EXPECT_NE(run.err.find(expected), std::string::npos) << expected << " in " << run.err;
  }
}

// Settings that no analysis can use end each file with their reason instead of never ending.
TEST_F(TonesentryTool, UnknownChannelModeInTheSettingsFailsEachFileAndSaysSo) {
  // Mode 7 matches no channel choice. The timeout ends the run if that choice were to make the
  // analysis loop for ever.
  const TToolRun run = RunShell(
      dir, std::string("timeout 60 '") + TONESENTRY_BIN + "' detect --settings-dir unknown-mode right.wav");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("tonesentry: right.wav: unknown channel mode 7"), std::string::npos) << run.err;
}

TEST_F(TonesentryTool, DelayOutOfRangeInTheSettingsIsWarnedAboutAndNotUsed) {
  const TToolRun run = RunShell(
      dir, std::string("timeout 60 '") + TONESENTRY_BIN + "' detect --settings-dir negative-delay keys.wav");
  // The out-of-range delay is dropped with a warning. The run still succeeds and finds every key.
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, AllKeys + "\n");
  EXPECT_NE(run.err.find("tonesentry: warning: DTMFDelay -1 in the settings is not between 0 and 60 s"),
            std::string::npos) << run.err;
}

TEST_F(TonesentryTool, JsonKeepsEveryResultWhenAFileNameIsNotUtf8) {
  // printf turns \377 into the single byte 0xFF, which is not valid UTF-8. The same command
  // substitution both names the copy here and passes it to detect below.
  ASSERT_EQ(RunShell(dir, "cp keys.wav \"$(printf 'bad\\377.wav')\"").status, 0);
  const TToolRun run = RunTool(dir, "detect --format json keys.wav \"$(printf 'bad\\377.wav')\"");
  EXPECT_EQ(run.status, 0) << run.err;
  const nlohmann::json doc = nlohmann::json::parse(run.out);
  ASSERT_EQ(doc["files"].size(), 2u);
  EXPECT_EQ(doc["files"][1]["file"], "bad\xEF\xBF\xBD.wav");  // the invalid byte as U+FFFD
  EXPECT_EQ(doc["files"][1]["keys"], AllKeys);
}

// A result that cannot be written is a failure, whatever prints it.
TEST_F(TonesentryTool, OutputThatCannotBeWrittenFailsTheCommand) {
  for (const std::string args : {"detect keys.wav", "detect --format json keys.wav",
                                 "detect --format csv keys.wav", "settings", "--help", "--version"}) {
    // Writes to /dev/full fail with "no space left". The braces make the redirection apply to the
    // tool itself, and all six commands must turn the failed write into status 1 and a message.
    const TToolRun run = RunShell(dir, std::string("{ '") + TONESENTRY_BIN + "' " + args + " >/dev/full; }");
    EXPECT_EQ(run.status, 1) << args;
    EXPECT_NE(run.err.find("tonesentry: cannot write the output"), std::string::npos) << args << ": " << run.err;
  }
}

// A full disk (here the file size limit) must leave no truncated WAV that looks whole, and the
// file it would have replaced as it was.
TEST_F(TonesentryTool, GenerateOntoAFullDiskLeavesTheOldFileAlone) {
  std::ofstream(dir / "full.wav") << "the previous file";
  // ulimit -f caps the size of the files the shell's children may write. Ignoring SIGXFSZ makes a
  // write past the cap fail with an error, so the tool reports it instead of being killed.
  const TToolRun run = RunShell(dir, std::string("{ ulimit -f 8; trap '' XFSZ; '") + TONESENTRY_BIN +
                                         "' generate 123456789 -o full.wav; }");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("tonesentry: full.wav: "), std::string::npos) << run.err;
  EXPECT_EQ(ReadText(dir / "full.wav"), "the previous file");
  // No name starting with ".full.wav" may be left behind in the folder after the failed generate.
  for (const auto& entry : fs::directory_iterator(dir))
    EXPECT_EQ(entry.path().filename().string().rfind(".full.wav", 0), std::string::npos) << entry.path();
}

TEST_F(TonesentryTool, GenerateTakesKeysAfterADoubleDash) {
  // The key argument comes after "--", behind the -o option.
  ASSERT_EQ(RunTool(dir, "generate -o dash.wav -- 5#").status, 0);
  EXPECT_EQ(RunTool(dir, "detect dash.wav").out, "5#\n");
}

TEST_F(TonesentryTool, SettingsFolderThatIsNotAFolderIsABadCommandLine) {
  // "nowhere" does not exist and keys.wav is a file. Both count as a bad command line with status
  // 2, and the folder is not created (checked below).
  for (const std::string args : {"detect --settings-dir nowhere keys.wav", "settings --settings-dir keys.wav"}) {
    const TToolRun run = RunTool(dir, args);
    EXPECT_EQ(run.status, 2) << args;
    EXPECT_NE(run.err.find("tonesentry: "), std::string::npos) << args;
    EXPECT_TRUE(run.out.empty()) << args;
  }
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
}

TEST_F(TonesentryTool, JsonNamesTheFilesThatFailed) {
  // The JSON document is still written to standard output when the only file fails, with an
  // "error" member in place of keys.
  const TToolRun run = RunTool(dir, "detect --format json missing.wav");
  EXPECT_EQ(run.status, 1);
  const nlohmann::json doc = nlohmann::json::parse(run.out);
  EXPECT_EQ(doc["files"][0]["file"], "missing.wav");
  EXPECT_TRUE(doc["files"][0].contains("error"));
}

TEST_F(TonesentryTool, StereoModeOnAMonoFileWarnsAndUsesItsChannel) {
  // diff asks for two channels while keys.wav has one, so detect warns and analyses its one
  // channel.
  const TToolRun run = RunTool(dir, "detect --channels diff keys.wav");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, AllKeys + "\n");
  EXPECT_NE(run.err.find("tonesentry: keys.wav: Warning: DTMF source is not stereo."), std::string::npos)
      << run.err;
}

TEST_F(TonesentryTool, LevelAboveTheTonesFindsNothing) {
  // −3 dB is above the tones' level of about −8.7 dB, so no key passes and the output is only the
  // newline.
  const TToolRun run = RunTool(dir, "detect --level -3 keys.wav");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "\n");
}

// The strict detector behind the same road and report: the generator's 100 ms tones, 60 ms apart,
// with the keys' real durations; the settings' channel mode still applies.
TEST_F(TonesentryTool, StrictDetectorFindsTheSameKeysWithTheirRealDurations) {
  // With the built-in channel choice, right.wav gives no keys with the strict detector either.
  // Asking for the right channel finds them all.
  const TToolRun keys = RunTool(dir, "detect --detector strict keys.wav right.wav");
  EXPECT_EQ(keys.status, 0) << keys.err;
  EXPECT_EQ(keys.out, "keys.wav: " + AllKeys + "\nright.wav: \n");
  const TToolRun right = RunTool(dir, "detect --detector=strict --channels right right.wav");
  EXPECT_EQ(right.out, AllKeys + "\n");

  const TToolRun json = RunTool(dir, "detect --detector strict --format json keys.wav");
  ASSERT_EQ(json.status, 0) << json.err;
  const auto events = nlohmann::json::parse(json.out)["files"][0]["events"];
  ASSERT_EQ(events.size(), 16u);
  // The strict detector reports the generator's 100 ms within 5 ms. The standard detector's test
  // above allows 110 ± 50 ms.
  for (const auto& event : events) EXPECT_NEAR(event["duration_ms"].get<double>(), 100, 5) << event;
}

// Standard input: WAV streamed as it comes, raw PCM, and other containers give what the file
// gives; standard input stands among files in order.
TEST_F(TonesentryTool, StandardInputGivesTheSameKeysAsTheFile) {
  const TToolRun file = RunTool(dir, "detect --format list keys.wav");
  ASSERT_EQ(file.status, 0) << file.err;
  // "-" reads the WAV from standard input. Its list output must match the file's line for line,
  // times included.
  const TToolRun wav = RunShell(dir, std::string("cat keys.wav | '") + TONESENTRY_BIN + "' detect --format list -");
  EXPECT_EQ(wav.status, 0) << wav.err;
  EXPECT_EQ(wav.out, file.out);
  // The tail of each pipeline; options and inputs are appended for each case.
  const std::string bin = std::string(" | '") + TONESENTRY_BIN + "' detect ";
  const struct {
    const char* producer;
    const char* options;
  } pipes[] = {
      {"ffmpeg -v error -i keys.wav -f s16le -ar 8000 -", "--raw 8000 -"},
      {"ffmpeg -v error -i keys.wav -f f32le -ac 2 -ar 48000 -", "--raw=48000:2:f32 --detector strict -"},
      {"ffmpeg -v error -i keys.wav -f wav -c:a pcm_s24le -", "-"},
      {"ffmpeg -v error -i keys.wav -f flac -", "-"},
      {"ffmpeg -v error -i keys.wav -f ogg -", "--detector strict -"},
  };
  for (const auto& pipe : pipes) {
    const TToolRun run = RunShell(dir, std::string(pipe.producer) + bin + pipe.options);
    EXPECT_EQ(run.status, 0) << pipe.producer << ": " << run.err;
    EXPECT_EQ(run.out, AllKeys + "\n") << pipe.producer;
  }
  // broken.wav fails, while standard input and keys.wav are printed in argument order with their
  // names, "-" standing for standard input.
  const TToolRun among = RunShell(dir, "cat keys.wav" + bin + "broken.wav - keys.wav");
  EXPECT_EQ(among.status, 1);
  EXPECT_EQ(among.out, "-: " + AllKeys + "\nkeys.wav: " + AllKeys + "\n");
  EXPECT_NE(among.err.find("tonesentry: broken.wav: "), std::string::npos) << among.err;
}

TEST_F(TonesentryTool, StandardInputThatIsNoAudioIsReported) {
  const struct {
    const char* producer;
    const char* message;
  } inputs[] = {{"true", "tonesentry: -: no audio on standard input"},
                {"echo 'plain text, no audio'", "tonesentry: -: "},
                {"head -c 30 keys.wav", "tonesentry: -: the WAV header ends early"}};
  for (const auto& input : inputs) {
    const TToolRun run = RunShell(dir, std::string(input.producer) + " | '" + TONESENTRY_BIN + "' detect -");
    EXPECT_EQ(run.status, 1) << input.producer;
    EXPECT_NE(run.err.find(input.message), std::string::npos) << input.producer << ": " << run.err;
  }
}

// Twenty files of four formats with a bad and a missing one among them, analysed two or five at a
// time: the same output and errors as one at a time, in argument order.
TEST_F(TonesentryTool, SeveralJobsPrintWhatOneJobPrintsInArgumentOrder) {
  std::string files;
  for (int i = 0; i < 5; ++i) {
    // Four keys starting every third key, so neighbours share one key. Worked example: i = 1 gives
    // substr(3, 4) = "A456" and i = 4 gives "*0#D".
    const std::string keys = AllKeys.substr(static_cast<size_t>(i) * 3, 4);
    const std::string base = "jobs" + std::to_string(i);
    ASSERT_EQ(RunTool(dir, "generate '" + keys + "' -o " + base + ".wav").status, 0);
    for (const std::string format : {"mp3", "ogg", "flac"})
      ASSERT_EQ(RunShell(dir, "ffmpeg -v error -y -i " + base + ".wav " + base + "." + format).status, 0);
    files += base + ".wav " + base + ".mp3 " + base + ".ogg " + base + ".flac ";
    // Twenty audio files in all, with the broken file after the second group and the missing one
    // after the fourth.
    if (i == 1) files += "broken.wav ";
    if (i == 3) files += "missing.wav ";
  }
  for (const std::string format : {"list", "json"}) {
    // The --jobs 1 run is the reference. Runs with 2 and 5 jobs must match its output and standard
    // error byte for byte.
    const TToolRun one = RunTool(dir, "detect --jobs 1 --format " + format + " " + files);
    EXPECT_EQ(one.status, 1);
    EXPECT_NE(one.err.find("tonesentry: broken.wav: "), std::string::npos) << one.err;
    EXPECT_NE(one.err.find("tonesentry: missing.wav: no such file"), std::string::npos) << one.err;
    for (const std::string jobs : {"2", "5"}) {
      const TToolRun several = RunTool(dir, "detect --jobs=" + jobs + " --format " + format + " " + files);
      EXPECT_EQ(several.status, 1) << jobs;
      EXPECT_EQ(several.out, one.out) << jobs << " " << format;
      EXPECT_EQ(several.err, one.err) << jobs << " " << format;
    }
  }
  // jobs2.wav arrives on standard input between two files. Its keys must come back under "-",
  // between the other two.
  const TToolRun keys = RunShell(dir, "cat jobs2.wav | '" + std::string(TONESENTRY_BIN) +
                                          "' detect --jobs 2 --detector strict jobs1.wav - jobs3.flac");
  EXPECT_EQ(keys.status, 0) << keys.err;
  EXPECT_EQ(keys.out, "jobs1.wav: A456\n-: 6B78\njobs3.flac: 89C*\n");
}

// A worker that dies in the middle of a file fails that file like any other: named on standard
// error, the error in the JSON, exit status 1, and the other files still reported. Standard input
// that never ends keeps its worker busy until the CPU-time limit makes the system kill it.
TEST_F(TonesentryTool, AFileWhoseWorkerIsKilledIsReportedAsFailed) {
  for (const std::string format : {"keys", "json"}) {
    SCOPED_TRACE(format);
    // The lavfi sine source never ends, so the worker on "-" never finishes. ulimit -t 1 limits
    // the CPU time of the exec'd tool and of the processes it starts, and ffmpeg's own messages go
    // to /dev/null.
    const TToolRun run = RunShell(dir, "ffmpeg -v error -f lavfi -i sine=f=1000 -ac 2 -f wav - 2>/dev/null | "
                                       "(ulimit -t 1; exec '" + std::string(TONESENTRY_BIN) +
                                       "' detect --jobs 2 --format " + format + " keys.wav -)");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("tonesentry: -: the analysis process was ended by signal"), std::string::npos) << run.err;
    if (format == "keys") {
      EXPECT_EQ(run.out, "keys.wav: " + AllKeys + "\n");
      continue;
    }
    const nlohmann::json files = nlohmann::json::parse(run.out)["files"];
    ASSERT_EQ(files.size(), 2u) << run.out;
    EXPECT_EQ(files[0]["file"], "keys.wav");
    EXPECT_FALSE(files[0].contains("error")) << run.out;
    EXPECT_EQ(files[1]["file"], "-");
    // value() with an empty default turns a missing "error" member into a failed find, not an
    // exception.
    EXPECT_NE(files[1].value("error", "").find("ended by signal"), std::string::npos) << run.out;
  }
}

// The receiver cases: strict meets them all; standard meets the rest and shows where it departs
// with what it really finds; a level no test tone reaches fails the required cases.
TEST_F(TonesentryTool, SelftestTablesEachCaseAndFailsOnlyOnRequiredCases) {
  // At its default level of −26.0 dB, the strict detector must pass all 23 cases.
  const TToolRun strict = RunTool(dir, "selftest --detector strict");
  EXPECT_EQ(strict.status, 0) << strict.out << strict.err;
  EXPECT_NE(strict.out.find("strict detector, level -26.0 dB"), std::string::npos) << strict.out;
  EXPECT_NE(strict.out.find("23 cases: 23 passed, 0 failed, 0 not required"), std::string::npos) << strict.out;

  const TToolRun standard = RunTool(dir, "selftest --level -30");
  EXPECT_EQ(standard.status, 0) << standard.out;
  EXPECT_NE(standard.out.find("standard detector, level -30.0 dB"), std::string::npos);
  EXPECT_EQ(standard.out.find("FAIL"), std::string::npos) << standard.out;
  const auto row = [&](const std::string& name) {
    const size_t at = standard.out.find("\n" + name);
    // Returns the whole line that starts with the case name, or "" when there is none. If the row
    // is the last line with no newline, find gives npos and substr takes the rest of the text.
    return at == std::string::npos ? "" : standard.out.substr(at + 1, standard.out.find('\n', at + 1) - at - 1);
  };
  EXPECT_NE(row("tones of 23 ms are no keys").find("not required"), std::string::npos) << standard.out;
  // On a case it is not required to meet, the standard detector's row shows what it really found,
  // here all sixteen keys.
  EXPECT_NE(row("twist +6 dB is no key").find("123A456B789C*0#D     not required"), std::string::npos)
      << standard.out;
  EXPECT_NE(row("tones of 40 ms").find("pass"), std::string::npos) << standard.out;
  EXPECT_NE(standard.out.find("Not required of the standard detector"), std::string::npos);

  // No test tone reaches 0 dB, so the required cases fail and the status is 1.
  const TToolRun unreachable = RunTool(dir, "selftest --detector strict --level 0");
  EXPECT_EQ(unreachable.status, 1);
  EXPECT_NE(unreachable.out.find("FAIL"), std::string::npos) << unreachable.out;
}

TEST_F(TonesentryTool, BadCommandLinesExitWithStatus2AndAUsageLine) {
  // Each line must be refused with status 2, with the usage text on standard error and nothing on
  // standard output. Among them are no arguments, standard input given twice, --raw with a file,
  // an unsupported raw format, zero jobs and generate without keys or -o.
  for (const std::string args : {"", "frobnicate", "detect", "detect --level loud keys.wav",
                                 "detect --level 5 keys.wav", "detect --channels middle keys.wav",
                                 "detect --format xml keys.wav", "detect --bogus keys.wav",
                                 "detect --detector loose keys.wav", "detect --detector",
                                 "selftest --detector", "selftest --level 3", "selftest keys.wav",
                                 "detect - -", "detect --raw 8000 keys.wav", "detect --raw 8000:2:s8 -",
                                 "detect --jobs 0 keys.wav", "detect --jobs many keys.wav",
                                 "generate 123", "generate -o out.wav", "generate '' -o out.wav",
                                 "--version now", "--help detect", "help me"}) {
    const TToolRun run = RunTool(dir, args);
    EXPECT_EQ(run.status, 2) << args;
    EXPECT_NE(run.err.find("usage: tonesentry detect"), std::string::npos) << args;
    EXPECT_TRUE(run.out.empty()) << args;
  }
}

TEST_F(TonesentryTool, DetectTakesItsDefaultsFromTheSettingsFolder) {
  // The built-in channel choice misses right.wav's keys. The right-channel folder finds them, and
  // the high threshold of loud-only hides all of keys.wav.
  EXPECT_EQ(RunTool(dir, "detect --settings-dir no-settings right.wav").out, "\n");
  EXPECT_EQ(RunTool(dir, "detect --settings-dir right-channel right.wav").out, AllKeys + "\n");
  EXPECT_EQ(RunTool(dir, "detect --settings-dir loud-only keys.wav").out, "\n");
  // An option on the command line still wins over the settings.
  EXPECT_EQ(RunTool(dir, "detect --settings-dir right-channel --channels left right.wav").out, "\n");
}

TEST_F(TonesentryTool, SettingsShowsWhereTheSettingsComeFromAndTheirValues) {
  const TToolRun run = RunTool(dir, "settings --settings-dir right-channel");
  EXPECT_EQ(run.status, 0) << run.err;
  // The settings are shown from files written with CRLF, and each shown line is checked ending in
  // "\n".
  EXPECT_NE(run.out.find("settings folder: right-channel/\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("player.ini: read from right-channel/player.ini\n"), std::string::npos);
  EXPECT_NE(run.out.find("system.ini: not found (built-in values in use)\n"), std::string::npos);
  EXPECT_NE(run.out.find("\nobject TPlayerIni\n"), std::string::npos);
  EXPECT_NE(run.out.find("  DTMFChannelMode = 1\n"), std::string::npos);
  EXPECT_NE(run.out.find("\nobject TSystemIni\n"), std::string::npos);
}

TEST_F(TonesentryTool, SettingsSaysThatPlayerIniDidNotParseAndThatBuiltInValuesAreInUse) {
  WritePlayerIni("damaged", "  DTMFChannelMode = ?\r\n");
  fs::create_directories(dir / "damaged-backup");
  std::ofstream(dir / "damaged-backup" / "player.ini");  // empty: the backup is put in its place
  fs::copy_file(dir / "damaged" / "player.ini", dir / "damaged-backup" / "player.ini.bak");
  struct Case {
    const char* folder;
    const char* line;
  };
  for (const Case& c : {Case{"damaged", "player.ini: did not parse: line 2: Invalid property value (built-in values in use)\n"},
                        Case{"damaged-backup", "player.ini: restored from player.ini.bak, did not parse: line 2: "
                                               "Invalid property value (built-in values in use)\n"}}) {
    const TToolRun run = RunTool(dir, std::string("settings --settings-dir ") + c.folder);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(c.line), std::string::npos) << run.out;
    // Both cases fall back to the built-in channel mode 0.
    EXPECT_NE(run.out.find("  DTMFChannelMode = 0\n"), std::string::npos) << run.out;
  }
}

// detect says which player.ini it could not use and that it works with the built-in values; the
// file is left as it was for the user to mend.
TEST_F(TonesentryTool, DetectWarnsThatAPlayerIniThatDidNotParseLeavesTheBuiltInValues) {
  WritePlayerIni("unparseable", "  DTMFChannelMode = 1\r\n  DTMFDelay = ?\r\n");
  const std::string before = ReadText(dir / "unparseable" / "player.ini");
  const TToolRun run = RunTool(dir, "detect --settings-dir unparseable right.wav");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "\n") << "the right channel of the damaged settings is not used";
  EXPECT_EQ(run.err, "tonesentry: warning: unparseable/player.ini did not parse (line 3: Invalid property value); "
                     "built-in values are used\n");
  EXPECT_EQ(ReadText(dir / "unparseable" / "player.ini"), before);
  EXPECT_EQ(RunTool(dir, "detect --settings-dir right-channel right.wav").err, "") << "no warning for a good one";
}

TEST_F(TonesentryTool, SettingsFilesThatAreAFifoOrADeviceAreReportedWithoutWaiting) {
  fs::create_directories(dir / "non-regular");
  // player.ini is a FIFO and system.ini a link to /dev/zero. Reading either must fail by type
  // instead of blocking or reading without end, and the timeout bounds the run if it does not.
  ASSERT_EQ(RunShell(dir, "mkfifo non-regular/player.ini && ln -s /dev/zero non-regular/system.ini").status, 0);
  const TToolRun run = RunShell(dir, std::string("timeout 60 '") + TONESENTRY_BIN + "' settings --settings-dir non-regular");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("player.ini: not read: Cannot open file \"non-regular/player.ini\". Not a regular file (a FIFO) "
                         "(built-in values in use)\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("system.ini: not read: Cannot open file \"non-regular/system.ini\". Not a regular file (a device) "
                         "(built-in values in use)\n"), std::string::npos) << run.out;
  const TToolRun detect = RunShell(dir, std::string("timeout 60 '") + TONESENTRY_BIN + "' detect --settings-dir non-regular /dev/null");
  EXPECT_EQ(detect.status, 1) << detect.err;  // the settings never stop detect; /dev/null is refused on its own
  EXPECT_NE(detect.err.find("tonesentry: warning: non-regular/player.ini was not read (Cannot open file "
                            "\"non-regular/player.ini\". Not a regular file (a FIFO)); built-in values are used\n"),
            std::string::npos)
      << detect.err;
}
// An empty player.ini next to a backup of the right-channel settings: detect restores it, finds
// the keys of right.wav, and the file then holds the backup's content.
TEST_F(TonesentryTool, AnEmptyPlayerIniIsRestoredFromItsBackup) {
  fs::create_directories(dir / "restored");
  std::ofstream(dir / "restored" / "player.ini");
  fs::copy_file(dir / "right-channel" / "player.ini", dir / "restored" / "player.ini.bak");
  EXPECT_EQ(RunTool(dir, "detect --settings-dir restored right.wav").out, AllKeys + "\n");
  EXPECT_NE(ReadText(dir / "restored" / "player.ini").find("DTMFChannelMode = 1"), std::string::npos);
}

TEST_F(TonesentryTool, HelpAndVersionPrintAndSucceed) {
  // Help goes to standard output with status 0, unlike the usage text of a bad command line, which
  // goes to standard error with status 2.
  const TToolRun help = RunTool(dir, "--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: tonesentry detect"), std::string::npos);
  const TToolRun version = RunTool(dir, "--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("tonesentry ", 0), 0u);
}

TEST_F(TonesentryTool, GenerateReportsAnUnwritableOutput) {
  // The folder does not exist, so the write fails with status 1 and a message that starts with the
  // output path.
  const TToolRun run = RunTool(dir, "generate 1 -o no/such/folder/out.wav");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("tonesentry: no/such/folder/out.wav: "), std::string::npos) << run.err;
}

}  // namespace

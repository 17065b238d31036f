/*
 * Tests ChooseVoiceOverFile, which picks one file from what it is given using the caller's
 * std::mt19937. Given a folder, it draws one of the folder's audio files and nothing else. Given a
 * path that is not a folder, it returns that path unchanged, even if the path does not exist.
 * Given a folder with no audio, or an empty path, it returns an empty string.
 */
#include "playback/engines/VoiceOverFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <vector>

#include "AudioFixtures.h"

using audiofixtures::TempDir;
using audiofixtures::WriteBytes;

namespace {

TEST(VoiceOverFile, DrawsEveryAudioFileOfAFolderAndNothingElse) {
  TempDir dir;
  for (const char* name : {"a.mp3", "b.flac", "c.wav", "notes.txt", "list.m3u8"}) WriteBytes(dir / name, "x");
  const std::string folder = dir.path().string();
  const std::set<std::string> audio = {folder + "/a.mp3", folder + "/b.flac", folder + "/c.wav"};

  // A fixed seed makes the 100 draws repeatable. Over three audio files they are expected to reach
  // each one at least once, and a second generator with the same seed must repeat the sequence
  // exactly.
  std::mt19937 random(7);
  std::set<std::string> drawn;
  std::vector<std::string> sequence;
  for (int i = 0; i < 100; ++i) sequence.push_back(ChooseVoiceOverFile(folder, random));
  for (const std::string& file : sequence) {
    EXPECT_TRUE(audio.count(file)) << file;
    drawn.insert(file);
  }
  EXPECT_EQ(drawn, audio);

  std::mt19937 again(7);
  for (const std::string& file : sequence) ASSERT_EQ(ChooseVoiceOverFile(folder, again), file) << "same seed";
}

TEST(VoiceOverFile, TakesAFileAsItIsAndGivesNothingForAFolderWithoutAudio) {
  TempDir dir;
  WriteBytes(dir / "id.mp3", "x");
  std::filesystem::create_directory(dir / "empty");
  WriteBytes(dir / "empty" / "readme.txt", "x");
  std::mt19937 random(1);
  EXPECT_EQ(ChooseVoiceOverFile((dir / "id.mp3").string(), random), (dir / "id.mp3").string());
  // A missing file is not looked up or rejected; it comes back as it was given.
  EXPECT_EQ(ChooseVoiceOverFile((dir / "missing.mp3").string(), random), (dir / "missing.mp3").string());
  EXPECT_EQ(ChooseVoiceOverFile((dir / "empty").string(), random), "");
  EXPECT_EQ(ChooseVoiceOverFile("", random), "");
}

}  // namespace

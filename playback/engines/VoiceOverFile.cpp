/*
 * Picks the file a voice-over plays: a path that is not a folder passes through unchanged, and for
 * a folder one of its audio files is drawn uniformly.
 */
#include "playback/engines/VoiceOverFile.h"

#include <filesystem>
#include <system_error>

#include "playback/medialib/FolderReader.h"

std::string ChooseVoiceOverFile(const std::string& path, std::mt19937& random) {
  std::error_code error;
  // The error_code overload does not throw, and a failed check counts as not a folder.
  if (path.empty() || !std::filesystem::is_directory(path, error)) return path;
  const std::vector<std::string> files = ListAudioFilesInFolder(path);
  if (files.empty()) return {};
  std::uniform_int_distribution<size_t> pick(0, files.size() - 1);
  return files[pick(random)];
}

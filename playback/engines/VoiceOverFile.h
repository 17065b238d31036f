#pragma once
// Which file a voice-over plays.
#include <random>
#include <string>

// When `path` is a folder: one of its audio files (ListAudioFilesInFolder), each as likely, drawn
// with `random`; empty when it has none. Otherwise `path` itself (also when it does not exist:
// opening it is where that fails). Reads the folder; any thread.
std::string ChooseVoiceOverFile(const std::string& path, std::mt19937& random);

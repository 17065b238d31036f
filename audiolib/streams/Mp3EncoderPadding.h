// The encoder delay and padding an MP3 file states in the tag of its first frame.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace audiolib {

// Frames of the stream's rate. The file's audio is `totalFrames` minus both paddings.
struct Mp3EncoderPadding {
  int64_t totalFrames = 0;     // every frame the file's MPEG frames decode to
  int64_t leadingFrames = 0;   // encoder delay
  int64_t trailingFrames = 0;  // padding after the audio
};

// Reads the Xing/Info tag (with a frame count) and the encoder extension after it, as LAME and
// FFmpeg write them, from the first MPEG layer III frame of the file at `path` (after an ID3v2
// tag). Nothing when the file has no such tag or cannot be read; the caller's thread, reads a few
// kilobytes.
std::optional<Mp3EncoderPadding> ReadMp3EncoderPadding(const std::string& path);

}  // namespace audiolib

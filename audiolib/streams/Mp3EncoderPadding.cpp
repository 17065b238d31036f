#include "audiolib/streams/Mp3EncoderPadding.h"

#include <cstring>
#include <fstream>
#include <vector>

namespace audiolib {

namespace {

uint32_t BigEndian(const uint8_t* bytes, int count) {
  uint32_t value = 0;
  for (int i = 0; i < count; ++i) value = (value << 8) | bytes[i];
  return value;
}

// Bytes of the ID3v2 tag at the start of `head` (0 when there is none).
uint64_t Id3v2Bytes(const uint8_t* head) {
  if (std::memcmp(head, "ID3", 3) != 0) return 0;
  const uint64_t size = (uint64_t{head[6]} & 0x7f) << 21 | (uint64_t{head[7]} & 0x7f) << 14 |
                        (uint64_t{head[8]} & 0x7f) << 7 | (uint64_t{head[9]} & 0x7f);
  const bool footer = (head[5] & 0x10) != 0;
  return 10 + size + (footer ? 10 : 0);
}

std::vector<uint8_t> ReadAt(std::ifstream& in, uint64_t offset, size_t bytes) {
  std::vector<uint8_t> data(bytes);
  in.clear();
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(bytes));
  data.resize(in ? bytes : static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  return data;
}

}  // namespace

std::optional<Mp3EncoderPadding> ReadMp3EncoderPadding(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  const std::vector<uint8_t> head = ReadAt(in, 0, 10);
  if (head.size() < 10) return std::nullopt;
  // The tag frame is the first frame: the bytes read hold it, the header included.
  const std::vector<uint8_t> frame = ReadAt(in, Id3v2Bytes(head.data()), 512);
  if (frame.size() < 4 || frame[0] != 0xff || (frame[1] & 0xe0) != 0xe0) return std::nullopt;
  const int version = (frame[1] >> 3) & 3;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
  const int layer = (frame[1] >> 1) & 3;    // 1: layer III
  if (version == 1 || layer != 1) return std::nullopt;
  const bool mpeg1 = version == 3;
  const bool mono = (frame[3] >> 6) == 3;
  const size_t sideInfoBytes = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
  size_t at = 4 + sideInfoBytes;
  if (frame.size() < at + 8) return std::nullopt;
  if (std::memcmp(&frame[at], "Xing", 4) != 0 && std::memcmp(&frame[at], "Info", 4) != 0) {
    return std::nullopt;
  }
  const uint32_t fields = BigEndian(&frame[at + 4], 4);
  at += 8;
  if (!(fields & 1)) return std::nullopt;  // no frame count: the total is not stated
  const uint32_t frames = BigEndian(&frame[at], 4);
  at += 4;
  if (fields & 2) at += 4;    // byte count
  if (fields & 4) at += 100;  // table of contents
  if (fields & 8) at += 4;    // quality
  // Encoder name (9), revision (1), low-pass (1), peak (4), two gains (2 + 2), flags (1),
  // bit rate (1), then 12 bits of delay and 12 of padding.
  if (frame.size() < at + 24) return std::nullopt;
  // FFmpeg drops the delay and padding only for these encoders' tags; a length for the others would
  // not match what it decodes.
  const bool known = std::memcmp(&frame[at], "LAME", 4) == 0 ||
                     std::memcmp(&frame[at], "Lavf", 4) == 0 ||
                     std::memcmp(&frame[at], "Lavc", 4) == 0;
  if (!known) return std::nullopt;
  const uint32_t padding = BigEndian(&frame[at + 21], 3);
  Mp3EncoderPadding result;
  result.totalFrames = int64_t{frames} * (mpeg1 ? 1152 : 576);
  result.leadingFrames = padding >> 12;
  result.trailingFrames = padding & 0xfff;
  return result;
}

}  // namespace audiolib

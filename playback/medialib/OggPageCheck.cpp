/*
 * Validates the Ogg pages of a file held in memory before anything rewrites it. OggPagesProblem
 * walks page by page from the first "OggS", reading each fixed header and segment table to get the
 * page's length. It recomputes each page's checksum with PageChecksum over the table built at
 * compile time and compares it with the stored value. The first failure is reported, with its byte
 * offset, through Damaged.
 */
#include "playback/medialib/OggPageCheck.h"

#include <array>
#include <cstdint>
#include <string>

namespace {

constexpr size_t kHeaderBytes = 27;  // up to and with the segment count
constexpr size_t kVersionAt = 4;
constexpr size_t kChecksumAt = 22;
constexpr size_t kSegmentCountAt = 26;

// The Ogg page checksum: CRC-32 with polynomial 0x04C11DB7, not reflected, starting at 0.
constexpr std::array<uint32_t, 256> ChecksumTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t value = i << 24;
    for (int bit = 0; bit < 8; ++bit) value = (value & 0x80000000u) ? (value << 1) ^ 0x04C11DB7u : value << 1;
    table[i] = value;
  }
  return table;
}

constexpr std::array<uint32_t, 256> kChecksumTable = ChecksumTable();

uint8_t Byte(std::string_view bytes, size_t at) { return static_cast<uint8_t>(bytes[at]); }

// The checksum of a page, its own checksum field counted as zeros.
uint32_t PageChecksum(std::string_view page) {
  uint32_t crc = 0;
  for (size_t i = 0; i < page.size(); ++i) {
    const uint8_t value = i >= kChecksumAt && i < kChecksumAt + 4 ? 0 : Byte(page, i);
    crc = (crc << 8) ^ kChecksumTable[((crc >> 24) ^ value) & 0xFF];
  }
  return crc;
}

uint32_t StoredChecksum(std::string_view page) {
  // The stored checksum is little-endian: the byte at kChecksumAt is its lowest byte.
  return uint32_t{Byte(page, kChecksumAt)} | uint32_t{Byte(page, kChecksumAt + 1)} << 8 |
         uint32_t{Byte(page, kChecksumAt + 2)} << 16 | uint32_t{Byte(page, kChecksumAt + 3)} << 24;
}

std::string Damaged(size_t at, const char* what) {
  return "damaged Ogg page at byte " + std::to_string(at) + ": " + what;
}

}  // namespace

std::string OggPagesProblem(std::string_view bytes) {
  size_t at = bytes.find("OggS");
  if (at == std::string_view::npos) return "no Ogg page";
  while (at < bytes.size()) {
    const std::string_view rest = bytes.substr(at);
    if (rest.size() < kHeaderBytes) return Damaged(at, "it reaches past the end of the file");
    if (!rest.starts_with("OggS")) return Damaged(at, "no page starts there");
    if (Byte(rest, kVersionAt) != 0) return Damaged(at, "unknown version");
    const size_t segments = Byte(rest, kSegmentCountAt);
    if (rest.size() < kHeaderBytes + segments) return Damaged(at, "it reaches past the end of the file");
    size_t bodyBytes = 0;
    // Each lacing value adds up to 255 body bytes: two segments of 255 and 10 give a body of 265
    // and a page of 27 + 2 + 265 = 294 bytes.
    for (size_t i = 0; i < segments; ++i) bodyBytes += Byte(rest, kHeaderBytes + i);
    const size_t pageBytes = kHeaderBytes + segments + bodyBytes;
    if (rest.size() < pageBytes) return Damaged(at, "it reaches past the end of the file");
    const std::string_view page = rest.substr(0, pageBytes);
    if (PageChecksum(page) != StoredChecksum(page)) return Damaged(at, "its checksum does not match");
    // The next page must start right after this one; a gap or trailing bytes end the walk with "no
    // page starts there", or with "it reaches past the end of the file" when fewer than 27 bytes
    // remain.
    at += pageBytes;
  }
  return {};
}

/*
 * Builds a DeviceInventory from a text list of virtual devices, given inline or as a file path.
 * Entries are split at ';' or newline, and blank ones and those starting with '#' are skipped.
 * Each is <layer>|<name>|<id> with optional comma-separated options, e.g.
 * 'output|Speakers|spk1|default,rate=48000'. A malformed entry throws std::invalid_argument naming
 * it, which Enumerate reports and turns into an empty inventory.
 */
#include "audiolib/devices/VirtualDeviceBackend.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace audiolib {

namespace {

// A device list is a few lines; anything near this is a mistake.
constexpr size_t kMaxListFileBytes = 1 << 20;

// All-blank text gives empty; ' a b\r' gives 'a b'.
std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// Splits at any one separator character and trims each part; empty parts stay, so 'a||b' gives
// 'a', '', 'b' and empty text gives one empty part.
std::vector<std::string_view> SplitAt(std::string_view text, std::string_view separators) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find_first_of(separators, start);
    parts.push_back(Trimmed(text.substr(start, end - start)));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

[[noreturn]] void Reject(std::string_view entry, const std::string& problem) {
  // The message names the whole entry.
  throw std::invalid_argument("entry '" + std::string(entry) + "': " + problem);
}

// Only plain decimal digits for 1 up to the DWORD maximum: '', '0', '+5', '12x' and overflowing
// values are rejected.
DWORD NumberOption(std::string_view entry, std::string_view option, std::string_view digits) {
  DWORD value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size() || value == 0) {
    Reject(entry, "'" + std::string(option) + "' needs a positive whole number");
  }
  return value;
}

// An empty option, as from a trailing comma, is ignored.
void ApplyOption(std::string_view entry, std::string_view option, DeviceDescription& device) {
  if (option == "default") {
    device.isDefault = true;
  } else if (option == "disabled") {
    device.isEnabled = false;
  } else if (option == "loopback") {
    device.isLoopback = true;
  } else if (option == "fixed-rate") {
    device.onlyMixRate = true;
  } else if (option.starts_with("rate=")) {
    device.mixRate = NumberOption(entry, option, option.substr(5));
  } else if (option.starts_with("channels=")) {
    device.mixChannels = NumberOption(entry, option, option.substr(9));
  } else if (!option.empty()) {
    Reject(entry, "unknown option '" + std::string(option) + "'");
  }
}

// The list of the inventory that a layer name stands for, and whether its devices are inputs.
std::vector<DeviceDescription>& LayerList(std::string_view entry, std::string_view layer,
                                          DeviceInventory& inventory, bool& isInput) {
  // ASIO devices are never inputs. Reject throws, so no path falls off the end.
  isInput = layer == "input" || layer == "wasapi-input";
  if (layer == "output" || layer == "input") return inventory.regular;
  if (layer == "wasapi-output" || layer == "wasapi-input") return inventory.wasapi;
  if (layer == "asio") return inventory.asio;
  Reject(entry, "unknown layer '" + std::string(layer) + "'");
}

void AddEntry(std::string_view entry, DeviceInventory& inventory) {
  const std::vector<std::string_view> fields = SplitAt(entry, "|");
  // Exactly three or four fields, so a name or id can't contain '|'.
  if (fields.size() < 3 || fields.size() > 4) Reject(entry, "expected <layer>|<name>|<id>[|<options>]");
  DeviceDescription device;
  // The layer is checked before the name and id are taken.
  std::vector<DeviceDescription>& list = LayerList(entry, fields[0], inventory, device.isInput);
  device.name = fields[1];
  device.id = fields[2];
  if (fields.size() == 4) {
    for (const std::string_view option : SplitAt(fields[3], ",")) ApplyOption(entry, option, device);
  }
  list.push_back(std::move(device));
}

// Only a regular file of modest size: a pipe would block the read until a writer came, and a
// device such as /dev/zero never ends. Opened without blocking so a pipe cannot hold the open either.
std::string ReadListFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw std::invalid_argument("cannot read the device list file '" + path + "'");
  // Closes the descriptor on every exit below, throws included.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat status {};
  // Checked on the opened descriptor, so the file read is the one checked.
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    throw std::invalid_argument("the device list file '" + path + "' is not a regular file");
  }
  if (status.st_size > static_cast<off_t>(kMaxListFileBytes)) {
    throw std::invalid_argument("the device list file '" + path + "' is larger than " +
                                std::to_string(kMaxListFileBytes) + " bytes");
  }
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::invalid_argument("cannot read the device list file '" + path + "'");
    }
    text.append(buffer, static_cast<size_t>(got));
    // The file may grow after the size check.
    if (text.size() > kMaxListFileBytes) {
      throw std::invalid_argument("the device list file '" + path + "' is larger than " +
                                  std::to_string(kMaxListFileBytes) + " bytes");
    }
  }
  return text;
}

}  // namespace

// The first bad entry throws, ending the parse.
DeviceInventory ParseVirtualDevices(std::string_view list) {
  DeviceInventory inventory;
  for (const std::string_view entry : SplitAt(list, ";\n")) {
    if (entry.empty() || entry.starts_with('#')) continue;
    AddEntry(entry, inventory);
  }
  return inventory;
}

DeviceInventory VirtualDeviceBackend::Enumerate() {
  try {
    // A setting with '|' or only blanks is the list itself, else a path; a blank one gives no
    // devices without touching the file system.
    const bool isInline = setting_.find('|') != std::string::npos || Trimmed(setting_).empty();
    return ParseVirtualDevices(isInline ? setting_ : ReadListFile(setting_));
  } catch (const std::invalid_argument& error) {
    std::fprintf(stderr, "TONESENTRY_VIRTUAL_DEVICES: %s; no virtual devices.\n", error.what());
    return {};
  }
}

}  // namespace audiolib

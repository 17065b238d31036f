/*
 * Lists the audio devices of four layers (regular outputs, regular inputs, WASAPI-style endpoints
 * and ASIO-style drivers) and prints them as indented text or as one JSON object. ListDevices runs
 * each layer's info call through Walk, which turns every record into a TListedDevice. Each layer
 * then becomes a TDeviceList that carries its JSON key, its text heading and whether flags apply
 * to it. RunDevices builds the lists once, hands them to PrintText or PrintJson, and returns 0.
 */
#include "cli/DevicesCommand.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

#include "audiolib/audiolib.h"

namespace {

// One listed device, whatever its layer.
struct TListedDevice {
  // The device's position in its layer's numbering. Walk sets it after describe, so the describers
  // leave it at 0.
  DWORD number = 0;
  std::string name;
  std::string id;
  DWORD flags = 0;
  bool hasFormat = false;  // WASAPI-style endpoints tell their rate and channels
  // Rate and channels are filled only when hasFormat is true, and both printers skip them
  // otherwise.
  DWORD rate = 0;
  DWORD channels = 0;
};

struct TDeviceList {
  const char* key;    // JSON member
  const char* title;  // text heading
  bool hasFlags;      // ASIO-style drivers have none
  std::vector<TListedDevice> devices;
};

// Walks a list by number until the call fails.
template <class Info>
std::vector<TListedDevice> Walk(BOOL (*get)(DWORD, Info*), const std::function<TListedDevice(const Info&)>& describe) {
  // Numbers start at 0 and stop at the first number that get rejects, so a gap in the numbering
  // ends the list there. A failure at 0 gives an empty list, printed as "(none)" or as [].
  std::vector<TListedDevice> devices;
  Info info{};
  for (DWORD number = 0; get(number, &info); ++number) {
    TListedDevice device = describe(info);
    device.number = number;
    devices.push_back(std::move(device));
  }
  return devices;
}

// Regular output and input records share this shape: the driver becomes the id, and there is no
// format.
TListedDevice Regular(const BASS_DEVICEINFO& info) {
  return {0, info.name, info.driver, info.flags, false, 0, 0};
}

std::vector<TDeviceList> ListDevices() {
  std::vector<TDeviceList> lists;
  lists.push_back({"outputs", "Output devices", true, Walk<BASS_DEVICEINFO>(BASS_GetDeviceInfo, Regular)});
  lists.push_back({"inputs", "Input devices", true, Walk<BASS_DEVICEINFO>(BASS_RecordGetDeviceInfo, Regular)});
  lists.push_back({"wasapi", "WASAPI-style endpoints (ALSA)", true,
                   Walk<BASS_WASAPI_DEVICEINFO>(BASS_WASAPI_GetDeviceInfo, [](const BASS_WASAPI_DEVICEINFO& info) {
                     return TListedDevice{0, info.name, info.id, info.flags, true, info.mixfreq, info.mixchans};
                   })});
  lists.push_back({"asio", "ASIO-style drivers (JACK)", false,
                   Walk<BASS_ASIO_DEVICEINFO>(BASS_ASIO_GetDeviceInfo, [](const BASS_ASIO_DEVICEINFO& info) {
                     // ASIO-style records carry no flags, which matches hasFlags being false, so
                     // FlagWords is never asked about them.
                     return TListedDevice{0, info.name, info.driver, 0, false, 0, 0};
                   })});
  return lists;
}

// Example: with DEFAULT and ENABLED set the result is "default, enabled". With no bit set it is
// "disabled" alone, so the text is never empty.
std::string FlagWords(DWORD flags) {
  std::vector<std::string> words;
  if (flags & BASS_DEVICE_INPUT) words.emplace_back("input");
  if (flags & BASS_DEVICE_DEFAULT) words.emplace_back("default");
  words.emplace_back(flags & BASS_DEVICE_ENABLED ? "enabled" : "disabled");
  if (flags & BASS_DEVICE_LOOPBACK) words.emplace_back("loopback");
  if (flags & BASS_DEVICE_INIT) words.emplace_back("initialised");
  std::string text;
  // A separator goes before every word except the first.
  for (const std::string& word : words) text += (text.empty() ? "" : ", ") + word;
  return text;
}

void PrintText(const std::vector<TDeviceList>& lists, std::ostream& out) {
  for (const TDeviceList& list : lists) {
    out << list.title << ":\n";
    if (list.devices.empty()) out << "  (none)\n";
    for (const TListedDevice& device : list.devices) {
      out << "  " << device.number << ": " << device.name;
      // The id is shown only when it is not empty and differs from the name.
      if (!device.id.empty() && device.id != device.name) out << " (" << device.id << ")";
      if (device.hasFormat) out << ", " << device.rate << " Hz, " << device.channels << " ch";
      if (list.hasFlags) out << " [" << FlagWords(device.flags) << "]";
      out << '\n';
    }
  }
}

void PrintJson(const std::vector<TDeviceList>& lists, std::ostream& out) {
  // ordered_json keeps insertion order, so the members come out as outputs, inputs, wasapi, asio.
  nlohmann::ordered_json root = nlohmann::ordered_json::object();
  for (const TDeviceList& list : lists) {
    nlohmann::ordered_json entries = nlohmann::ordered_json::array();
    for (const TListedDevice& device : list.devices) {
      nlohmann::ordered_json entry;
      entry["number"] = device.number;
      entry["name"] = device.name;
      entry["id"] = device.id;
      if (list.hasFlags) {
        entry["default"] = (device.flags & BASS_DEVICE_DEFAULT) != 0;
        entry["enabled"] = (device.flags & BASS_DEVICE_ENABLED) != 0;
        entry["input"] = (device.flags & BASS_DEVICE_INPUT) != 0;
        entry["loopback"] = (device.flags & BASS_DEVICE_LOOPBACK) != 0;
        entry["initialised"] = (device.flags & BASS_DEVICE_INIT) != 0;
      }
      if (device.hasFormat) {
        entry["rate"] = device.rate;
        entry["channels"] = device.channels;
      }
      entries.push_back(std::move(entry));
    }
    // An empty layer still gets its key, holding an empty array.
    root[list.key] = std::move(entries);
  }
  // Device names come from drivers and ALSA configuration as bytes, not always UTF-8: invalid
  // sequences become U+FFFD rather than failing the whole list.
  out << root.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
}

}  // namespace

int RunDevices(TDevicesFormat format, std::ostream& out) {
  const std::vector<TDeviceList> lists = ListDevices();
  if (format == TDevicesFormat::Json) {
    PrintJson(lists, out);
  } else {
    PrintText(lists, out);
  }
  return 0;
}

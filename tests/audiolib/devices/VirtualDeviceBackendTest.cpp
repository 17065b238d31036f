/*
 * Checks how a text device list becomes a DeviceInventory with three layers: regular, wasapi and
 * asio. Entries have the form layer|name|id, optionally followed by |options, and are separated by
 * semicolons or newlines. ParseVirtualDevices parses such text directly and throws
 * std::invalid_argument on a bad entry. A VirtualDeviceBackend is given a setting that is either
 * the list itself or a path to a file holding one. Its Enumerate returns the parsed inventory, or
 * an empty one with the reason written to stderr.
 */
#include "audiolib/devices/VirtualDeviceBackend.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "AudioFixtures.h"

using audiolib::DeviceDescription;
using audiolib::DeviceInventory;
using audiolib::ParseVirtualDevices;
using audiolib::VirtualDeviceBackend;

namespace {

// Leaves every other field at its default, so the equality checks also prove that an entry with no
// options gets no option set.
DeviceDescription Device(std::string name, std::string id, bool isInput) {
  DeviceDescription device;
  device.name = std::move(name);
  device.id = std::move(id);
  device.isInput = isInput;
  return device;
}

// output and input go to regular, the two wasapi kinds go to wasapi, and asio entries come out
// with isInput false. Within a layer, the order follows the list across lines, so Phones on the
// third line still lands after Desk mic.
TEST(VirtualDeviceBackend, PutsEachEntryIntoItsLayerInListOrder) {
  const DeviceInventory inventory = ParseVirtualDevices(
      "output|Speakers|spk-1;input|Desk mic|mic-1\n"
      "wasapi-input|Line in|{in}; wasapi-output|Monitors|{out}\n"
      "asio|Card A|card-a;asio|Card B|card-b;output|Phones|ph");

  EXPECT_EQ(inventory.regular, (std::vector{Device("Speakers", "spk-1", false),
                                            Device("Desk mic", "mic-1", true),
                                            Device("Phones", "ph", false)}));
  EXPECT_EQ(inventory.wasapi,
            (std::vector{Device("Line in", "{in}", true), Device("Monitors", "{out}", false)}));
  EXPECT_EQ(inventory.asio,
            (std::vector{Device("Card A", "card-a", false), Device("Card B", "card-b", false)}));
}

// Blanks around each field and option are trimmed. The "# a comment" entry and the empty entry
// between semicolons are skipped, and an empty trailing options field on Plain is accepted.
TEST(VirtualDeviceBackend, AppliesOptionsAndTrimsBlanks) {
  const DeviceInventory inventory = ParseVirtualDevices(
      "  wasapi-output | Living room | lr-7 | default, loopback , disabled,rate=44100,channels=6 ;"
      "# a comment; ;output|Plain|p|");

  ASSERT_EQ(inventory.wasapi.size(), 1u);
  DeviceDescription expected = Device("Living room", "lr-7", false);
  expected.isDefault = true;
  expected.isLoopback = true;
  expected.isEnabled = false;
  expected.mixRate = 44100;
  expected.mixChannels = 6;
  EXPECT_EQ(inventory.wasapi[0], expected);
  EXPECT_EQ(inventory.regular, (std::vector{Device("Plain", "p", false)}));
}

// Both too few fields (two) and too many (five) give the same message. A number with a trailing
// letter and channels=0 are both refused, so only whole numbers above zero pass.
TEST(VirtualDeviceBackend, RejectsEntriesItCannotUnderstandNamingTheProblem) {
  const struct {
    const char* list;
    const char* says;
  } cases[] = {
      {"speaker|A|a", "unknown layer 'speaker'"},
      {"output|A", "expected <layer>|<name>|<id>"},
      {"output|A|a|default|extra", "expected <layer>|<name>|<id>"},
      {"output|A|a|dflt", "unknown option 'dflt'"},
      {"output|A|a|rate=fast", "'rate=fast' needs a positive whole number"},
      {"output|A|a|channels=0", "'channels=0' needs a positive whole number"},
      {"output|A|a|rate=48000x", "'rate=48000x' needs a positive whole number"},
  };
  for (const auto& c : cases) {
    try {
      ParseVirtualDevices(c.list);
      // Reached only if parsing did not throw.
      ADD_FAILURE() << c.list << " was accepted";
    } catch (const std::invalid_argument& error) {
      EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos)
          << c.list << " gave: " << error.what();
    }
  }
}

// The setting names an existing file, whose comment line is skipped like any other entry.
TEST(VirtualDeviceBackend, ReadsTheListFromAFileWhenTheSettingIsAPath) {
  audiofixtures::TempDir folder;
  const std::string path = (folder / "devices.txt").string();
  std::ofstream(path) << "# test rig\noutput|Speakers|spk|default\ninput|Mic|mic\n";

  const DeviceInventory inventory = VirtualDeviceBackend(path).Enumerate();

  ASSERT_EQ(inventory.regular.size(), 2u);
  EXPECT_EQ(inventory.regular[0].name, "Speakers");
  EXPECT_EQ(inventory.regular[1].id, "mic");
}

// Each setting here must produce an empty inventory rather than an exception, with the reason
// readable from stderr.
TEST(VirtualDeviceBackend, AnUnreadableFileOrABadListGivesNoDevicesAndSaysWhy) {
  audiofixtures::TempDir folder;
  // A pipe would block the read until a writer came; a device file like /dev/zero never ends.
  ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);
  std::filesystem::create_directory(folder / "folder");
  // 2 << 20 is 2,097,152 bytes, which the backend must report as too large.
  std::ofstream(folder / "huge.txt") << std::string(2 << 20, '#');
  const struct {
    std::string setting;
    const char* says;
  } cases[] = {
      {(folder / "missing.txt").string(), "cannot read the device list file"},
      {"output|A|a|bogus", "unknown option 'bogus'"},
      {(folder / "pipe").string(), "is not a regular file"},
      {"/dev/zero", "is not a regular file"},
      {(folder / "folder").string(), "is not a regular file"},
      {(folder / "huge.txt").string(), "is larger than"},
  };
  for (const auto& c : cases) {
    // Captured afresh for every case, so each message is checked against its own setting only.
    testing::internal::CaptureStderr();
    const DeviceInventory inventory = VirtualDeviceBackend(c.setting).Enumerate();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(inventory, DeviceInventory{}) << c.setting;
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
  }
}

// Both an empty setting and one made only of blanks yield an empty inventory.
TEST(VirtualDeviceBackend, AnEmptySettingGivesNoDevices) {
  EXPECT_EQ(VirtualDeviceBackend("").Enumerate(), DeviceInventory{});
  EXPECT_EQ(VirtualDeviceBackend(" ").Enumerate(), DeviceInventory{});
}

}  // namespace

/*
 * Holds the module state that the host sets and the DSP managers read. It finds Winamp-style DSP
 * plug-ins in PluginFolder through the Winamp-DSP add-on and loads the VST add-on's functions on
 * demand. ScanWinampPlugins fills PluginList once each time the plug-ins are switched on.
 * LoadVSTAddOn keeps an add-on only when all its functions are found, and UnloadVSTAddOn closes
 * it.
 */
#include "audio/dsp/qv_plugins.h"

#include <algorithm>
#include <filesystem>

#include "settings/system/BaseType.h"

TSystemIniBase* PluginSettings = nullptr;
std::string PluginFolder;
void* PluginHostWnd = nullptr;
std::vector<TPluginItem> PluginList;

namespace {

// Set before BASS_WADSP_Init, so a scan runs once even when the add-on is missing; it is cleared
// when the plug-ins are switched off, so switching them on again rescans.
bool winampInitialised = false;
std::unique_ptr<TVSTAddOn> vstAddOn;

bool IsWinampDspFileName(const std::string& name) {
  // The case-sensitive prefix and suffix take 8 bytes, so at least one byte must lie between them:
  // "dsp_eq.dll" passes, while "dsp_.dll" and "DSP_eq.dll" do not.
  return name.size() > 8 && name.rfind("dsp_", 0) == 0 &&
         name.compare(name.size() - 4, 4, ".dll") == 0;
}

// File names of the folder's Winamp-style DSP plug-ins, sorted; none when it cannot be read.
std::vector<std::string> WinampDspFiles(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  // The error_code overload keeps an unreadable folder from throwing; the loop then sees no
  // entries.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (IsWinampDspFileName(name) && !entry.is_directory(error)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string FolderWithSlash(const std::string& folder) {
  // "plugins" becomes "plugins/"; an empty folder name is left as it is.
  return folder.empty() || folder.back() == '/' ? folder : folder + '/';
}

template <class TProc>
bool LookUp(void* library, const char* name, TProc& proc) {
  proc = reinterpret_cast<TProc>(BASS_AddOnSymbol(library, name));
  return proc != nullptr;
}

}  // namespace

const TSystemIniBase& PluginSettingsOrDefault() {
  // Built on first use and shared by every caller while PluginSettings is null.
  static const TSystemIniBase defaults;
  return PluginSettings ? *PluginSettings : defaults;
}

void ScanWinampPlugins() {
  if (!PluginSettingsOrDefault().AllowWinampPlugins()) {
    BASS_WADSP_Free();
    PluginList.clear();
    winampInitialised = false;
    return;
  }
  if (winampInitialised) return;
  winampInitialised = true;
  if (!BASS_WADSP_Init(PluginHostWnd)) return;  // no add-on on this system
  const std::string folder = FolderWithSlash(PluginFolder);
  for (const std::string& name : WinampDspFiles(folder)) {
    const std::string path = folder + name;
    const DWORD handle = BASS_WADSP_Load(path.c_str(), 0, 0, 10, 10, nullptr);
    if (handle == 0) continue;
    const char* pluginName = BASS_WADSP_GetName(handle);
    TPluginItem item;
    item.DisplayName = "(DSP) " + std::string(pluginName ? pluginName : "") + " [" + name + "]";
    // Only the file name is kept, and AssignWinampHandles compares it with each item's PluginPath.
    item.Path = name;
    item.H = handle;
    PluginList.push_back(item);
  }
}

bool LoadVSTAddOn() {
  if (vstAddOn) return true;
  auto addOn = std::make_unique<TVSTAddOn>();
  addOn->Library = BASS_AddOnOpen("bass_vst.dll");
  if (!addOn->Library) return false;
  void* library = addOn->Library;
  // && stops at the first missing function, leaving the later pointers null in an object that is
  // then discarded.
  const bool complete = LookUp(library, "BASS_VST_ChannelSetDSP", addOn->ChannelSetDSP) &&
                        LookUp(library, "BASS_VST_ChannelRemoveDSP", addOn->ChannelRemoveDSP) &&
                        LookUp(library, "BASS_VST_EmbedEditor", addOn->EmbedEditor) &&
                        LookUp(library, "BASS_VST_GetInfo", addOn->GetInfo) &&
                        LookUp(library, "BASS_VST_GetParam", addOn->GetParam) &&
                        LookUp(library, "BASS_VST_SetParam", addOn->SetParam) &&
                        LookUp(library, "BASS_VST_GetParamCount", addOn->GetParamCount) &&
                        LookUp(library, "BASS_VST_GetParamInfo", addOn->GetParamInfo);
  if (!complete) {  // "Unable to locate a function (VST)": unavailable, no message
    BASS_AddOnClose(library);
    return false;
  }
  // Only a complete add-on is kept; after a failure vstAddOn stays null, so the next call opens
  // the library again.
  vstAddOn = std::move(addOn);
  return true;
}

const TVSTAddOn* VSTAddOn() { return vstAddOn.get(); }

void UnloadVSTAddOn() {
  if (!vstAddOn) return;
  BASS_AddOnClose(vstAddOn->Library);
  vstAddOn.reset();
}

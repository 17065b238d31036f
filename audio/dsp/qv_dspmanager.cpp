/*
 * Keeps the effect list inside a TDSPListFile and tracks what runs for each item in FRuns, a map
 * keyed by the item's address whose entries Run creates on first use. StartAllDSPs, StartDSP and
 * StopDSP put items on and take them off FWorkChannel: built-in effects go through a
 * TIntegratedDSP, plug-ins through StartPlugin and StopPlugin using the add-ons that qv_plugins
 * finds. VST values move between the running plug-in and the item's Params strings, saved when a
 * VST stops and loaded right after it starts. Each start or stop ends in Changed.
 */
#include "audio/dsp/qv_dspmanager.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "audio/errors/AudioErrorText.h"
#include "audio/dsp/qv_plugins.h"
#include "platform/TextCodec.h"
#include "platform/MessageBox.h"
#include "settings/format/FloatText.h"
#include "settings/format/px_utils.h"
#include "settings/system/BaseType.h"

// The constructor adds a raw pointer and the destructor removes it.
std::vector<TDSPManager*> DSPManagers;

namespace {

bool SameTextIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool IsWinampItem(const TDSPItemC& item) {
  return item.T() == TDSPType::dspPlugin && item.PluginType() == TPluginType::ptDSP;
}

bool IsVSTItem(const TDSPItemC& item) {
  return item.T() == TDSPType::dspPlugin && item.PluginType() == TPluginType::ptVST;
}

// VSTSkipSettings lists file names separated by ';'.
bool SkipsSettings(const std::string& pluginPath) {
  const std::string fileName = std::filesystem::path(pluginPath).filename().string();
  const std::string& list = PluginSettingsOrDefault().VSTSkipSettings();
  size_t start = 0;
  // Each ';' ends an entry, and the text's end ends the last one. For "a.dll;B.DLL" and plug-in
  // "/x/b.dll", "a.dll" is tested first (end 5, next start 6). Then "B.DLL" is tested (no further
  // ';', so end is 11) and matches ignoring case. An empty list or a trailing ';' gives one empty
  // entry.
  while (start <= list.size()) {
    const size_t end = std::min(list.find(';', start), list.size());
    if (SameTextIgnoringCase(list.substr(start, end - start), fileName)) return true;
    start = end + 1;
  }
  return false;
}

// Shortest text that reads back as the same float, with '.'.
std::string InvariantFloatText(float value) {
  char text[32];
  // Without a format argument, to_chars writes the shortest round-tripping form regardless of
  // locale, so 0.5f becomes "0.5"; 32 bytes hold any float's text.
  const auto result = std::to_chars(text, text + sizeof(text), value);
  return std::string(text, result.ptr);
}

}  // namespace

TDSPManager::TDSPManager(const std::string& AName) : FName(AName) { DSPManagers.push_back(this); }

TDSPManager::~TDSPManager() {
  // Each StopDSP below calls Changed, and clearing the callback keeps those calls from reaching
  // the owner.
  OnChange = nullptr;  // its owner may be half gone
  StopAllDSPs();
  std::erase(DSPManagers, this);
}

void TDSPManager::SetWorkChannel(DWORD channel) {
  // StopPlugin removes VST effects from FWorkChannel, so the channel must still hold the old value
  // when they stop.
  StopAllDSPs();
  FWorkChannel = channel;
}

void TDSPManager::AssignWinampHandles() {
  // Every Winamp-style item whose PluginPath equals a scanned file name, ignoring case, gets that
  // plug-in's handle, so items naming one file share it. Unmatched items keep H, which is 0 on a
  // fresh entry, and StartPlugin then skips them.
  for (const TPluginItem& plugin : PluginList) {
    for (int i = 0; i < DSPList().Count(); ++i) {
      const TDSPItemC& item = DSPList().Items(i);
      if (IsWinampItem(item) && SameTextIgnoringCase(item.PluginPath(), plugin.Path)) {
        Run(item).H = plugin.H;
      }
    }
  }
}

void TDSPManager::StartAllDSPs() {
  const TSystemIniBase& settings = PluginSettingsOrDefault();
  if (settings.AllowWinampPlugins()) {
    ScanWinampPlugins();
    AssignWinampHandles();
  }
  if (settings.AllowVstPlugins()) LoadVSTAddOn();
  // Taking every item off first means an effect that is already running is never doubled; StopDSP
  // keeps State, which the next loop reads.
  for (int i = 0; i < DSPList().Count(); ++i) StopDSP(i);
  for (int i = 0; i < DSPList().Count(); ++i) {
    if (DSPList().Items(i).State() == TPluginState::psActive) StartDSP(i);
  }
}

void TDSPManager::StartDSP(int idx) {
  TDSPItemC& item = DSPList().Items(idx);
  TDSPItemRun& run = Run(item);
  if (item.T() == TDSPType::dspIntegrated) {
    run.IntDsp.reset();  // a running effect is replaced, never doubled
    item.SetState(TPluginState::psActive);
    run.IntDsp = CreateIntegratedDSP(item, FWorkChannel, PluginSettingsOrDefault());
    run.IntDsp->SetDSP(true);
    run.IntDsp->UpdateDSP();
  } else {
    StartPlugin(item);
  }
  Changed();
}

void TDSPManager::StartPlugin(TDSPItemC& item) {
  TDSPItemRun& run = Run(item);
  if (IsWinampItem(item)) {
    // Without the add-on (or the plug-in) there is no handle and nothing runs.
    if (run.H == 0 || !BASS_WADSP_Start(run.H, 0, 0)) return;
    item.SetState(TPluginState::psActive);
    BASS_WADSP_ChannelSetDSP(run.H, FWorkChannel, kDSPManagerPriority);
    return;
  }
  const TVSTAddOn* vst = VSTAddOn();
  if (!IsVSTItem(item) || !vst) return;
  // Restarting a VST removes its old instance first, so the channel never carries two.
  if (run.H != 0) vst->ChannelRemoveDSP(FWorkChannel, run.H);
  run.H = vst->ChannelSetDSP(FWorkChannel, item.PluginPath().c_str(), BASS_UNICODE, kDSPManagerPriority);
  if (run.H == 0) {
    MyMessageBox("Unable to start VST plugin (" + item.PluginPath() + "): " +
                     AudioErrorText(BASS_ErrorGetCode(), true),
                 "Error", MB_ICONERROR);
    return;
  }
  // This must come before the parameter load, because LoadVSTParams returns for any other state;
  // LoadVSTParams takes an index, so the item's position is found by address.
  item.SetState(TPluginState::psActive);
  if (!SkipsSettings(item.PluginPath())) {
    for (int i = 0; i < DSPList().Count(); ++i) {
      if (&DSPList().Items(i) == &item) LoadVSTParams(i);
    }
  }
}

void TDSPManager::StopDSP(int idx) {
  TDSPItemC& item = DSPList().Items(idx);
  TDSPItemRun& run = Run(item);
  if (item.T() == TDSPType::dspIntegrated) {
    if (run.IntDsp) run.IntDsp->SetDSP(false);
    run.IntDsp.reset();
  } else {
    StopPlugin(idx);
  }
  Changed();
}

void TDSPManager::StopPlugin(int idx) {
  TDSPItemC& item = DSPList().Items(idx);
  TDSPItemRun& run = Run(item);
  if (run.H == 0) return;
  if (IsWinampItem(item)) {
    BASS_WADSP_ChannelRemoveDSP(run.H);
    BASS_WADSP_Stop(run.H);  // the handle stays: it belongs to the loaded plug-in
  } else if (const TVSTAddOn* vst = VSTAddOn(); vst && IsVSTItem(item)) {
    // Saved while the handle is still valid, since SaveVSTParams needs a non-zero one; clearing H
    // afterwards marks the VST as not running.
    SaveVSTParams(idx);
    vst->ChannelRemoveDSP(FWorkChannel, run.H);
    run.H = 0;
  }
}

void TDSPManager::StopAllDSPs() {
  for (int i = 0; i < DSPList().Count(); ++i) StopDSP(i);
}

void TDSPManager::StopVST() {
  for (int i = 0; i < DSPList().Count(); ++i) {
    if (IsVSTItem(DSPList().Items(i))) StopDSP(i);
  }
}

void TDSPManager::SaveAllVSTParams() {
  for (int i = 0; i < DSPList().Count(); ++i) {
    if (IsVSTItem(DSPList().Items(i))) SaveVSTParams(i);
  }
}

void TDSPManager::LoadVSTParams(int idx) {
  TDSPItemC& item = DSPList().Items(idx);
  const TVSTAddOn* vst = VSTAddOn();
  const DWORD handle = Run(item).H;
  if (!vst || !IsVSTItem(item) || handle == 0 || item.State() != TPluginState::psActive) return;
  const int count = vst->GetParamCount(handle);
  // Stored values of another version of the plug-in would land on the wrong parameters.
  if (count != item.Params().Count()) return;
  for (int i = 0; i < count; ++i) {
    // An entry that does not parse is skipped, and that parameter keeps the plug-in's current
    // value.
    const auto value = SettingsTextToFloat(item.Params().Strings(i));
    if (value) vst->SetParam(handle, i, static_cast<float>(*value));
  }
}

void TDSPManager::SaveVSTParams(int idx) {
  TDSPItemC& item = DSPList().Items(idx);
  const TVSTAddOn* vst = VSTAddOn();
  const DWORD handle = Run(item).H;
  if (!vst || !IsVSTItem(item) || handle == 0 || item.State() != TPluginState::psActive) return;
  // After a save, Params holds exactly GetParamCount entries in parameter order, which is the
  // count LoadVSTParams checks.
  item.Params().Clear();
  const int count = vst->GetParamCount(handle);
  for (int i = 0; i < count; ++i) item.Params().Add(InvariantFloatText(vst->GetParam(handle, i)));
}

void TDSPManager::SetSongTitle(const std::string& Value) {
  FSongTitle = Value;
  const std::string title = Utf8ToWindows1252(Value);
  for (int i = 0; i < DSPList().Count(); ++i) {
    const TDSPItemC& item = DSPList().Items(i);
    const DWORD handle = Run(item).H;
    if (!IsWinampItem(item) || handle == 0) continue;
    BASS_WADSP_SetSongTitle(handle, title.c_str());
    BASS_WADSP_SetFileName(handle, title.c_str());
  }
}

void TDSPManager::SaveDSPList(const std::string& fileName) { FListFile->Save(fileName); }

void TDSPManager::LoadDSPList(const std::string& fileName) {
  auto loaded = std::make_unique<TDSPListFile>();
  loaded->Load(fileName);  // throws before anything here has changed
  StopAllDSPs();
  // The keys point into the old list, which the move below destroys, so the entries go once its
  // effects are stopped; StartAllDSPs finds the Winamp handles again.
  FRuns.clear();
  FListFile = std::move(loaded);
  if (FWorkChannel != 0) StartAllDSPs();
  Changed();
}

const TIntegratedDSP* TDSPManager::IntegratedDSP(int idx) const {
  // find, unlike Run, adds no entry; an item that has never been started has no entry and gives
  // null.
  const auto run = FRuns.find(&DSPList().Items(idx));
  return run == FRuns.end() ? nullptr : run->second.IntDsp.get();
}

void TDSPManager::Changed() {
  if (OnChange) OnChange(*this);
}

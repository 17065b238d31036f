// The DSP manager with a VST add-on that is there but starts no plug-in (vst_addon/, found through
// this test's run path): the failure is shown to the user.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/dsp/qv_dspmanager.h"
#include "audio/dsp/qv_plugins.h"
#include "audiolib/audiolib.h"
#include "platform/MainThread.h"
#include "platform/MessageBox.h"
#include "settings/system/BaseType.h"

namespace {

struct TShownBox {
  std::string text;
  std::string caption;
  UINT flags;
};

TEST(DSPManagerVst, APluginThatDoesNotStartIsReportedInAnErrorBox) {
  InitMainThread();  // message boxes are shown on the main thread
  TSystemIniBase settings;
  settings.SetAllowVstPlugins(true);
  PluginSettings = &settings;
  std::vector<TShownBox> shown;
  const MessageBoxPresenter previous =
      SetMessageBoxPresenter([&shown](HWND, const std::string& text, const std::string& caption, UINT flags) {
        shown.push_back({text, caption, flags});
        return IDOK;
      });
  const HSTREAM stream = BASS_StreamCreate(44100, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, STREAMPROC_PUSH, nullptr);
  ASSERT_NE(stream, 0u);
  {
    TDSPManager manager("Main");
    manager.SetWorkChannel(stream);
    TDSPItemC& vst = manager.DSPList().Add();
    vst.SetT(TDSPType::dspPlugin);
    vst.SetPluginType(TPluginType::ptVST);
    vst.SetPluginPath("/usr/lib/vst/reverb.so");
    vst.SetState(TPluginState::psActive);
    manager.StartAllDSPs();

    ASSERT_NE(VSTAddOn(), nullptr) << "the test's add-on was not found";
    ASSERT_EQ(shown.size(), 1u);
    const std::string expectedStart = "Unable to start VST plugin (/usr/lib/vst/reverb.so): ";
    EXPECT_EQ(shown[0].text.substr(0, expectedStart.size()), expectedStart) << shown[0].text;
    EXPECT_GT(shown[0].text.size(), expectedStart.size()) << "no reason given";
    EXPECT_EQ(shown[0].caption, "Error");
    EXPECT_EQ(shown[0].flags & 0xF0u, static_cast<UINT>(MB_ICONERROR));
  }
  BASS_StreamFree(stream);
  UnloadVSTAddOn();
  SetMessageBoxPresenter(previous);
  PluginSettings = nullptr;
}

}  // namespace

// The window brings the audio engine up from the system settings when it is created and frees it
// when it goes, after the DTMF analysis has stopped; on a machine without sound it does so quietly.
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "AudioFixtures.h"
#include "VirtualDeviceList.h"
#include "app/QtMainThreadBridge.h"
#include "app/Unit1.h"
#include "audio/engine/Audio.h"
#include "audiolib/audiolib.h"
#include "dtmf/qv_dtmf.h"
#include "platform/MessageWindow.h"
#include "platform/RecordingMessageBoxPresenter.h"
#include "settings/player/PlayerIni.h"
#include "settings/system/SystemIni.h"

namespace {

// What the analysis saw as it ended: whether the window's engine still existed then.
struct TEngineAtAnalysisEnd {
  HWND engineWnd = 0;
  std::atomic<int> ended{0};
  std::atomic<bool> engineAlive{false};
};

// Runs on the thread that frees the analysis mixer, that is the worker as it stops.
void NoteEngineAtAnalysisEnd(HSYNC, DWORD, DWORD, void* user) {
  auto* note = static_cast<TEngineAtAnalysisEnd*>(user);
  note->engineAlive = Audio.load() != nullptr && IsWindow(note->engineWnd);
  ++note->ended;
}

class AudioBringUpTest : public testing::Test {
 protected:
  void SetUp() override {
    bridge_ = std::make_unique<TQtMainThreadBridge>();
    PlayerIni = std::make_unique<TPlayerIni>();
    SystemIni = std::make_unique<TSystemIni>();
    InitializeDtmfModule();
  }
  void TearDown() override {
    FinalizeDtmfModule();
    SystemIni.reset();
    PlayerIni.reset();
    bridge_.reset();
  }

  std::unique_ptr<TQtMainThreadBridge> bridge_;
  audiofixtures::TempDir dir_;
};

TEST_F(AudioBringUpTest, TheWindowOwnsAnEngineBuiltFromTheSystemSettingsAndStartsQuietlyWithoutSound) {
  VirtualDeviceList noDevices("");  // no sound card, no configured output
  RecordingMessageBoxPresenter boxes;
  SystemIni->SetMixerFreq(44100);
  auto form = std::make_unique<TForm1>();
  form->show();
  ASSERT_NE(Audio.load(), nullptr);
  EXPECT_EQ(&Audio.load()->SystemIni(), SystemIni.get());
  EXPECT_NE(Audio.load()->Wnd(), 0u);
  EXPECT_EQ(Audio.load()->MainMixer(), 0u) << "the window brings up no mixer and no output";
  EXPECT_TRUE(Audio.load()->GetOutputs().empty());
  QTest::qWait(100);
  form.reset();
  EXPECT_EQ(Audio.load(), nullptr);
  EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Boxes()[0].text;
}

// A file long enough that its analysis is still running when the window goes (nothing serves the
// event loop between opening and closing, so the decoding has not got far).
TEST_F(AudioBringUpTest, TheAnalysisStopsBeforeTheEngineIsFreedWithOrWithoutAClose) {
  audiofixtures::WriteWav(dir_ / "long.wav", audiofixtures::Sine(697, 0.5, 44100, 44100 * 60), 44100, 1, 16);
  for (const bool closeFirst : {true, false}) {
    SCOPED_TRACE(closeFirst ? "closed, then destroyed" : "destroyed");
    auto form = std::make_unique<TForm1>();
    form->show();
    ASSERT_TRUE(form->OpenFile(QString::fromStdString((dir_ / "long.wav").string())));
    ASSERT_TRUE(form->Analysing());
    ASSERT_NE(CurrentToneSentry(), nullptr);
    // The worker makes its analysis mixer on its own thread; the event loop is not served
    // meanwhile, so the decoding does not run ahead.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (AnalysisMixer() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    TEngineAtAnalysisEnd note;
    note.engineWnd = Audio.load()->Wnd();
    ASSERT_NE(BASS_ChannelSetSync(AnalysisMixer(), BASS_SYNC_FREE, 0, &NoteEngineAtAnalysisEnd, &note), 0u);
    if (closeFirst) {
      form->close();
      EXPECT_EQ(CurrentToneSentry(), nullptr) << "closing stops the worker";
      EXPECT_NE(Audio.load(), nullptr) << "the engine lives as long as the window";
    }
    form.reset();
    EXPECT_EQ(CurrentToneSentry(), nullptr);
    EXPECT_EQ(Audio.load(), nullptr);
    EXPECT_EQ(note.ended.load(), 1) << "the worker's analysis did not end";
    EXPECT_TRUE(note.engineAlive.load()) << "the engine went before the worker stopped";
  }
}

}  // namespace

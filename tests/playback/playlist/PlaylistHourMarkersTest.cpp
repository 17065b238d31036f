/*
 * Tests the hour markers a playlist inserts before the first item of each new hour. The fixture
 * attaches the playlist to a recording controller, adds tracks with set start times and reads the
 * item names back as one "|"-joined string. The controller's debug log shows whether an update ran
 * or a burst was cut. The tick-count shift makes the next update count as a fresh call, and the
 * last test serves the main-thread loop while tags load in the background.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#include "RecordingPlaybackController.h"
#include "playback/playlist/Playlist.h"
#include "platform/MainThreadFixture.h"
#include "platform/TickCount.h"
#include "platform/TimerComponent.h"

namespace {

// Builds a time on a fixed day number plus the fraction of a day, so At(13, 2) is 46000 + 782 /
// 1440, about 46000.5431; adding 1 moves to the next day.
TDateTime At(int hour, int minute)
{
    return 46000.0 + (hour * 60 + minute) / 1440.0;
}

class PlaylistHourMarkersTest : public MainThreadFixture {
protected:
    void SetUp() override
    {
        MainThreadFixture::SetUp();
        // Sets the process locale variable for the length of each test; TearDown unsets it again.
        setenv("LC_ALL", "C", 1);
        playlist = std::make_unique<TPlaylist>();
        playlist->SetPlayback(&controller);
    }
    void TearDown() override
    {
        playlist.reset();
        // The shift is process-wide, so it goes back to zero for the next test.
        SetTickCountShiftForTesting(0);
        unsetenv("LC_ALL");
        MainThreadFixture::TearDown();
    }
    void AddAt(const std::string& name, TDateTime startTime)
    {
        // AddTrack returns the new item, so its start time is set after it is already in the list.
        playlist->AddTrack(name, {}).StartTime = startTime;
    }
    std::string Names() const
    {
        std::string names;
        for (int32_t i = 0; i < playlist->Count(); ++i)
            names += (i ? "|" : "") + playlist->Items(i).FN;
        return names;
    }
    // The next call counts as a fresh one, not as one of a burst.
    void LetTimePass()
    {
        // The shift is a running total, so each call moves the tick count a further 1000 ms.
        shiftMs += 1000;
        SetTickCountShiftForTesting(shiftMs);
    }

    TRecordingPlaybackController controller;
    std::unique_ptr<TPlaylist> playlist;  // made in SetUp, on the main thread
    int64_t shiftMs = 0;
};

TEST_F(PlaylistHourMarkersTest, AMarkerStandsBeforeTheFirstItemOfEachNewHour)
{
    AddAt("a", At(12, 55));
    // 30 / 86400 of a day is 30 seconds, and the marker title drops the seconds.
    AddAt("b", At(13, 2) + 30 / 86400.0);  // 13:02:30: the marker shows 13:02
    AddAt("c", At(13, 40));
    playlist->SetHourMarkers(true);
    // b is the first item in hour 13 after a's hour 12, so the marker goes before b; c shares b's
    // hour and gets none.
    EXPECT_EQ(Names(), "a|Hour Marker 13:02.hourmarker|b|c");
    const TPlaylistItem& marker = playlist->Items(1);
    EXPECT_EQ(marker.Kind, ikHourMarker);
    // User holds the hour the marker stands for.
    EXPECT_EQ(marker.User, 13);
    EXPECT_EQ(marker.TrackTitle, "Hour Marker 13:02");
    EXPECT_TRUE(controller.Logged("Hour marker update"));

    // The log is emptied so the next check sees only what the second update logged.
    controller.debugLog.clear();
    LetTimePass();
    playlist->UpdateHourMarkers();
    EXPECT_FALSE(controller.Logged("Hour marker update")) << "markers in place are left alone";

    // Index 3 is c. Moving it into hour 14 makes it the first of a new hour, so it needs a marker
    // of its own.
    playlist->Items(3).StartTime = At(14, 1);
    LetTimePass();
    playlist->UpdateHourMarkers();
    EXPECT_EQ(Names(), "a|Hour Marker 13:02.hourmarker|b|Hour Marker 14:01.hourmarker|c");

    // Turning markers off takes every marker out and leaves the tracks in their order.
    playlist->SetHourMarkers(false);
    EXPECT_EQ(Names(), "a|b|c");
}

TEST_F(PlaylistHourMarkersTest, MidnightStartsANewHourAndUnknownStartTimesArePassedOver)
{
    AddAt("a", At(23, 50));
    // A start time of -1 is treated as unknown: b is skipped, and c is compared with a.
    AddAt("b", -1.0);
    // The +1 puts c on the next day, so 00:10 follows 23:50 as a new hour.
    AddAt("c", At(0, 10) + 1);
    playlist->SetHourMarkers(true);
    EXPECT_EQ(Names(), "a|b|Hour Marker 00:10.hourmarker|c");
}

TEST_F(PlaylistHourMarkersTest, ABurstOfUpdatesIsCutAfterThreeQuickCalls)
{
    AddAt("a", At(12, 55));
    AddAt("b", At(13, 5));
    // While the skip flag is set, turning markers on inserts nothing; clearing the flag runs the
    // held-back update straight away.
    playlist->SetSkipUpdateHourMarkers(true);
    playlist->SetHourMarkers(true);  // skipped: nothing inserted
    EXPECT_EQ(Names(), "a|b");
    playlist->SetSkipUpdateHourMarkers(false);  // updates now
    EXPECT_EQ(Names(), "a|Hour Marker 13:05.hourmarker|b");
    // Three calls without LetTimePass count as one burst, and each one moves b into another hour.
    for (int call = 0; call < 3; ++call) {
        playlist->Items(2).StartTime = At(14 + call, 0);  // always another hour: a new marker wanted
        playlist->UpdateHourMarkers();
    }
    EXPECT_FALSE(controller.Logged("Hour marker update called too many times"));
    playlist->Items(2).StartTime = At(17, 0);
    // The fourth quick call is logged as too many and does nothing, so the marker still reads
    // 16:00.
    playlist->UpdateHourMarkers();
    EXPECT_TRUE(controller.Logged("Hour marker update called too many times"));
    EXPECT_EQ(Names(), "a|Hour Marker 16:00.hourmarker|b");
    // Once time has passed, the next call counts as fresh and catches up with b's 17:00.
    LetTimePass();
    playlist->UpdateHourMarkers();
    EXPECT_EQ(Names(), "a|Hour Marker 17:00.hourmarker|b");
}

// Markers that appear while the tags are being read leave that load running to its end. The
// load's first report (the loader waits on it, so it is surely running) moves the markers; a
// timer armed then and five times slower than the playlist's start delay fires only after any
// restart the marker change could have set off.
TEST_F(PlaylistHourMarkersTest, MarkersChangedDuringALoadLeaveItRunning)
{
    // Tracks added inside the batch are announced together by EndUpdate below, which also starts
    // the tag load that the log checks for.
    playlist->BeginUpdate();
    AddAt("a.mp3", At(12, 55));
    AddAt("b.mp3", At(13, 5));
    AddAt("c.mp3", At(13, 40));
    bool markersChanged = false;
    bool laterTimerFired = false;
    int loadsFinished = 0;
    TTimer later;
    later.SetEnabled(false);
    later.SetInterval(500);
    later.OnTimer = [&] {
        later.SetEnabled(false);
        laterTimerFired = true;
    };
    playlist->OnTrackInfoUpdated = [&](uint32_t) {
        // std::exchange returns the old value, so only the first report turns markers on and arms
        // the timer.
        if (std::exchange(markersChanged, true))
            return;
        playlist->SetHourMarkers(true);
        later.SetEnabled(true);
    };
    playlist->OnTracksInfoLoaded = [&](TPlaylist&) { ++loadsFinished; };
    playlist->EndUpdate(3, true);

    // Both must happen: the load ends, and the timer has outlasted any restart the marker change
    // could have caused.
    ASSERT_TRUE(ServeUntil([&] { return laterTimerFired && loadsFinished > 0; }));
    EXPECT_EQ(Names(), "a.mp3|Hour Marker 13:05.hourmarker|b.mp3|c.mp3");
    EXPECT_EQ(loadsFinished, 1);
    const std::string start = "DoStartInfoLoad[PLid=" + std::to_string(playlist->PlaylistId()) + "]";
    // Exactly one start proves the marker change did not begin a second load.
    EXPECT_EQ(std::count(controller.debugLog.begin(), controller.debugLog.end(), start), 1);
    EXPECT_FALSE(controller.Logged("StopInfoLoad[PLid=" + std::to_string(playlist->PlaylistId()) + "]"));
    // Indices 0, 2 and 3 are the tracks; index 1 is the marker, which has no tags to read.
    for (int32_t i : {0, 2, 3})
        EXPECT_TRUE(playlist->Items(i).InfoLoaded) << i;
}

}  // namespace

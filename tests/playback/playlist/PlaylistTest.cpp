/*
 * Tests the playlist's list operations: change notifications and batches, index errors, moving
 * items, tracking the current item, clearing, undo, sorting, adding tracks from files, folders,
 * list files and list text, background tag loading, and the registry of live playlists. The
 * fixture counts OnPlaylistChange calls and builds lists of one-letter names that Names reads back
 * as a single string such as "abcde". PlaylistFilesTest adds a temporary folder to hold real
 * files. The controller is declared before the playlist so that it outlives it.
 */
#include "playback/playlist/Playlist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "AudioFixtures.h"
#include "RecordingPlaybackController.h"
#include "playback/medialib/PlaylistState.h"
#include "playback/playlist/ListErrors.h"
#include "platform/MainThreadFixture.h"

namespace {

class PlaylistTest : public MainThreadFixture {
protected:
    void SetUp() override
    {
        MainThreadFixture::SetUp();
        playlist = std::make_unique<TPlaylist>();
        // Each change notification adds one, so tests can count them or compare them with a saved
        // value.
        playlist->OnPlaylistChange = [this] { ++changes; };
    }
    void TearDown() override
    {
        playlist.reset();
        MainThreadFixture::TearDown();
    }

    // Items "a", "b", ... added without notifications.
    void AddNamed(const std::string& names)
    {
        playlist->BeginUpdate();
        for (char name : names)
            playlist->AddTrack(std::string(1, name), {});
        // Passing false here ends the batch without announcing the items just added.
        playlist->EndUpdate(0, false);
    }
    std::string Names() const
    {
        std::string names;
        for (int32_t i = 0; i < playlist->Count(); ++i)
            names += playlist->Items(i).FN;
        return names;
    }

    TRecordingPlaybackController controller;  // outlives the playlist, which may point at it
    std::unique_ptr<TPlaylist> playlist;
    int changes = 0;
};

TEST_F(PlaylistTest, ChangesNotifyOnceAndABatchNotifiesOnceAtItsEnd)
{
    playlist->AddTrack("a", {});
    // An add outside any batch notifies once, straight away.
    EXPECT_EQ(changes, 1);
    playlist->BeginUpdate();
    // Batches nest: only the EndUpdate that closes the outermost one notifies.
    playlist->BeginUpdate();
    playlist->AddTrack("b", {});
    playlist->AddTrack("c", {});
    playlist->EndUpdate(3, true);
    EXPECT_EQ(changes, 1) << "the outer batch is still open";
    playlist->EndUpdate(3, true);
    EXPECT_EQ(changes, 2);
    playlist->BeginUpdate();
    playlist->EndUpdate(3, false);
    EXPECT_EQ(changes, 2) << "a batch that changed nothing is silent";
}

TEST_F(PlaylistTest, TheControllerHearsOfChangesAndTheirIds)
{
    playlist->SetPlayback(&controller);
    playlist->AddTrack("a", {});
    playlist->BeginUpdate();
    playlist->AddTrack("b", {});
    playlist->EndUpdate(3, true);
    EXPECT_EQ(controller.playlistChanges, 2);
    // The lone add gives one PlaylistChanged. The batch logs its end and then a single
    // PlaylistChanged. playlistChanges therefore counts 2.
    EXPECT_EQ(controller.debugLog, (std::vector<std::string>{"PlaylistChanged; Id=2", "PlaylistEndUpdate; Id=3",
                                                             "PlaylistChanged; Id=8"}));
}

TEST_F(PlaylistTest, IndexErrorsNameTheIndexAndTheCount)
{
    AddNamed("ab");
    try {
        playlist->DelTrack(2);
        FAIL() << "no error";
    } catch (const EArgumentOutOfRangeException& error) {
        // The message gives the bad index and the count: index 2 is one past the end of a two-item
        // list.
        EXPECT_STREQ(error.what(), "Argument out of range (2/2).");
    }
    EXPECT_THROW(playlist->GetPlaylistItem(-1), EArgumentOutOfRangeException);
    EXPECT_THROW(playlist->InsertItem(std::make_unique<TPlaylistItem>(), 3), EArgumentOutOfRangeException);
    // The calls that threw left the list as it was.
    EXPECT_EQ(Names(), "ab");
}

TEST_F(PlaylistTest, MovingExchangingAndRelocating)
{
    AddNamed("abcde");
    // Move takes the item out of index 0 and puts it in at index 4, so "abcde" becomes "bcdea".
    playlist->Move(0, 4);
    EXPECT_EQ(Names(), "bcdea");
    playlist->Exchange(0, 1);
    EXPECT_EQ(Names(), "cbdea");
    const int before = changes;
    // Relocate checks its whole request first: indices out of order, a shift that would carry an
    // item past either end, or an empty set changes nothing and sends no notification.
    playlist->Relocate({2, 1}, 1);  // not ascending
    playlist->Relocate({3, 4}, 1);  // 4 would leave the list
    playlist->Relocate({}, 1);
    EXPECT_EQ(Names(), "cbdea");
    EXPECT_EQ(changes, before);
    // On "cbdea", b and d at 1 and 2 each move one place down, and e fills the gap: "cebda".
    playlist->Relocate({1, 2}, 1);
    EXPECT_EQ(Names(), "cebda");
    // On "cebda", e at 1 and d at 3 each move one place up: e to 0 and d to 2, giving "ecdba".
    playlist->Relocate({1, 3}, -1);
    EXPECT_EQ(Names(), "ecdba");
}

TEST_F(PlaylistTest, TheCurrentItemIsFoundAgainAfterChangesAndClearedWhenDeleted)
{
    AddNamed("abcd");
    int currentChanges = 0;
    playlist->OnCurrentTrackChanged = [&](TPlaylist&) { ++currentChanges; };
    playlist->SetCurrentTrack(&playlist->Items(2));
    EXPECT_EQ(currentChanges, 1);
    EXPECT_EQ(playlist->CurrentTrackIndex(), 2);
    // The current item is kept as an item, not as an index, so after the move it is found again at
    // index 0.
    playlist->Move(2, 0);
    EXPECT_EQ(playlist->CurrentTrackIndex(), 0);
    // Deleting the current item clears it, and that counts as a second current-track change.
    playlist->DelTrack(0);
    EXPECT_EQ(playlist->CurrentTrack(), nullptr);
    EXPECT_EQ(playlist->CurrentTrackIndex(), -1);
    EXPECT_EQ(currentChanges, 2);
    // Remove returns the index the item had, or -1 for an item that is not in the list.
    EXPECT_EQ(playlist->Remove(&playlist->Items(0)), 0);
    TPlaylistItem stranger;
    EXPECT_EQ(playlist->Remove(&stranger), -1);
}

TEST_F(PlaylistTest, ClearingAboveOrBelowNeedsACurrentItem)
{
    AddNamed("abcde");
    // Without a current item, clearing above or below does nothing.
    playlist->ClearPlaylist(cfAbove);
    playlist->ClearPlaylist(cfBelow);
    EXPECT_EQ(Names(), "abcde");
    playlist->SetCurrentTrack(&playlist->Items(2));
    // With c current, cfAbove removes a and b, cfBelow then removes d and e, and c stays current
    // at index 0.
    playlist->ClearPlaylist(cfAbove);
    EXPECT_EQ(Names(), "cde");
    playlist->ClearPlaylist(cfBelow);
    EXPECT_EQ(Names(), "c");
    EXPECT_EQ(playlist->CurrentTrackIndex(), 0);
    playlist->ClearPlaylist(cfAll);
    EXPECT_EQ(playlist->Count(), 0);
    EXPECT_EQ(playlist->CurrentTrack(), nullptr);
}

TEST_F(PlaylistTest, ClearingTheControllersPlaylistRestartsItsSearchAndCleansItsQueue)
{
    playlist->SetPlayback(&controller);
    controller.currentPlaylist = playlist.get();
    AddNamed("ab");
    controller.queue.Add(playlist.get(), &playlist->Items(1));
    controller.lastStarted.Index = 1;
    playlist->ClearPlaylist(cfAll);
    // Clearing the controller's own playlist sets its last-started index to -2 and takes this
    // playlist's items out of its queue.
    EXPECT_EQ(controller.lastStarted.Index, -2);
    EXPECT_EQ(controller.queue.Count(), 0);
}

TEST_F(PlaylistTest, UndoKeepsFiveStepsAndRestoresTheNewest)
{
    for (char name : std::string("abcdef")) {
        // Each snapshot is taken before the add, so the six snapshots run from the empty list to
        // "abcde".
        playlist->AddUndo();
        playlist->AddTrack(std::string(1, name), {});
    }
    // Snapshots: "abcde" (newest) ... "a"; the empty list of the first AddUndo is gone.
    playlist->SetCurrentTrack(&playlist->Items(0));
    playlist->Undo();
    EXPECT_EQ(Names(), "abcde");
    // The restored list replaces the items, so the current track does not carry over.
    EXPECT_EQ(playlist->CurrentTrack(), nullptr);
    for (const char* expected : {"abcd", "abc", "ab", "a"}) {
        ASSERT_TRUE(playlist->CanUndo());
        playlist->Undo();
        EXPECT_EQ(Names(), expected);
    }
    EXPECT_FALSE(playlist->CanUndo());
    // With no step left, Undo leaves the list as it is.
    playlist->Undo();
    EXPECT_EQ(Names(), "a");
}

TEST_F(PlaylistTest, SortingUsesTheComparerAndCanBeUndone)
{
    AddNamed("cadb");
    struct TByName : TPlaylistComparer {
        int32_t Compare(int32_t, const TPlaylistItem& left, const TPlaylistItem& right) override
        {
            // Returns the sign of std::string::compare: negative, zero or positive.
            return left.FN.compare(right.FN);
        }
    } byName;
    // In this test -1 gives the comparer's order reversed and 1 gives it straight.
    playlist->SortList(0, -1, byName);
    EXPECT_EQ(Names(), "dcba");
    playlist->SortList(0, 1, byName);
    EXPECT_EQ(Names(), "abcd");
    // The sort itself stored an undo step, so one Undo goes back to the order before the second
    // sort.
    playlist->Undo();
    EXPECT_EQ(Names(), "dcba");
}

TEST_F(PlaylistTest, AddedTracksGetTheirKindTitleAndSchedule)
{
    TPlaylistAddParams params;
    params.Scheduled = true;
    params.EventId = 4;
    params.EventName = "Morning";
    params.Expires = 46000.5;
    TPlaylistItem& track = playlist->AddTrack("/music/Song.mp3", params);
    EXPECT_EQ(track.T.Filename, "/music/Song.mp3");
    // The title is the file name without its folder and extension.
    EXPECT_EQ(track.TrackTitle, "Song");
    EXPECT_TRUE(track.Scheduled);
    EXPECT_EQ(track.EventId, 4);
    EXPECT_EQ(track.EventName, "Morning");
    EXPECT_EQ(track.Expires, 46000.5);
    // The item kind follows the extension: ".comment" gives a comment item and ".hourmarker" a
    // marker.
    EXPECT_EQ(playlist->AddTrack("note.comment", {}).Kind, ikComment);
    EXPECT_EQ(playlist->AddTrack("Hour Marker 13:00.hourmarker", {}).Kind, ikHourMarker);
    params.Position = 0;
    // Position 0 inserts at the front instead of appending.
    playlist->AddTrack("first", params);
    EXPECT_EQ(playlist->Items(0).FN, "first");
}

class PlaylistFilesTest : public PlaylistTest {
protected:
    audiofixtures::TempDir dir;

    // Joins a name onto the temporary folder.
    std::string Path(const std::string& name) const { return (dir / name).string(); }
    // Writes an empty file, which is enough for a folder listing.
    void Touch(const std::string& name) const { audiofixtures::WriteBytes(dir / name, ""); }
};

TEST_F(PlaylistFilesTest, AFoldersAudioFilesAreInsertedInNameOrderInOneChange)
{
    std::filesystem::create_directory(dir / "folder");
    for (const char* name : {"folder/b.mp3", "folder/a.flac", "folder/notes.txt"})
        Touch(name);
    AddNamed("x");
    changes = 0;
    TPlaylistAddParams params;
    params.IsFolder = true;
    params.Position = 0;
    // Only the two audio files go in, sorted by name so a.flac comes before b.mp3, at Position 0
    // ahead of x. The return value counts them, and one notification covers the whole insert.
    EXPECT_EQ(playlist->InsertTracks(Path("folder"), params), 2);
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(playlist->Count(), 3);
    EXPECT_EQ(playlist->Items(0).FN, Path("folder/a.flac"));
    EXPECT_EQ(playlist->Items(1).FN, Path("folder/b.mp3"));
    EXPECT_EQ(playlist->Items(2).FN, "x");
}

TEST_F(PlaylistFilesTest, AListFilesEntriesTakeTheirStateFromItsStateFile)
{
    audiofixtures::WriteBytes(dir / "list.m3u8",
                              "#EXTM3U\n#EXTINF:10,Someone - One\nmusic/one.mp3\n"
                              "#EXTINF:-1,Station\nhttp://radio.example/live\npause #30\n");
    TPlaylistStateItem played;
    played.Played = true;
    played.CueIn = 1500;
    TPlaylistStateItem scheduled;
    scheduled.Scheduled = true;
    scheduled.Level = -3.5;
    // The state file holds three entries, one for each list entry, and they are applied to the
    // entries in order.
    WritePlaylistStateFile(Path("list.m3u8.state"), {played, scheduled, TPlaylistStateItem{}});
    AddNamed("x");
    TPlaylistAddParams params;
    params.LoadPlayed = true;
    EXPECT_EQ(playlist->InsertTracks(Path("list.m3u8"), params), 3);
    ASSERT_EQ(playlist->Count(), 4);
    const TPlaylistItem& one = playlist->Items(1);
    // A relative entry is resolved against the folder of the list file.
    EXPECT_EQ(one.FN, Path("music/one.mp3"));
    EXPECT_TRUE(one.Played);
    EXPECT_EQ(one.CueIn, 1500);
    const TPlaylistItem& stream = playlist->Items(2);
    EXPECT_EQ(stream.BroadcastTitle, "Station") << "a stream's list title is what is broadcast";
    EXPECT_FALSE(stream.Scheduled) << "Scheduled is taken only when asked for";
    EXPECT_EQ(stream.Level, -3.5);
    // A pause line is kept as written.
    EXPECT_EQ(playlist->Items(3).FN, "pause #30");
}

TEST_F(PlaylistFilesTest, AStateFileOfAnotherLengthIsIgnored)
{
    audiofixtures::WriteBytes(dir / "list.m3u", "a.mp3\nb.mp3\n");
    TPlaylistStateItem played;
    played.Played = true;
    WritePlaylistStateFile(Path("list.m3u.state"), {played});
    TPlaylistAddParams params;
    params.LoadPlayed = true;
    EXPECT_EQ(playlist->InsertTracks(Path("list.m3u"), params), 2);
    // The state file has one entry for a two-entry list, so none of its state is applied.
    EXPECT_FALSE(playlist->Items(0).Played);
}

TEST_F(PlaylistFilesTest, AnUnreadableListAddsNothing)
{
    std::filesystem::create_directory(dir / "folder.m3u");
    for (const std::string& name : {Path("missing.m3u"), Path("folder.m3u")})
        EXPECT_EQ(playlist->InsertTracks(name, {}), -1) << name;
    EXPECT_EQ(playlist->Count(), 0);
}

TEST_F(PlaylistFilesTest, RelativeNamesAreTakenFromTheUsersFolder)
{
    std::filesystem::create_directory(dir / "lists");
    audiofixtures::WriteBytes(dir / "lists/show.m3u8", "a.mp3\n");
    TPlaylistAddParams params;
    params.UserDir = dir.path().string();
    // The name starts with a backslash and is taken under UserDir, with backslashes turned into
    // path separators; a.mp3 is then resolved against the list's own folder.
    EXPECT_EQ(playlist->InsertTracks("\\lists\\show.m3u8", params), 1);
    EXPECT_EQ(playlist->Items(0).FN, Path("lists/a.mp3"));
    params.PlaylistDirectInput = true;  // the name is the list's text: one item, not under the user's folder
    EXPECT_EQ(playlist->InsertTracks("\\lists\\show.m3u8", params), 1);
    // Only the backslashes change: the text stays one item, as the comment above says.
    EXPECT_EQ(playlist->Items(1).FN, "/lists/show.m3u8");
}

// A list given as text: its lines become items as a list file's would.
TEST_F(PlaylistFilesTest, AListGivenAsTextIsReadAsAListFile)
{
    // Lines end in CRLF, and the #EXTINF title belongs to the line after it.
    const std::string list = "#EXTM3U\r\n#EXTINF:-1,Station\r\nhttp://radio.example/live\r\n" + Path("one.mp3") + "\r\n";
    TPlaylistAddParams params;
    params.PlaylistDirectInput = true;
    params.UserDir = dir.path().string();
    EXPECT_EQ(playlist->InsertTracks(list, params), 2);
    ASSERT_EQ(playlist->Count(), 2);
    EXPECT_EQ(playlist->Items(0).FN, "http://radio.example/live");
    EXPECT_EQ(playlist->Items(0).BroadcastTitle, "Station");
    EXPECT_EQ(playlist->Items(1).FN, Path("one.mp3"));
}

TEST_F(PlaylistFilesTest, TheLoaderFillsInTagsInTheBackground)
{
    // Two seconds of 440 Hz at 44.1 kHz, later encoded to MP3 with title and artist tags.
    const std::vector<float> tone = audiofixtures::Sine(440, 0.5, 44100, 44100 * 2);
    audiofixtures::WriteWav(dir / "tone.wav", tone, 44100, 1, 16);
    audiofixtures::Encode(dir / "tone.wav", dir / "tagged.mp3",
                          "-c:a libmp3lame -metadata title=Tone -metadata artist=Generator");
    playlist->SetPlayback(&controller);
    std::vector<uint32_t> updated;
    int loadsFinished = 0;
    playlist->OnTrackInfoUpdated = [&](uint32_t index) { updated.push_back(index); };
    playlist->OnTracksInfoLoaded = [&](TPlaylist&) { ++loadsFinished; };
    playlist->BeginUpdate();
    playlist->AddTrack(Path("tagged.mp3"), {});
    playlist->AddTrack("pause #30", {});
    TPlaylistItem& missing = playlist->AddTrack(Path("missing.mp3"), {});
    // The controller treats missing.mp3 as its next item, so its loaded info should be passed on
    // once (nextTrackUpdates).
    controller.nextItem = &missing;
    playlist->EndUpdate(3, true);
    ASSERT_TRUE(ServeUntil([&] { return loadsFinished == 1; }));
    EXPECT_EQ(playlist->InfoLoadState(), lsLoaded);
    const TPlaylistItem& tagged = playlist->Items(0);
    EXPECT_TRUE(tagged.InfoLoaded);
    // The loader builds the title as "artist - title".
    EXPECT_EQ(tagged.TrackTitle, "Generator - Tone");
    // The duration is in milliseconds, allowed to be 100 ms off the 2 s that was written.
    EXPECT_NEAR(tagged.T.Duration, 2000, 100);
    EXPECT_FALSE(playlist->Items(1).InfoLoaded) << "a pause has no tags to read";
    // A file that cannot be found still counts as loaded, and it is flagged as nonexistent.
    EXPECT_TRUE(missing.InfoLoaded);
    EXPECT_TRUE(missing.ItemFlags.Contains(TPlaylistItemFlag::ifNonExistent));
    // Reports come only for the items whose info was read, 0 and 2; the pause at 1 sends none.
    EXPECT_EQ(updated, (std::vector<uint32_t>{0, 2}));
    EXPECT_EQ(controller.nextTrackUpdates, 1);
    EXPECT_TRUE(controller.Logged("DoStartInfoLoad[PLid=" + std::to_string(playlist->PlaylistId()) + "]"));
    // These setters set the load state directly, as the two checks after them show.
    playlist->SetInfoLoadStateDone(false);
    EXPECT_EQ(playlist->InfoLoadState(), lsDone);
    playlist->SetInfoLoadStateNeedUpdate(false);
    EXPECT_EQ(playlist->InfoLoadState(), lsNeedUpdate);
}

TEST_F(PlaylistTest, EveryPlaylistIsInTheListOfAllPlaylistsWhileItExists)
{
    const auto contains = [](const TPlaylist* p) {
        const auto& all = AllPlaylists();
        return std::find(all.begin(), all.end(), p) != all.end();
    };
    auto other = std::make_unique<TPlaylist>();
    EXPECT_TRUE(contains(playlist.get()));
    EXPECT_TRUE(contains(other.get()));
    // Ids are handed out in order, so a playlist made next gets the next id.
    EXPECT_EQ(other->PlaylistId(), playlist->PlaylistId() + 1);
    const TPlaylist* gone = other.get();
    other.reset();
    // Destroying a playlist takes it out of the list of all playlists.
    EXPECT_FALSE(contains(gone));
}

}  // namespace

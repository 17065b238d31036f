// Hour-marker items: one before the first item of every new hour of the expected start times.
#include <cmath>
#include <vector>

#include "playback/medialib/TitleFormatter.h"
#include "playback/playlist/Playlist.h"
#include "platform/Locale.h"
#include "platform/TickCount.h"

namespace {

// Passed to EndUpdate as the change id of an hour-marker update, together with whether anything
// changed.
constexpr int32_t hourMarkersChangeId = 4;
// A call within 250 ms of the call that opened the current burst counts as rapid;
// FLastHourMarkerInsert moves only when a call comes 250 ms or more after it.
constexpr uint64_t rapidCallMs = 250;
// The fourth rapid call in a burst and every later one are skipped, leaving the markers as they
// stand, until a call comes 250 ms after the burst began.
constexpr int32_t rapidCallsAllowed = 3;
constexpr double msPerDay = 86400000.0;

// The fraction of the day times msPerDay, e.g. 0.75 gives 64,800,000 ms (18:00); floor keeps the
// fraction in [0, 1) for negative values too, and the modulo turns a rounding up to a full day
// into 0.
int64_t TimeOfDayMs(TDateTime time)
{
    const double fraction = time - std::floor(time);
    return std::llround(fraction * msPerDay) % static_cast<int64_t>(msPerDay);
}

int32_t StartHour(TDateTime startTime)
{
    // 0 to 23.
    return static_cast<int32_t>(TimeOfDayMs(startTime) / 3600000);
}

// Whether hour starts a new hour after reference (a later hour, or any earlier one after 23).
bool IsNewHour(int32_t hour, int32_t reference)
{
    // Reference 10 with hour 9 gives false, so a start time going back adds no marker; reference
    // 23 with hour 0 gives true, the turn past midnight.
    return hour > reference || (reference == 23 && hour < 23);
}

// "hh:nn" with the user's time separator.
std::string ShortTimeText(TDateTime time)
{
    // Minutes of the day, 0 to 1439, so each part has two digits and twoDigits never gets more
    // than 99.
    const int64_t minutes = TimeOfDayMs(time) / 60000;
    auto twoDigits = [](int64_t value) {
        return std::string{static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
    };
    return twoDigits(minutes / 60) + LocaleTimeSeparator() + twoDigits(minutes % 60);
}

// Compared as a whole, so a marker matches only the same item pointer with the same hour.
struct TMarkerPlace {
    const TPlaylistItem* before;  // the item the marker stands before
    int32_t hour;
    bool operator==(const TMarkerPlace&) const = default;
};

}  // namespace

void TPlaylist::SetHourMarkers(bool value)
{
    // Stored first, because UpdateHourMarkers reads it to choose between deleting and rebuilding.
    FHourMarkers = value;
    UpdateHourMarkers();
}

void TPlaylist::SetSkipUpdateHourMarkers(bool value)
{
    // While set, UpdateHourMarkers returns at once; clearing it catches up with a single update.
    FSkipUpdateHourMarkers = value;
    if (!value)
        UpdateHourMarkers();
}

void TPlaylist::UpdateHourMarkers()
{
    if (FSkipUpdateHourMarkers)
        return;
    BeginUpdate();
    bool changed = false;
    if (!FHourMarkers) {
        // With markers off, changed is true only when some marker was actually removed.
        changed = DeleteHourMarkers();
    } else {
        const uint64_t now = GetTickCount64();
        if (now - FLastHourMarkerInsert < rapidCallMs) {
            ++FMarkerInsertCallCount;
        } else {
            FMarkerInsertCallCount = 0;
            FLastHourMarkerInsert = now;
        }
        if (FMarkerInsertCallCount > rapidCallsAllowed) {
            DebugLog("Hour marker update called too many times");
        } else if (!HourMarkersValid()) {
            DebugLog("Hour marker update");
            DeleteHourMarkers();
            InsertHourMarkers();
            changed = true;
        }
    }
    struct TNotifying {
        bool& flag;
        ~TNotifying() { flag = false; }
    } notifying{FHourMarkersChanging = true};
    EndUpdate(hourMarkersChangeId, changed);
}

bool TPlaylist::DeleteHourMarkers()
{
    bool deleted = false;
    // Walks backwards so that deleting an item does not shift the indices still to visit.
    for (int32_t i = Count(); i-- > 0;)
        if (FItems[static_cast<size_t>(i)]->Kind == ikHourMarker) {
            DeleteAt(i);
            deleted = true;
        }
    return deleted;
}

// The markers there are stand exactly where the start times want them: each before the first item
// of a new hour, with that hour.
bool TPlaylist::HourMarkersValid() const
{
    // The same walk InsertHourMarkers makes: the first timed item only sets the reference and gets
    // no marker, and items without a start time are passed over.
    std::vector<TMarkerPlace> wanted;
    int32_t reference = -1;
    for (const auto& item : FItems) {
        if (item->Kind == ikHourMarker || item->StartTime < 0)
            continue;
        const int32_t hour = StartHour(item->StartTime);
        if (reference < 0) {
            reference = hour;
        } else if (IsNewHour(hour, reference)) {
            wanted.push_back({item.get(), hour});
            reference = hour;
        }
    }
    std::vector<TMarkerPlace> present;
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i]->Kind == ikHourMarker) {
            const bool last = i + 1 == FItems.size();
            const TPlaylistItem* next = last ? nullptr : FItems[i + 1].get();
            // A marker at the end or before another marker gets nullptr, which no wanted place
            // has, so such a list is always rebuilt; the hour is read back from User.
            present.push_back({next && next->Kind != ikHourMarker ? next : nullptr, FItems[i]->User});
        }
    // Equal only with the same count, in the same order, at the same items and hours.
    return wanted == present;
}

void TPlaylist::InsertHourMarkers()
{
    int32_t reference = -1;
    for (int32_t i = 0; i < Count(); ++i) {
        const TPlaylistItem& item = *FItems[static_cast<size_t>(i)];
        // Items without a start time neither get a marker nor move the reference.
        if (item.StartTime < 0)
            continue;
        const int32_t hour = StartHour(item.StartTime);
        if (reference < 0) {
            reference = hour;
        } else if (IsNewHour(hour, reference)) {
            auto marker = std::make_unique<TPlaylistItem>();
            marker->Kind = ikHourMarker;
            // Named after the item's own start time, e.g. 14:05 gives "Hour Marker
            // 14:05.hourmarker" with ':' as separator.
            marker->FN = "Hour Marker " + ShortTimeText(item.StartTime) + ".hourmarker";
            marker->T.Filename = marker->FN;
            marker->TrackTitle = FormatTrackTitle(marker->T);
            // HourMarkersValid compares this hour with the wanted one.
            marker->User = hour;
            // The marker takes index i and the item moves to i + 1.
            InsertOwned(std::move(marker), i);
            ++i;  // past the marker to the item itself
            reference = hour;
        }
    }
}

/*
 * Picks the episode a podcast feed plays. ParsePodcastFeed downloads the feed with a size- and
 * time-limited client and passes the text, empty on any HTTP error, to PickPodcastEpisode. That
 * parses the text with pugixml and has FeedScan walk the tree without recursion. Each item element
 * is read whole by ItemReader and handed to TakeItem, which keeps the newest dated item with an
 * enclosure. Result falls back to the last item when none qualified and latestOnly is false.
 */
#include "netstream/PodcastFeed.h"

#include <pugixml.hpp>

#include <cctype>
#include <ctime>
#include <optional>
#include <string_view>

#include "netstream/HttpClient.h"
#include "netstream/PodcastFeedDate.h"

namespace {

struct FeedItem {
  std::string url;
  std::string title;
  std::optional<int64_t> dateSeconds;
};

// The local calendar day of an instant, as a comparable number.
int LocalDay(std::time_t seconds) {
  std::tm local{};
  localtime_r(&seconds, &local);
  // year*10000 + month*100 + day, so a later day gives a larger number and the same day the same
  // number.
  return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

// An item's enclosure, date and title, each the last one found anywhere inside it.
class ItemReader : public pugi::xml_tree_walker {
 public:
  // The walker visits every descendant, so a nested element with one of these names overwrites an
  // earlier one; the last in document order wins.
  bool for_each(pugi::xml_node& node) override {
    if (node.type() != pugi::node_element) return true;
    const std::string_view name = node.name();
    if (name == "enclosure") {
      read.url = node.attribute("url").value();
    } else if (name == "pubDate") {
      read.dateSeconds = ParseRfc822Date(node.text().get());
    } else if (name == "title") {
      read.title = node.text().get();
    }
    return true;
  }

  FeedItem read;
};

FeedItem ReadItem(pugi::xml_node item) {
  ItemReader reader;
  item.traverse(reader);
  return reader.read;
}

class FeedScan {
 public:
  // "Today" is fixed once per scan from the given instant.
  FeedScan(bool latestOnly, std::time_t now) : latestOnly_(latestOnly), today_(LocalDay(now)) {}

  // Every element under `root` in document order, items read whole. The walk follows the tree's
  // own links instead of recursing: a hostile feed nests elements tens of thousands deep, which
  // would exhaust the thread's stack.
  void Walk(const pugi::xml_node& root) {
    pugi::xml_node node = root.first_child();
    while (node) {
      bool enter = false;
      if (node.type() == pugi::node_element) {
        const std::string_view name = node.name();
        if (name == "item") {
          TakeItem(ReadItem(node));
        } else {
          // Any title outside an item sets the feed title, including those nested in other channel
          // elements; the last one wins.
          if (name == "title") episode_.FeedTitle = node.text().get();
          enter = true;
        }
      }
      // Items were read whole and are not entered. Otherwise the walk climbs to the nearest
      // ancestor with a next sibling, and climbing back to root ends it.
      if (enter && node.first_child()) {
        node = node.first_child();
        continue;
      }
      while (node != root && !node.next_sibling()) node = node.parent();
      if (node == root) break;
      node = node.next_sibling();
    }
  }

  TPodcastEpisode Result() {
    // Only without any qualifying dated item; lastItem_ may lack an enclosure, which leaves
    // EpisodeUrl empty.
    if (!bestDate_ && !latestOnly_ && lastItem_) {
      episode_.EpisodeUrl = lastItem_->url;
      episode_.EpisodeTitle = lastItem_->title;
    }
    return episode_;
  }

 private:
  void TakeItem(const FeedItem& item) {
    // Recorded for every item, even undated ones or ones without an enclosure, for the fallback in
    // Result.
    lastItem_ = item;
    if (!item.dateSeconds || item.url.empty()) return;
    // Less or equal keeps the first of equally dated items.
    if (bestDate_ && *item.dateSeconds <= *bestDate_) return;
    if (latestOnly_ && LocalDay(static_cast<std::time_t>(*item.dateSeconds)) != today_) return;
    bestDate_ = item.dateSeconds;
    episode_.EpisodeUrl = item.url;
    episode_.EpisodeTitle = item.title;
  }

  const bool latestOnly_;
  const int today_;
  TPodcastEpisode episode_;
  std::optional<int64_t> bestDate_;
  std::optional<FeedItem> lastItem_;
};

bool EndsWithPodcastWord(const std::string& address) {
  // Compared against the lowercased tail, so any case of the word matches.
  static const std::string kWord = " podcast";
  if (address.size() < kWord.size()) return false;
  for (size_t i = 0; i < kWord.size(); ++i) {
    const char c = address[address.size() - kWord.size() + i];
    if (std::tolower(static_cast<unsigned char>(c)) != kWord[i]) return false;
  }
  return true;
}

}  // namespace

TPodcastEpisode PickPodcastEpisode(const std::string& feedXml, bool latestOnly,
                                   std::chrono::system_clock::time_point now) {
  pugi::xml_document document;
  // A feed cut short keeps the part read before the fault.
  document.load_buffer(feedXml.data(), feedXml.size());
  FeedScan scan(latestOnly, std::chrono::system_clock::to_time_t(now));
  scan.Walk(document);
  return scan.Result();
}

TPodcastEpisode PickPodcastEpisode(const std::string& feedXml, bool latestOnly) {
  return PickPodcastEpisode(feedXml, latestOnly, std::chrono::system_clock::now());
}

TPodcastEpisode ParsePodcastFeed(const std::string& address, bool latestOnly, THTTPCancel* cancel) {
  std::string feedAddress = address;
  // 8 is the length of " podcast", the suffix just matched.
  if (EndsWithPodcastWord(feedAddress)) feedAddress.resize(feedAddress.size() - 8);
  std::string feedXml;
  try {
    std::unique_ptr<THTTPClient> client = CreateHTTPClient();
    client->SetConnectTimeout(kPodcastFeedTimeoutMs);
    client->SetReadTimeout(kPodcastFeedTimeoutMs);
    client->SetTotalTimeout(kPodcastFeedTotalTimeoutMs);
    client->SetCancel(cancel);
    THTTPEventClass::AttachLimit(*client, kPodcastFeedLimitBytes);
    feedXml = client->Get(feedAddress);
  } catch (const EHTTPClientError&) {
    // Any download failure parses as an empty document, which leaves every episode field empty.
    feedXml.clear();
  }
  return PickPodcastEpisode(feedXml, latestOnly);
}

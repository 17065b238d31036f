// The network stream client against servers that answer slowly or never: the main thread goes
// on while an artwork download waits, and a feed download that never ends holds no connect
// thread once its stream is gone.
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "LoopbackHttpServer.h"
#include "NetworkStreamFixture.h"

namespace netstreamtest {
namespace {

constexpr size_t kBytesPerSecond = 16000;  // 128 kbit/s

// Threads of this process with the name `name`.
int ThreadsNamed(const std::string& name) {
  int count = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string text;
    std::getline(comm, text);
    count += text == name ? 1 : 0;
  }
  return count;
}

class NetworkStreamSlowServerTest : public NetworkStreamTest {
 protected:
  LoopbackHttpServer server_;
};

TEST_F(NetworkStreamSlowServerTest, AnArtworkServerThatNeverAnswersHoldsUpNoTitle) {
  server_.ServeNothing("/v2/playingart");
  StreamScript v2;
  v2.body = ToneMp3();
  v2.endless = true;
  v2.bytesPerSecond = kBytesPerSecond;
  v2.metaIntervalBytes = 8192;
  v2.titles = {"One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine", "Ten"};  // two a second
  v2.headers = {{"icy-name", "Loopback FM"},
                {"icy-notice2", "SHOUTcast DNAS/posix(linux x64) v2.6.0.750"}};
  server_.Serve("/v2/", v2);

  Open(server_.Url("/v2/"), 1000, 3000);
  stream_->SetDisableTitleSync(true);
  // Titles keep changing while the first artwork request waits. (Readiness and the first title
  // each post a title notice; both may arrive after the first change, so they may say the same.)
  const auto distinctTitles = [&] {
    std::set<std::string> titles;
    for (const Notice& notice : notices_) {
      if (notice.code == NETSTREAM_NOTIFY_TITLE) titles.insert(notice.title);
    }
    return titles.size();
  };
  ASSERT_TRUE(PumpUntil([&] { return distinctTitles() >= 2 || Has(NETSTREAM_NOTIFY_ERROR); }));
  ASSERT_FALSE(Has(NETSTREAM_NOTIFY_ERROR)) << stream_->ErrCode();
  EXPECT_GE(server_.Requests("/v2/playingart"), 1);
  EXPECT_TRUE(stream_->Artwork().empty());
  // Ends the download that still waits for its answer.
  stream_.reset();
}

TEST_F(NetworkStreamSlowServerTest, AFeedThatTricklesForEverHoldsNoConnectThreadOnceItsStreamIsGone) {
  StreamScript trickle;  // a byte now and then: never silent long enough for the read time-out
  trickle.contentType = "application/rss+xml";
  trickle.body = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Slow</title>";
  trickle.endless = true;
  trickle.bytesPerSecond = 1;
  server_.Serve("/slow.xml", trickle);
  const int threadsBefore = ThreadsNamed("NSConnect");

  // A reader reconnects such a stream again and again.
  constexpr int kStreams = 3;
  for (int i = 1; i <= kStreams; ++i) {
    Open(server_.Url("/slow.xml"), 1000, 3000);
    ASSERT_TRUE(PumpUntil([&] { return server_.Requests("/slow.xml") == i; }));
    stream_.reset();
    BASS_StreamFree(mixer_);
    mixer_ = 0;
  }
  EXPECT_TRUE(PumpUntil([&] { return ThreadsNamed("NSConnect") == threadsBefore; }))
      << ThreadsNamed("NSConnect") - threadsBefore << " connect threads left";
  EXPECT_FALSE(Has(NETSTREAM_NOTIFY_ERROR));
}

}  // namespace
}  // namespace netstreamtest

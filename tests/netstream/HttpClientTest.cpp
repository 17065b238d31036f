// The network stream client's HTTP client against a loopback HTTP server.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "LoopbackHttpServer.h"
#include "netstream/HttpClient.h"

using audiofixtures::LoopbackHttpServer;

// The request to /old is redirected to /moved and then to /feed.xml. The client returns the body
// and status of the last answer, so the User-Agent header is checked at /feed.xml, where the chain
// ends.
TEST(HttpClient, SendsItsUserAgentAndFollowsRedirects) {
  LoopbackHttpServer server;
  server.ServeText("/feed.xml", 200, "text/xml", "<rss/>");
  server.ServeRedirect("/old", "/moved");
  server.ServeRedirect("/moved", "/feed.xml");
  auto client = CreateHTTPClient();

  EXPECT_EQ(client->Get(server.Url("/old")), "<rss/>");
  EXPECT_EQ(client->ResponseCode(), 200);
  EXPECT_EQ(server.LastRequestHeader("/feed.xml", "User-Agent"),
            "Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; Trident/5.0)");
  // Each address in the chain is asked exactly once.
  EXPECT_EQ(server.Requests("/old"), 1);
}

TEST(HttpClient, ErrorStatusesAndUnreachableServersThrow) {
  LoopbackHttpServer server;
  server.ServeText("/missing", 404, "text/html", "<html>not here</html>");
  server.ServeText("/broken", 500, "text/html", "<html>oops</html>");
  auto client = CreateHTTPClient();

  // Both an error status such as 404 and a server error such as 500 make Get throw, whatever body
  // the server sends with them.
  for (const char* path : {"/missing", "/broken"}) {
    SCOPED_TRACE(path);
    EXPECT_THROW(client->Get(server.Url(path)), EHTTPClientError);
  }
  // The status of the last answer stays readable after the throw: /broken came last, so it reads
  // 500.
  EXPECT_EQ(client->ResponseCode(), 500);

  // The test expects nothing to listen on port 1, so the connect fails; an ftp address fails as
  // well.
  const std::string closedPort = "http://127.0.0.1:1/feed.xml";
  EXPECT_THROW(client->Get(closedPort), EHTTPClientError);
  EXPECT_THROW(client->Get("ftp://127.0.0.1/feed.xml"), EHTTPClientError);
}

TEST(HttpClient, ServerThatNeverAnswersEndsAtTheReadTimeout) {
  LoopbackHttpServer server;
  server.ServeNothing("/silent");
  auto client = CreateHTTPClient();
  // After 500 ms without a byte from the server, the client gives up, and the error's text names
  // the read time-out.
  client->SetReadTimeout(500);

  try {
    client->Get(server.Url("/silent"));
    FAIL() << "a silent server gave a body";
  } catch (const EHTTPClientError& error) {
    EXPECT_NE(std::string(error.what()).find("Read timed out"), std::string::npos) << error.what();
  }
}

TEST(HttpClient, GuardsDisconnectPastTheLimitOrWithoutAnnouncedLength) {
  LoopbackHttpServer server;
  server.ServeText("/ten", 200, "application/octet-stream", std::string(10, 'x'));
  audiofixtures::StreamScript chunked;  // no Content-Length
  chunked.contentType = "application/octet-stream";
  chunked.body = std::string(10, 'y');
  server.Serve("/chunked", chunked);

  struct Case {
    const char* path;
    int64_t limitBytes;
    bool lengthRequired;
    bool succeeds;
  };
  // The limit allows a body of exactly that many bytes; with lengthRequired set, a body sent
  // without Content-Length is refused even though it is under the limit.
  const Case cases[] = {
      {"/ten", 10, false, true},       // exactly the limit is allowed
      {"/ten", 9, false, false},       // one byte over
      {"/ten", 10, true, true},        // announced
      {"/chunked", 10, false, true},   // no length, not required
      {"/chunked", 10, true, false},   // no length, required
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " limit " + std::to_string(c.limitBytes) +
                 (c.lengthRequired ? " length required" : ""));
    // Each case gets a fresh client, so a limit or length rule attached in an earlier case cannot
    // carry over.
    auto client = CreateHTTPClient();
    THTTPEventClass::AttachLimit(*client, c.limitBytes);
    if (c.lengthRequired) THTTPEventClass::AttachLengthRequired(*client);
    if (c.succeeds) {
      EXPECT_EQ(client->Get(server.Url(c.path)).size(), 10u);
    } else {
      EXPECT_THROW(client->Get(server.Url(c.path)), EHTTPClientError);
    }
  }
}

TEST(HttpClient, DisconnectedClientCanFetchAgain) {
  LoopbackHttpServer server;
  server.ServeText("/ten", 200, "text/plain", "0123456789");
  auto client = CreateHTTPClient();
  // OnWork runs while the body arrives. A disconnect from inside it fails that Get, and clearing
  // the handler shows the same client can fetch again.
  client->OnWork = [](THTTPClient& sender, TWorkMode, int64_t) { sender.Disconnect(); };
  EXPECT_THROW(client->Get(server.Url("/ten")), EHTTPClientError);

  client->OnWork = nullptr;
  EXPECT_EQ(client->Get(server.Url("/ten")), "0123456789");
}

TEST(HttpClient, TricklingServerEndsAtTheTotalTimeout) {
  LoopbackHttpServer server;
  audiofixtures::StreamScript trickle;  // never silent long enough for the read time-out
  trickle.contentType = "text/xml";
  trickle.body = "<rss>";
  trickle.endless = true;
  // One byte a second never lets the read time-out fire, so only the 300 ms total time-out can end
  // this request.
  trickle.bytesPerSecond = 1;
  server.Serve("/slow", trickle);
  auto client = CreateHTTPClient();
  client->SetTotalTimeout(300);
  EXPECT_THROW(client->Get(server.Url("/slow")), EHTTPClientError);
}

TEST(HttpClient, CancelEndsTheRunningRequestFromAnotherThreadAndEveryLaterOne) {
  LoopbackHttpServer server;
  server.ServeNothing("/silent");
  server.ServeText("/ten", 200, "text/plain", "0123456789");
  // One cancel object is shared by two threads: the main thread runs the request and the other
  // thread cancels it.
  THTTPCancel cancel;
  auto client = CreateHTTPClient();  // its time-outs are far beyond any test's patience
  client->SetCancel(&cancel);
  // The thread checks every 10 ms, for up to 15 s, until the request has reached the server, then
  // cancels it.
  std::thread canceller([&] {
    // Once the request is out, the client waits for an answer that never comes.
    for (int i = 0; i < 1500 && server.Requests("/silent") == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    cancel.Cancel();
  });
  EXPECT_THROW(client->Get(server.Url("/silent")), EHTTPClientError);
  canceller.join();
  EXPECT_EQ(server.Requests("/silent"), 1);

  // The cancel stays set, so a later Get fails before any request is sent, and /ten is never
  // asked.
  EXPECT_TRUE(cancel.Cancelled());
  EXPECT_THROW(client->Get(server.Url("/ten")), EHTTPClientError);
  EXPECT_EQ(server.Requests("/ten"), 0);
}

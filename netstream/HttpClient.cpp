/*
 * Runs one blocking HTTP GET per call. The easy handle is driven through a private multi handle so
 * that Disconnect, from any thread, can wake the wait at once. Get sets the options and Perform
 * loops until libcurl reports the transfer done or FDisconnected is set. Meanwhile the write and
 * progress callbacks fill a Transfer on Get's stack with the body, the time of the last data and
 * the first-block flag. THTTPCancel remembers the client running under it so that Cancel can reach
 * Disconnect. Get then turns the outcome into the body or an EHTTPClientError.
 */
#include "netstream/HttpClient.h"

#include <curl/curl.h>

#include <atomic>
#include <chrono>

#include "audiolib/net/HttpDownload.h"

const char* const kHttpClientUserAgent =
    "Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; Trident/5.0)";

namespace {

using Clock = std::chrono::steady_clock;

// Longest sleep of a transfer between looks at its time-outs (a Disconnect wakes it at once).
constexpr int kPollMs = 200;

// Scoped owner of one easy handle; init can leave it null, which Get checks before any use.
struct EasyHandle {
  CURL* easy = curl_easy_init();
  ~EasyHandle() {
    if (easy) curl_easy_cleanup(easy);
  }
};

}  // namespace

// What the callbacks of one Get share with it; lives on Get's stack frame.
struct THTTPClient::Transfer {
  Transfer(THTTPClient& owner, CURL* handle) : client(owner), easy(handle) {}
  THTTPClient& client;
  CURL* easy;
  std::string body;
  // Set by the first OnBody call so OnWorkBegin fires once; Get reads it to fire OnWorkBegin
  // itself for a success with no body block.
  bool bodyStarted = false;
  // Set only by OnProgress when it aborts for silence, so Get can tell this abort apart from a
  // Disconnect.
  bool readTimedOut = false;
  // -1 matches no byte count, so the first progress call, even one reporting 0 bytes, counts as
  // new data and restarts the silence clock.
  int64_t lastCount = -1;
  Clock::time_point lastDataTime = Clock::now();
};

THTTPClient::THTTPClient() = default;
THTTPClient::~THTTPClient() = default;

// Setting the flag and calling Disconnect under the lock Attach takes means a Get either fails in
// Attach or is running and gets disconnected.
void THTTPCancel::Cancel() {
  const std::lock_guard lock(FLock);
  FCancelled = true;
  if (FRunning) FRunning->Disconnect();
}

bool THTTPCancel::Cancelled() const {
  const std::lock_guard lock(FLock);
  return FCancelled;
}

bool THTTPCancel::Attach(THTTPClient& client) {
  const std::lock_guard lock(FLock);
  if (FCancelled) return false;
  FRunning = &client;
  return true;
}

void THTTPCancel::Detach(THTTPClient& client) {
  const std::lock_guard lock(FLock);
  // Clears only when the pointer still names this client.
  if (FRunning == &client) FRunning = nullptr;
}

void THTTPClient::Disconnect() {
  // The flag comes first: the loop and both callbacks read it. With no transfer running FMulti is
  // null and only the flag stays set, and the next Get clears it.
  FDisconnected = true;
  WakeTransfer();
}

void THTTPClient::WakeTransfer() {
  const std::lock_guard lock(FMultiLock);
  // Holding FMultiLock keeps Perform from cleaning up the multi handle between the check and the
  // wakeup.
  if (FMulti) curl_multi_wakeup(static_cast<CURLM*>(FMulti));
}

int THTTPClient::Perform(Transfer& transfer) {
  CURLM* multi = curl_multi_init();
  if (!multi || curl_multi_add_handle(multi, transfer.easy) != CURLM_OK) {
    if (multi) curl_multi_cleanup(multi);
    throw EHTTPClientError("The HTTP client could not be set up.");
  }
  {
    const std::lock_guard lock(FMultiLock);
    FMulti = multi;
  }
  // Stays the result when the loop ends on FDisconnected before a done message; Get reports the
  // disconnect from the flag anyway.
  CURLcode result = CURLE_ABORTED_BY_CALLBACK;
  while (!FDisconnected) {
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      break;
    }
    bool done = false;
    int queued = 0;
    // Drains every queued message; only one easy handle is added, so a CURLMSG_DONE carries its
    // result.
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      result = message->data.result;
      done = true;
    }
    if (done) break;
    // Waits at most kPollMs for socket activity or a wakeup, so FDisconnected is rechecked even on
    // a silent connection.
    curl_multi_poll(multi, nullptr, 0, kPollMs, nullptr);
  }
  {
    // Cleared before cleanup so a concurrent WakeTransfer never wakes a freed handle.
    const std::lock_guard lock(FMultiLock);
    FMulti = nullptr;
  }
  curl_multi_remove_handle(multi, transfer.easy);
  curl_multi_cleanup(multi);
  return result;
}

std::string THTTPClient::Get(const std::string& url) {
  try {
    audiolib::HttpDownload::InitCurl();
  } catch (const std::exception&) {
    throw EHTTPClientError("The HTTP client could not be set up.");
  }
  EasyHandle handle;
  if (!handle.easy) throw EHTTPClientError("The HTTP client could not be set up.");
  // The response code reads 0 until a status arrives.
  FResponseCode = 0;
  FDisconnected = false;
  if (FCancel && !FCancel->Attach(*this)) throw EHTTPClientError("Transfer aborted by the client: " + url);
  // Detaches on every exit, including the throws below, so a later Cancel never disconnects a
  // client no longer running under the token.
  struct CancelAttachment {
    THTTPCancel* cancel;
    THTTPClient& client;
    ~CancelAttachment() {
      if (cancel) cancel->Detach(client);
    }
  } attachment{FCancel, *this};
  // The callbacks get this frame's address through WRITEDATA and XFERINFODATA and run only inside
  // Perform.
  Transfer transfer(*this, handle.easy);

  audiolib::DownloadSettings settings;
  settings.url = url;
  settings.userAgent = FUserAgent;
  audiolib::HttpDownload::ApplyRequestOptions(handle.easy, settings);
  // A value of 0 or less leaves libcurl's own connect limit; below, it means no total limit.
  if (FConnectTimeout > 0) {
    curl_easy_setopt(handle.easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(FConnectTimeout));
  }
  if (FTotalTimeout > 0) {
    curl_easy_setopt(handle.easy, CURLOPT_TIMEOUT_MS, static_cast<long>(FTotalTimeout));
  }
  curl_easy_setopt(handle.easy, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_0));
  // An error status ends the request before its body: no events for an error page.
  curl_easy_setopt(handle.easy, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(handle.easy, CURLOPT_WRITEFUNCTION, &THTTPClient::OnBody);
  curl_easy_setopt(handle.easy, CURLOPT_WRITEDATA, &transfer);
  // Progress calls are off by default; enabling them lets OnProgress enforce the read time-out and
  // see a Disconnect even while no body arrives.
  curl_easy_setopt(handle.easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(handle.easy, CURLOPT_XFERINFOFUNCTION, &THTTPClient::OnProgress);
  curl_easy_setopt(handle.easy, CURLOPT_XFERINFODATA, &transfer);

  const auto result = static_cast<CURLcode>(Perform(transfer));
  long status = 0;
  curl_easy_getinfo(handle.easy, CURLINFO_RESPONSE_CODE, &status);
  FResponseCode = static_cast<int>(status);

  if (result == CURLE_OK && !transfer.bodyStarted) {
    // An empty body still announces its length (none, or 0) to the guards.
    OnBody(nullptr, 1, 0, &transfer);
  }
  // Both aborts reach libcurl as a callback or write error, so only the flags say which one
  // happened; they are checked before the result code.
  if (transfer.readTimedOut) throw EHTTPClientError("Read timed out: " + url);
  if (FDisconnected) throw EHTTPClientError("Transfer aborted by the client: " + url);
  // Example: a 404 under FAILONERROR gives "HTTP error 404: " followed by the address.
  if (result == CURLE_HTTP_RETURNED_ERROR) {
    throw EHTTPClientError("HTTP error " + std::to_string(status) + ": " + url);
  }
  if (result != CURLE_OK) {
    throw EHTTPClientError(std::string(curl_easy_strerror(result)) + ": " + url);
  }
  return std::move(transfer.body);
}

// The first call also reports the announced length: -1 (unknown) and 0 both reach OnWorkBegin as
// 0. Get's own call passes no data, and its return value is unused.
size_t THTTPClient::OnBody(char* data, size_t size, size_t count, void* self) {
  auto& transfer = *static_cast<Transfer*>(self);
  THTTPClient& client = transfer.client;
  const size_t bytes = size * count;
  if (!transfer.bodyStarted) {
    transfer.bodyStarted = true;
    curl_off_t announced = -1;
    curl_easy_getinfo(transfer.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    if (client.OnWorkBegin) client.OnWorkBegin(client, TWorkMode::wmRead, announced > 0 ? announced : 0);
  }
  // Checked before appending so a Disconnect from OnWorkBegin drops this block.
  if (client.FDisconnected) return CURL_WRITEFUNC_ERROR;
  if (bytes == 0) return 0;
  transfer.body.append(data, bytes);
  transfer.lastDataTime = Clock::now();
  if (client.OnWork) client.OnWork(client, TWorkMode::wmRead, static_cast<int64_t>(transfer.body.size()));
  // Checked again so a guard that disconnects inside OnWork stops libcurl on this very block.
  return client.FDisconnected ? CURL_WRITEFUNC_ERROR : bytes;
}

// Returning non-zero aborts the transfer. Example: FReadTimeout 25000 and downNow stuck at 4096
// for 25001 ms set readTimedOut and abort.
int THTTPClient::OnProgress(void* self, int64_t, int64_t downNow, int64_t, int64_t) {
  auto& transfer = *static_cast<Transfer*>(self);
  THTTPClient& client = transfer.client;
  if (client.FDisconnected) return 1;
  const Clock::time_point now = Clock::now();
  if (downNow != transfer.lastCount) {
    transfer.lastCount = downNow;
    transfer.lastDataTime = now;
  } else if (client.FReadTimeout > 0 &&
             now - transfer.lastDataTime > std::chrono::milliseconds(client.FReadTimeout)) {
    transfer.readTimedOut = true;
    return 1;
  }
  return 0;
}

void THTTPEventClass::OnHTTPWork(THTTPClient& ASender, TWorkMode, int64_t AWorkCount) {
  // Strictly greater: with a Tag of 20971520, a total of exactly that passes and one byte more
  // disconnects.
  if (AWorkCount > ASender.Tag()) ASender.Disconnect();
}

void THTTPEventClass::OnHTTPWorkBegin(THTTPClient& ASender, TWorkMode, int64_t AWorkCountMax) {
  // 0 stands for both no Content-Length and an announced length of 0.
  if (AWorkCountMax == 0) ASender.Disconnect();
}

void THTTPEventClass::AttachLimit(THTTPClient& client, int64_t limitBytes) {
  // Replaces any OnWork handler already set.
  client.SetTag(limitBytes);
  client.OnWork = &THTTPEventClass::OnHTTPWork;
}

void THTTPEventClass::AttachLengthRequired(THTTPClient& client) {
  client.OnWorkBegin = &THTTPEventClass::OnHTTPWorkBegin;
}

std::unique_ptr<THTTPClient> CreateHTTPClient() {
  auto client = std::make_unique<THTTPClient>();
  // These override the constructor defaults, which are the same 25000 ms.
  client->SetConnectTimeout(25000);
  client->SetReadTimeout(25000);
  client->SetUserAgent(kHttpClientUserAgent);
  return client;
}

// One artwork download of a network stream on a thread of its own: a slow or silent server must
// hold up neither the title notices nor the stream's end on the main thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "netstream/HttpClient.h"
#include "platform/WinTypes.h"

class TArtworkFetch {
 public:
  // Starts fetching `address` (limits in Artwork.h). When the download has ended, posts
  // WM_NETSTREAM_INTERNAL with NETSTREAM_INTERNAL_ARTWORK and lParam `id` to `wnd`. Any thread;
  // throws std::system_error when no thread can be started.
  TArtworkFetch(std::string address, HWND wnd, LPARAM id);
  // Ends a download still running at once and joins the thread; the notice may then still be
  // queued, so its receiver checks the id. The owner's thread.
  ~TArtworkFetch();
  TArtworkFetch(const TArtworkFetch&) = delete;
  TArtworkFetch& operator=(const TArtworkFetch&) = delete;

  LPARAM Id() const { return FId; }
  // After the notice: the picture, or nothing when the download failed. Joins the thread first
  // (it has posted its notice and ends at once). The owner's thread, once.
  std::optional<std::vector<uint8_t>> TakePicture();

 private:
  void Run();

  const std::string FAddress;
  const HWND FWnd;
  const LPARAM FId;
  THTTPCancel FCancel;
  std::optional<std::vector<uint8_t>> FPicture;  // the thread's until it is joined
  std::thread FThread;                           // last: starts once the rest is set
};

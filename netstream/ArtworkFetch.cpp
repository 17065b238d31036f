/*
 * Runs FetchArtwork on a thread of its own, keeps the picture and posts a notice when done; the
 * owner collects it with TakePicture, or the destructor cancels and joins.
 */
#include "netstream/ArtworkFetch.h"

#include <utility>

#include "netstream/Artwork.h"
#include "netstream/audio_netstream.h"
#include "platform/MessageWindow.h"

TArtworkFetch::TArtworkFetch(std::string address, HWND wnd, LPARAM id)
    : FAddress(std::move(address)), FWnd(wnd), FId(id), FThread([this] { Run(); }) {}

TArtworkFetch::~TArtworkFetch() {
  // Cancelling first lets the join end early instead of waiting out a whole download.
  FCancel.Cancel();
  if (FThread.joinable()) FThread.join();
}

std::optional<std::vector<uint8_t>> TArtworkFetch::TakePicture() {
  if (FThread.joinable()) FThread.join();
  return std::move(FPicture);
}

void TArtworkFetch::Run() {
  std::vector<uint8_t> picture;
  if (FetchArtwork(FAddress, picture, &FCancel)) FPicture = std::move(picture);
  PostMessage(FWnd, WM_NETSTREAM_INTERNAL, NETSTREAM_INTERNAL_ARTWORK, FId);
}

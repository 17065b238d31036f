/*
 * Opens a file's decoder and wraps it in a channel that reads the decoder in one of two ways,
 * chosen once in the constructor from the flags: directly in the reader's thread, or through a
 * FileReadAhead. Produce and Seek each go to the read-ahead when there is one, else to the
 * decoder. OnFreed stops the read-ahead thread.
 */
#include "audiolib/streams/FileStream.h"

#include <algorithm>

#include "audiolib/base/Config.h"
#include "audiolib/base/ErrorState.h"
#include "audiolib/streams/LoopingRead.h"

namespace audiolib {

namespace {

bool DecodesAheadWith(DWORD flags) {
  return (flags & BASS_ASYNCFILE) != 0 || (flags & BASS_STREAM_DECODE) == 0;
}

// BASS_CONFIG_ASYNCFILE_BUFFER counts bytes of the file, which decode to several times as many:
// at least a second of decoded audio is kept ahead.
size_t ReadAheadBytes(const SampleFormat& format) {
  const size_t configured = Config::Instance().Get(BASS_CONFIG_ASYNCFILE_BUFFER);
  return std::max(configured, static_cast<size_t>(format.rate) * format.BytesPerFrame());
}

}  // namespace

std::shared_ptr<FileStream> FileStream::Open(const std::string& path, DWORD flags, int device) {
  auto decoder = std::make_unique<FileDecoder>(path, SampleFormat::TypeFromFlags(flags));
  return std::make_shared<FileStream>(std::move(decoder), path, flags, device);
}

FileStream::FileStream(std::unique_ptr<FileDecoder> decoder, std::string path, DWORD flags,
                       int device)
    : Channel(decoder->format(), flags & ~BASS_ASYNCFILE, decoder->ctype(), device),
      decoder_(std::move(decoder)),
      path_(std::move(path)) {
  if (DecodesAheadWith(flags)) {
    // The lambda reads the channel's flags at each end of the file, so a BASS_SAMPLE_LOOP change
    // made after opening takes effect.
    readAhead_ = std::make_unique<FileReadAhead>(*decoder_, ReadAheadBytes(format()), [this] {
      return (this->flags() & BASS_SAMPLE_LOOP) != 0;
    });
  }
}

QWORD FileStream::LengthBytes() const {
  if (decoder_->lengthFrames() < 0) throw AudioError(BASS_ERROR_NOTAVAIL);
  return static_cast<QWORD>(decoder_->lengthFrames()) * format().BytesPerFrame();
}

ReadResult FileStream::Produce(void* buffer, size_t bytes) {
  if (readAhead_) return readAhead_->Take(buffer, bytes);
  return ReadLooping(*decoder_, buffer, bytes, (flags() & BASS_SAMPLE_LOOP) != 0);
}

void FileStream::Seek(QWORD bytes) {
  const int64_t length = decoder_->lengthFrames();
  // Bytes round down to whole frames: with 4-byte frames, byte 10 seeks to frame 2. A frame equal
  // to the length is accepted as the end.
  const auto frame = static_cast<int64_t>(bytes / format().BytesPerFrame());
  if (length >= 0 && frame > length) throw AudioError(BASS_ERROR_POSITION);
  if (readAhead_) {
    readAhead_->Seek(frame);
  } else {
    decoder_->Seek(frame);
  }
}

void FileStream::OnFreed() {
  if (readAhead_) readAhead_->Stop();
}

}  // namespace audiolib

// A stream decoding a file.
#pragma once

#include <memory>
#include <string>

#include "audiolib/channels/Channel.h"
#include "audiolib/streams/FileDecoder.h"
#include "audiolib/streams/FileReadAhead.h"

namespace audiolib {

// With BASS_SAMPLE_LOOP the stream goes back to its start when it reaches the end and never
// ends; its position starts from 0 again (position syncs fire on every pass, END syncs never).
// A stream that plays on a device (not BASS_STREAM_DECODE) or is made with BASS_ASYNCFILE is
// decoded ahead on a thread of its own (FileReadAhead), so the thread that plays it never waits
// for the storage; its reads may then give no data for a while (silence where it plays) when the
// storage is slower than playing. A decode-only stream without BASS_ASYNCFILE decodes in its
// reader's thread.
class FileStream : public Channel {
 public:
  // Throws AudioError as FileDecoder does.
  static std::shared_ptr<FileStream> Open(const std::string& path, DWORD flags, int device);

  // `flags` may hold BASS_ASYNCFILE (not kept in the channel's flags).
  FileStream(std::unique_ptr<FileDecoder> decoder, std::string path, DWORD flags, int device);

  DWORD origres() const override { return decoder_->origres(); }
  const char* filename() const override { return path_.c_str(); }
  QWORD LengthBytes() const override;
  bool DecodesAhead() const { return readAhead_ != nullptr; }

 protected:
  ReadResult Produce(void* buffer, size_t bytes) override;
  void Seek(QWORD bytes) override;
  DWORD ChangeableFlags() const override { return BASS_SAMPLE_LOOP; }
  void OnFreed() override;

 private:
  const std::unique_ptr<FileDecoder> decoder_;  // used under the read lock, or by readAhead_
  const std::string path_;
  std::unique_ptr<FileReadAhead> readAhead_;  // declared after decoder_: stopped before it goes
};

}  // namespace audiolib

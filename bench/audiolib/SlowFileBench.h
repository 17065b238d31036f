// A file stream on slow storage, read as a device's update thread reads it, for audiolib_bench.
#pragma once

namespace slowfilebench {

// Reads `path` (any format) through storage that stalls `stallMs` on every `everyReads`-th read of
// 4 KiB, in 10 ms blocks every 10 ms of real time for `seconds`, decoded in the reading thread and
// then decoded ahead (BASS_ASYNCFILE); prints for each the longest read, the reads that took over
// 5 ms, and the blocks that came short (silence where it plays).
int Run(const char* path, double seconds, int stallMs, int everyReads);

}  // namespace slowfilebench

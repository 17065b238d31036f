// Cost of the automatic gain effect per sample (Google Benchmark): the processor alone, and as a DSP
// on a stereo float channel read with BASS_ChannelGetData (the DSP chain's own cost included).
// Run build/.../bench/playback/autoamp_bench; "ns_per_sample" is the figure (the library prints it
// with an "s" after it, as it does for every inverted rate; the number is nanoseconds).
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "audiolib/audiolib.h"
#include "playback/engines/AutoAmp.h"
#include "playback/engines/AutoGainProcessor.h"

namespace {

constexpr unsigned kRate = 48000;
constexpr unsigned kChans = 2;

// A quiet stereo tone, so the gain keeps moving toward its target.
std::vector<float> QuietTone(size_t frames) {
  std::vector<float> samples(frames * kChans);
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i] = 0.01f * static_cast<float>(std::sin(2 * std::numbers::pi * 440.0 * static_cast<double>(i / kChans) / kRate));
  }
  return samples;
}

void ReportPerSample(benchmark::State& state, size_t samplesPerIteration) {
  state.counters["ns_per_sample"] = benchmark::Counter(
      static_cast<double>(state.iterations() * samplesPerIteration) / 1e9,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_AutoGainProcessor(benchmark::State& state) {
  const size_t frames = static_cast<size_t>(state.range(0));
  const std::vector<float> tone = QuietTone(frames);
  std::vector<float> block(tone.size());
  TAutoGainProcessor processor;
  processor.Start(kRate, kChans);
  processor.SetPreset(TAutoAmpPreset{-18.0f, -60.0f, 3.0f, 0.0f});
  for (auto _ : state) {
    block = tone;
    processor.Process(block.data(), frames);
    benchmark::DoNotOptimize(block.data());
  }
  ReportPerSample(state, block.size());
}
BENCHMARK(BM_AutoGainProcessor)->Arg(441)->Arg(4096);

void BM_AutoAmpOnAChannel(benchmark::State& state) {
  const size_t frames = static_cast<size_t>(state.range(0));
  // A dummy stream runs its DSP chain over the caller's buffer.
  const HSTREAM stream = BASS_StreamCreate(kRate, kChans, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, STREAMPROC_DUMMY, nullptr);
  TAutoAmp amp;
  amp.SetPreset(TAutoAmpPreset{-18.0f, -60.0f, 3.0f, 0.0f});
  if (!amp.Add(stream, 0)) state.SkipWithError("the effect could not be added");
  const std::vector<float> tone = QuietTone(frames);
  std::vector<float> block(tone.size());
  for (auto _ : state) {
    block = tone;
    BASS_ChannelGetData(stream, block.data(), static_cast<DWORD>(block.size() * sizeof(float)));
    benchmark::DoNotOptimize(block.data());
  }
  ReportPerSample(state, block.size());
  amp.Remove();
  BASS_StreamFree(stream);
}
BENCHMARK(BM_AutoAmpOnAChannel)->Arg(441)->Arg(4096);

}  // namespace

BENCHMARK_MAIN();

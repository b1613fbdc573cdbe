#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <span>
#include <vector>

#include "platform/midi_synth.h"
#include "support/midi_file_builder.h"

namespace {

constexpr uint32_t kPeriod = 1024;
constexpr uint32_t kRate = 44100;
constexpr double kSeconds = 10;
constexpr double kPeriodMs = 1000.0 * kPeriod / kRate;  // 23.2 ms

// Ten channels of General MIDI instruments: eighth-note chords over a walking bass, about
// 40 notes sounding at once.
std::string DensePiece() {
  constexpr uint32_t kEighth = tarn::kMidiTestDivision / 2;
  const uint32_t end = uint32_t(kSeconds * 2 * tarn::kMidiTestDivision);
  std::vector<tarn::MidiTestNote> notes;
  for (uint32_t tick = 0; tick < end; tick += kEighth) {
    const uint8_t root = uint8_t(48 + (tick / kEighth) % 12);
    for (uint8_t channel = 0; channel < 10; ++channel) {
      for (uint8_t step : {0, 4, 7, 12}) {
        notes.push_back(
            {tick, tick + 4 * kEighth, uint8_t(root + step + (channel % 3) * 12), channel, 90});
      }
    }
  }
  return tarn::MidiFileBuild(notes, end, {0, 24, 32, 40, 48, 56, 61, 73, 80, 88});
}

// 10 s of the piece through the synthesiser, period by period as the mixer renders it: the
// time taken as a share of the music's 10 s, and per period as a share of its 23 ms.
void MidiRender(benchmark::State& state) {
  const std::string piece = DensePiece();
  auto sequence = tarn::MidiSequence::Create(
      std::span(reinterpret_cast<const uint8_t*>(piece.data()), piece.size()), false);
  if (!sequence) {
    state.SkipWithError("the piece did not load");
    return;
  }
  std::vector<int32_t> mix(kPeriod * 2);
  const uint32_t periods = uint32_t(kSeconds * kRate / kPeriod);
  double total_ms = 0;
  double worst_period_ms = 0;
  for (auto _ : state) {
    sequence->Play(false);
    for (uint32_t i = 0; i < periods; ++i) {
      const auto start = std::chrono::steady_clock::now();
      sequence->Render(mix.data(), kPeriod);
      const std::chrono::duration<double, std::milli> took =
          std::chrono::steady_clock::now() - start;
      total_ms += took.count();
      worst_period_ms = std::max(worst_period_ms, took.count());
    }
    benchmark::DoNotOptimize(mix.data());
  }
  const double iterations = double(state.iterations());
  state.counters["to_10s"] = total_ms / iterations / (kSeconds * 1000);
  state.counters["period_to_23ms"] = total_ms / (iterations * periods) / kPeriodMs;
  state.counters["worst_period_to_23ms"] = worst_period_ms / kPeriodMs;
}
BENCHMARK(MidiRender)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/midi_synth.h"

// Our check, the synthesiser's load and 2 s of music rendered without a device, over any bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr uint32_t kPeriod = 1024;
  constexpr uint32_t kFrames = 2 * 44100;
  std::span<const uint8_t> midi(data, size);
  const bool valid = tarn::MidiFileCheck(midi);
  auto sequence = tarn::MidiSequence::Create(midi, false);
  if (sequence && !valid) __builtin_trap();
  if (!sequence || !sequence->Play(true)) return 0;
  std::vector<int32_t> mix(kPeriod * 2);
  for (uint32_t frame = 0; frame < kFrames; frame += kPeriod) sequence->Render(mix.data(), kPeriod);
  return 0;
}

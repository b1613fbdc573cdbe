#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "checksum_repair.h"
#include "sound/ogg_memory_stream.h"

// libvorbisfile leaks the headers of a link when a later link of a crafted multi-stream file
// fails to open (xiph/vorbis issue 125); that leak is the library's, not ours.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libvorbisfile.so";
}

// The whole decodes and the stream reader of a stream buffer's halves, over any image.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> image(data, size);
  tarn::WaveFormat format;
  std::vector<uint8_t> pcm;
  if (tarn::OggPcmDecode(image, &format, &pcm)) {
    if (!format.ToAudioFormat().IsPlayable() || pcm.size() % format.block_align != 0) {
      __builtin_trap();
    }
  }
  std::vector<uint8_t> wave;
  int32_t wave_size = tarn::OggWaveImageDecode(image, &wave);
  if (wave_size >= 0 && size_t(wave_size) != wave.size()) __builtin_trap();

  tarn::OggMemoryStream stream;
  if (stream.Open(image)) {
    std::vector<uint8_t> half(4096);
    for (int pass = 0; pass < 2; ++pass) {
      while (stream.Read(half) > 0) {
      }
      stream.Rewind();
    }
  }
  return 0;
}

// Mutated bytes with their page checksums made right again, so that most inputs reach the decoder.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size,
                                          unsigned int) {
  return tarn::fuzz::MutateAndRepair(data, size, max_size, tarn::fuzz::OggPageCrcsRepair);
}

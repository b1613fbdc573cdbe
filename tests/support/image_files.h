#pragma once

// Byte builders for the graphic files the engine reads: BMP, PNG (stored, unfiltered deflate)
// and the ".tng" container.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarn {

using Bytes = std::vector<uint8_t>;

// Pixels row by row from the top. For 1/4/8 bits they are palette indices; for 16 bits the raw
// 5-5-5 words; for 24 and 32 bits 0xAARRGGBB (alpha written only at 32 bits). The palette holds
// 0x00RRGGBB entries. A negative height writes the rows top-down.
Bytes BmpFile(int32_t width, int32_t height, int bitCount, const std::vector<uint32_t>& pixels,
              const std::vector<uint32_t>& palette = {});

// Raw samples row by row from the top, without filter bytes, as the colour type and bit depth
// pack them. The palette holds 0x00RRGGBB entries.
Bytes PngFile(uint32_t width, uint32_t height, int colourType, int bitDepth, const Bytes& samples,
              const std::vector<uint32_t>& palette = {});

// Rewrites the size that a PngFile's header declares (and the header's checksum), so that a small
// file can claim a large picture.
void PngSizeSet(Bytes& png, uint32_t width, uint32_t height);

// A black 8-bit grey PNG, its data compressed about 160 to 1: a small file that decodes to a
// large picture.
Bytes PngBlankFile(uint32_t width, uint32_t height);

struct TngParts {
  Bytes colour;
  Bytes mask;
  Bytes animation;
  uint16_t colourKeyFlag = 0;
  uint32_t headerSize = 64;
};
// The header, then the colour image, the mask image and the animation block.
Bytes TngFile(const TngParts& parts);

}  // namespace tarn

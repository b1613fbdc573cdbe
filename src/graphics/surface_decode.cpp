/*
 * Recognises a graphic by its first bytes and passes it to the BMP, PNG or TNG decoder. A TNG
 * container is taken apart here: its header gives an offset and size for a colour image, a mask
 * image and an animation block, and a size of 0 means the part is absent. The colour image must
 * come before the mask, which is sized by it, and the keyed type is set after both because each
 * image decoder sets a type of its own.
 */
#include "graphics/surface_decode.h"

#include <algorithm>
#include <array>
#include <vector>

#include "graphics/surface_bmp.h"
#include "graphics/surface_png.h"
#include "shell/byte_reader.h"

namespace tarn {

namespace {

constexpr size_t kTngHeaderRead = 64;
constexpr uint16_t kTngColourKeyed = 2;

struct TngPart {
  uint32_t offset = 0;
  uint32_t size = 0;
};

struct TngHeader {
  uint16_t colourKeyFlag = 0;
  TngPart colour, mask, animation;
};

// The header-size field says how much of the first 64 bytes counts; the rest reads as zero.
std::optional<TngHeader> TngHeaderRead(std::span<const uint8_t> data) {
  const ByteReader file(data);
  const auto headerSize = file.U32(8);
  if (!headerSize) return std::nullopt;
  std::array<uint8_t, kTngHeaderRead> bytes{};
  // Bounded by the data as well, so a short file is not read past its end. A header size of 56
  // leaves the animation offset and size at zero, which SurfaceTngDecode takes as no animation.
  const size_t count = std::min<uint64_t>({*headerSize, kTngHeaderRead, data.size()});
  std::copy_n(data.begin(), count, bytes.begin());
  const ByteReader header(bytes);
  TngHeader h;
  // These reads always succeed: the array has 64 bytes and the last field ends at byte 64.
  h.colourKeyFlag = *header.U16(6);
  h.colour = {*header.U32(40), *header.U32(44)};
  h.mask = {*header.U32(48), *header.U32(52)};
  h.animation = {*header.U32(56), *header.U32(60)};
  return h;
}

enum class TngImageKind { Bmp, Png, Other };

TngImageKind TngImageKindOf(std::span<const uint8_t> image) {
  if (DataIsBmp(image)) return TngImageKind::Bmp;
  if (image.size() >= 4 && ((image[1] == 'P' && image[2] == 'N' && image[3] == 'G') ||
                            (image[1] == 'G' && image[2] == 'N' && image[3] == 'P'))) {
    return TngImageKind::Png;
  }
  return TngImageKind::Other;
}

// Containers may spell the PNG signature "GNP"; libpng wants it as "PNG".
std::vector<uint8_t> PngSignatureMended(std::span<const uint8_t> image) {
  // A copy, because the caller's bytes are read-only. The image must hold at least 4 bytes, which
  // TngImageKindOf has checked.
  std::vector<uint8_t> copy(image.begin(), image.end());
  copy[1] = 'P';
  copy[2] = 'N';
  copy[3] = 'G';
  return copy;
}

template <typename BmpDecoder, typename PngDecoder>
bool TngImageDecode(Surface& surface, std::span<const uint8_t> image, BmpDecoder bmp,
                    PngDecoder png) {
  switch (TngImageKindOf(image)) {
    case TngImageKind::Bmp:
      return bmp(surface, image);
    case TngImageKind::Png:
      // The mended copy is a temporary that lives until the decoder returns, which is long enough
      // as no decoder keeps a pointer to it.
      if (image[1] == 'G') return png(surface, PngSignatureMended(image));
      return png(surface, image);
    case TngImageKind::Other:
      break;
  }
  return true;  // an image of another kind is skipped
}

}  // namespace

bool DataIsBmp(std::span<const uint8_t> data) {
  return data.size() >= 2 && data[0] == 'B' && data[1] == 'M';
}

bool DataIsTng(std::span<const uint8_t> data) {
  return data.size() >= 3 && data[0] == 'T' && data[1] == 'N' && data[2] == 'G';
}

bool DataIsPng(std::span<const uint8_t> data) {
  return data.size() >= 4 && data[1] == 'P' && data[2] == 'N' && data[3] == 'G';
}

bool SurfaceDecode(Surface& surface, std::span<const uint8_t> data) {
  // Done before the magic tests, so data of an unknown kind leaves an empty surface instead of the
  // previous picture.
  SurfaceRelease(surface);
  if (DataIsBmp(data)) return SurfaceBmpDecode(surface, data);
  if (DataIsTng(data)) return SurfaceTngDecode(surface, data);
  if (DataIsPng(data)) return SurfacePngDecode(surface, data);
  return false;
}

bool SurfaceTngDecode(Surface& surface, std::span<const uint8_t> data) {
  // Nothing is released here: MaskLoadOnce calls this on a surface that may already have planes,
  // and a container without a colour part then leaves the colour plane in place.
  const auto header = TngHeaderRead(data);
  if (!header) return false;
  const ByteReader file(data);
  if (header->colour.size != 0) {
    // Offsets count from the start of the container, not from the end of its header.
    const auto image = file.Bytes(header->colour.offset, header->colour.size);
    if (!image) return false;
    if (!TngImageDecode(surface, *image, SurfaceBmpDecode, SurfacePngDecode)) return false;
  }
  if (header->mask.size != 0) {
    if (!surface.colourBitmap()) return false;
    const auto image = file.Bytes(header->mask.offset, header->mask.size);
    if (!image) return false;
    if (!TngImageDecode(surface, *image, SurfaceMaskBmpDecode, SurfaceMaskPngDecode)) return false;
  }
  if (header->animation.size != 0) {
    const auto block = file.Bytes(header->animation.offset, header->animation.size);
    if (!block) return false;
    AnimationTableLoad(surface.animation, *block);
  }
  // Keyed drawing reads the first colour pixel, so it needs a colour plane.
  if (header->colourKeyFlag == kTngColourKeyed && surface.colourPixels != nullptr) {
    // Replaces the opaque or masked type that the image decoders have just set.
    surface.type = kSurfaceKeyed;
  }
  return true;
}

}  // namespace tarn

/*
 * Decodes icon, cursor and animated cursor files into RGBA images and keeps the finished platform
 * cursors by file name. CursorDecode looks at the first four bytes: RIFF data goes to AniDecode,
 * which hands each stored frame to IconFileDecode, and other data goes there directly.
 * IconFileDecode picks one directory entry and passes its bytes to PngDecode or DibDecode.
 * CursorFileLoad puts a mutex-guarded map in front of reading and decoding, and CursorsReload
 * stores its results in the environment. Failure travels up as false, nullopt or nullptr, so a
 * cursor is made only from fully decoded frames.
 */
#include "shell/cursor_file.h"

#include <png.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "shell/archive.h"
#include "shell/byte_reader.h"
#include "shell/dib.h"

namespace tarn {

namespace {

constexpr uint16_t kIconType = 1;
constexpr uint16_t kCursorType = 2;
constexpr size_t kIconDirSize = 6;
constexpr size_t kIconDirEntrySize = 16;
constexpr int32_t kImageSideMax = 256;
constexpr int32_t kPreferredSide = 32;
constexpr uint32_t kAniFrameFlagIcon = 1;
constexpr uint32_t kAniJiffiesPerSecond = 60;
constexpr size_t kAniHeaderSize = 36;
// Frames of an animation are copies per step; a bound keeps a damaged file from exhausting memory.
constexpr size_t kAniPixelBytesMax = size_t(64) << 20;
constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool PngDecode(std::span<const uint8_t> bytes, CursorImage& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) return false;
  // The size is checked between reading the header and the pixels, so the buffer below takes at
  // most 256 * 256 * 4 = 262144 bytes.
  if (png.width == 0 || png.height == 0 || png.width > uint32_t(kImageSideMax) ||
      png.height > uint32_t(kImageSideMax)) {
    // A read that was begun but not finished holds libpng's state until it is freed.
    png_image_free(&png);
    return false;
  }
  png.format = PNG_FORMAT_RGBA;
  image.width = int32_t(png.width);
  image.height = int32_t(png.height);
  image.rgba.assign(PNG_IMAGE_SIZE(png), 0);
  if (!png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr)) {
    png_image_free(&png);
    return false;
  }
  return true;
}

// A device-independent bitmap of an icon: colour rows then the AND-mask rows, both bottom-up,
// the stored height counting both.
bool DibDecode(std::span<const uint8_t> bytes, CursorImage& image) {
  const ByteReader in(bytes);
  std::optional<DibImage> dib = DibHeaderRead(in, 0);
  if (!dib || dib->headerSize < kDibInfoHeaderSize || dib->topDown || dib->compression != kDibRgb) {
    return false;
  }
  const uint32_t bits = dib->bitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
  const int32_t width = dib->width;
  // The stored height covers both parts: 64 means 32 colour rows and 32 mask rows.
  const int32_t height = dib->height / 2;
  if (width < 1 || width > kImageSideMax || height < 1 || height > kImageSideMax) return false;
  dib->height = height;
  DibImage mask_rows;
  mask_rows.width = width;
  mask_rows.bitCount = 1;
  // For 32 by 32 at 4 bits, colour rows take 16 bytes and mask rows 4, so the mask begins 32 * 16
  // = 512 bytes after the colour table.
  const uint64_t color_stride = DibRowStride(*dib);
  const uint64_t mask_stride = DibRowStride(mask_rows);
  const uint64_t color_offset = dib->tableEnd;
  const uint64_t mask_offset = color_offset + color_stride * uint32_t(height);
  // This check and the next one cover each row read below, where the spans are indexed without
  // further tests. transparent_at may be called only when has_mask is true.
  if (!in.Holds(color_offset, color_stride * uint32_t(height))) return false;
  // Some 32-bit cursors leave out the mask; their alpha channel is the mask then.
  const bool has_mask = in.Holds(mask_offset, mask_stride * uint32_t(height));
  if (!has_mask && bits != 32) return false;

  image.width = width;
  image.height = height;
  image.rgba.assign(size_t(width) * size_t(height) * 4, 0);
  // Output row 0 is the last stored row, and the leftmost pixel is the top bit of its byte: x = 10
  // reads byte 1, shifted right by 7 - 2 = 5.
  auto transparent_at = [&](int32_t x, int32_t y) {
    const size_t mask_row = size_t(mask_offset) + size_t(height - 1 - y) * mask_stride;
    return ((bytes[mask_row + size_t(x) / 8] >> (7 - x % 8)) & 1) != 0;
  };
  bool any_alpha = false;
  for (int32_t y = 0; y < height; ++y) {
    const std::span<const uint8_t> row = bytes.subspan(
        size_t(color_offset) + size_t(height - 1 - y) * color_stride, size_t(DibRowBytes(*dib)));
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t pixel = DibPixel(*dib, row, x, true);
      uint8_t r = uint8_t(pixel >> 16), g = uint8_t(pixel >> 8), b = uint8_t(pixel);
      uint8_t a = bits == 32 ? uint8_t(pixel >> 24) : 255;
      any_alpha = any_alpha || (bits == 32 && a != 0);
      if (bits != 32 && has_mask && transparent_at(x, y)) {
        // A set mask bit over a coloured pixel inverts the screen, which a colour cursor cannot
        // do: it shows black, so that the shape stays visible.
        a = (r | g | b) != 0 ? 255 : 0;
        r = g = b = 0;
      }
      uint8_t* out = &image.rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
      out[0] = r;
      out[1] = g;
      out[2] = b;
      out[3] = a;
    }
  }
  // A 32-bit image with an all-zero alpha channel is an old one that relied on its mask.
  if (bits == 32 && !any_alpha && has_mask) {
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        image.rgba[(size_t(y) * size_t(width) + size_t(x)) * 4 + 3] =
            transparent_at(x, y) ? 0 : 255;
      }
    }
  }
  return true;
}

// One image of an icon-directory file (.cur or .ico): the one nearest 32 by 32.
std::optional<CursorImage> IconFileDecode(std::span<const uint8_t> bytes) {
  ByteReader in(bytes);
  if (!in.Holds(0, kIconDirSize) || in.U16(0).value_or(0) != 0) return std::nullopt;
  const uint16_t type = in.U16(2).value_or(0);
  const uint16_t count = in.U16(4).value_or(0);
  if ((type != kIconType && type != kCursorType) || count == 0) return std::nullopt;
  if (!in.Holds(kIconDirSize, uint64_t(count) * kIconDirEntrySize)) return std::nullopt;

  // Holds the byte offset of the chosen entry, not its index. The first entry replaces the 0,
  // because its distance is below INT32_MAX and count is at least 1.
  size_t best = 0;
  int32_t best_distance = INT32_MAX;
  for (size_t i = 0; i < count; ++i) {
    const size_t entry = kIconDirSize + i * kIconDirEntrySize;
    // Only the width byte is compared, and a stored 0 stands for 256. The strict comparison below
    // keeps the earlier entry on a tie: widths 16 and 48 are both 16 away from 32.
    const int32_t side = bytes[entry] == 0 ? kImageSideMax : bytes[entry];
    const int32_t distance = std::abs(side - kPreferredSide);
    if (distance < best_distance) {
      best_distance = distance;
      best = entry;
    }
  }
  const uint32_t size = in.U32(best + 8).value_or(0);
  const uint32_t offset = in.U32(best + 12).value_or(0);
  if (!in.Holds(offset, size)) return std::nullopt;
  std::span<const uint8_t> data = *in.Bytes(offset, size);

  CursorImage image;
  const bool png = data.size() >= sizeof kPngSignature &&
                   std::memcmp(data.data(), kPngSignature, sizeof kPngSignature) == 0;
  if (!(png ? PngDecode(data, image) : DibDecode(data, image))) return std::nullopt;
  // Only cursor entries keep a hotspot in these two fields, so an icon gets its centre. A hotspot
  // outside the chosen image is pulled to its edge: 40 in an image 32 wide becomes 31.
  if (type == kCursorType) {
    image.hotspot_x = std::min<int32_t>(in.U16(best + 4).value_or(0), image.width - 1);
    image.hotspot_y = std::min<int32_t>(in.U16(best + 6).value_or(0), image.height - 1);
  } else {
    image.hotspot_x = image.width / 2;
    image.hotspot_y = image.height / 2;
  }
  return image;
}

struct RiffChunk {
  uint32_t id;
  std::span<const uint8_t> data;
};

// Puts the first character in the lowest byte, the order in which a little-endian read returns it:
// "RIFF" gives 0x46464952. The array length of 5 admits four characters and the terminator, hence
// the space in "seq ".
constexpr uint32_t FourCc(const char (&text)[5]) {
  return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 |
         uint32_t(uint8_t(text[2])) << 16 | uint32_t(uint8_t(text[3])) << 24;
}

// The chunks of a RIFF body; a chunk that runs past the end ends the list.
std::vector<RiffChunk> RiffChunks(std::span<const uint8_t> body) {
  std::vector<RiffChunk> chunks;
  ByteReader in(body);
  uint64_t pos = 0;
  while (in.Holds(pos, 8)) {
    const uint32_t id = in.U32(size_t(pos)).value_or(0);
    const uint32_t size = in.U32(size_t(pos) + 4).value_or(0);
    if (!in.Holds(pos + 8, size)) break;
    chunks.push_back({id, *in.Bytes(pos + 8, size)});
    // Chunks are padded to an even length: a size of 5 advances by 8 + 5 + 1 = 14. The 64-bit
    // position keeps a size near 2^32 from wrapping it back to an earlier chunk.
    pos += 8 + uint64_t(size) + (size & 1);
  }
  return chunks;
}

// Works in two passes. The first gathers header, rates, sequence and frames in whatever order the
// chunks come; the second expands them into one image per step. A single undecodable frame rejects
// the file, since dropping it would shift the frame numbers the sequence refers to.
std::optional<std::vector<CursorImage>> AniDecode(std::span<const uint8_t> bytes) {
  ByteReader in(bytes);
  if (!in.Holds(0, 12) || in.U32(8).value_or(0) != FourCc("ACON")) return std::nullopt;
  // The RIFF size includes the four bytes of "ACON", which the body leaves out. A size below 4
  // gives an empty body, and one beyond the data is cut to what is there.
  const uint32_t riff_size = in.U32(4).value_or(0);
  std::span<const uint8_t> body =
      bytes.subspan(12, std::min<size_t>(bytes.size() - 12, riff_size < 4 ? 0 : riff_size - 4));
  std::optional<ByteReader> header;
  std::span<const uint8_t> rates, sequence;
  std::vector<CursorImage> frames;
  for (const RiffChunk& chunk : RiffChunks(body)) {
    // The minimum of 36 bytes covers the last header field read here, four bytes at offset 32.
    if (chunk.id == FourCc("anih") && chunk.data.size() >= kAniHeaderSize) {
      header.emplace(chunk.data);
    } else if (chunk.id == FourCc("rate")) {
      rates = chunk.data;
    } else if (chunk.id == FourCc("seq ")) {
      sequence = chunk.data;
    } else if (chunk.id == FourCc("LIST") && chunk.data.size() >= 4 &&
               ByteReader(chunk.data).U32(0).value_or(0) == FourCc("fram")) {
      for (const RiffChunk& frame : RiffChunks(chunk.data.subspan(4))) {
        if (frame.id != FourCc("icon")) continue;
        std::optional<CursorImage> image = IconFileDecode(frame.data);
        if (!image) return std::nullopt;
        frames.push_back(std::move(*image));
      }
    }
  }
  // Frames stored as raw bitmaps instead of icon files are not used by cursor makers.
  if (!header || !(header->U32(32).value_or(0) & kAniFrameFlagIcon) || frames.empty())
    return std::nullopt;
  const uint32_t default_rate = header->U32(28).value_or(0);
  uint32_t steps = header->U32(8).value_or(0);
  // A header without a step count shows each frame once.
  if (steps == 0) steps = uint32_t(frames.size());

  std::vector<CursorImage> shown;
  size_t pixel_bytes = 0;
  for (uint32_t step = 0; step < steps; ++step) {
    uint32_t frame = step;
    if (!sequence.empty()) {
      // A sequence shorter than the step count rejects the file, while a short rate table only
      // falls back to the default rate.
      if (sequence.size() / 4 <= step) return std::nullopt;
      frame = ByteReader(sequence).U32(step * 4).value_or(0);
    }
    if (frame >= frames.size()) return std::nullopt;
    uint32_t jiffies = default_rate;
    if (rates.size() / 4 > step) jiffies = ByteReader(rates).U32(step * 4).value_or(0);
    // The step count comes from the file and may be any 32-bit value, so the total is tested
    // before each copy. Frames of 32 by 32 take 4096 bytes each, which allows 16384 steps.
    pixel_bytes += frames[frame].rgba.size();
    if (pixel_bytes > kAniPixelBytesMax) return std::nullopt;
    // Copied, not moved, because a sequence may show the same frame in several steps.
    CursorImage image = frames[frame];
    // The product is formed in 64 bits, since large rates times 1000 exceed 32. The division
    // rounds down: 10 jiffies become 166 ms.
    image.duration_ms = uint32_t(uint64_t(jiffies) * 1000 / kAniJiffiesPerSecond);
    shown.push_back(std::move(image));
  }
  return shown;
}

std::mutex& CacheMutex() {
  static std::mutex mutex;
  return mutex;
}

// Callers must hold CacheMutex while they use the map. Entries are added but not removed here, so
// a name keeps the cursor it first got.
std::map<std::string, const Cursor*>& Cache() {
  static std::map<std::string, const Cursor*> cache;
  return cache;
}

}  // namespace

std::optional<std::vector<CursorImage>> CursorDecode(std::span<const uint8_t> bytes) {
  ByteReader in(bytes);
  if (in.Holds(0, 4) && in.U32(0).value_or(0) == FourCc("RIFF")) return AniDecode(bytes);
  std::optional<CursorImage> image = IconFileDecode(bytes);
  if (!image) return std::nullopt;
  return std::vector<CursorImage>{std::move(*image)};
}

// The lock covers only the map accesses, so reading and decoding one file does not block lookups
// of others. Failures are not remembered: a name that did not load is tried again on the next
// call.
const Cursor* CursorFileLoad(std::string_view name) {
  const std::string key(name);
  {
    std::lock_guard lock(CacheMutex());
    auto found = Cache().find(key);
    if (found != Cache().end()) return found->second;
  }
  FileReadResult file = GameFileRead(name);
  if (!file.ok) return nullptr;
  // The decoder gets the buffer without its last byte, so a successful read must return at least
  // one byte.
  std::optional<std::vector<CursorImage>> frames =
      CursorDecode(std::span(file.data).first(file.data.size() - 1));
  if (!frames) return nullptr;
  const Cursor* cursor = CursorCreateFromImages(std::move(*frames));
  if (cursor == nullptr) return nullptr;
  std::lock_guard lock(CacheMutex());
  Cache().emplace(key, cursor);
  return cursor;
}

void CursorsReload(SystemEnvironment& environment) {
  for (int which : {kCursorNormal, kCursorSelect}) {
    // The choice rests on the name alone: when a script's name is set but does not load, the name
    // from the settings is not tried.
    const std::string& name = environment.cursor_load_names[which].empty()
                                  ? environment.ini_cursor_names[which]
                                  : environment.cursor_load_names[which];
    if (name.empty()) continue;
    const Cursor* cursor = CursorFileLoad(name);
    if (cursor == nullptr) continue;
    (which == kCursorNormal ? environment.normal_cursor : environment.select_cursor) = cursor;
  }
}

}  // namespace tarn

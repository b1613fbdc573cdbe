/*
 * Turns pixel lists into cursor files byte by byte. CurBuild32 and CurBuild1 make the colour rows,
 * and CurWrap puts a bitmap header before them, the AND mask behind them and a one-image directory
 * in front. AniBuild takes such finished files as frames and packs them into a RIFF container with
 * their order and timing. Bitmap rows are stored bottom row first.
 */
#include "support/cursor_file_builder.h"

#include "support/byte_builder.h"

namespace tarn {

namespace {

void Tag(std::vector<uint8_t>& out, const char* tag) {
  out.insert(out.end(), tag, tag + 4);
}

size_t Stride(int width, int bits) {
  // Rows are padded to 4 bytes: at 1 bit, a width of 32 takes 4 bytes and 33 takes 8.
  return size_t((width * bits + 31) / 32) * 4;
}

std::vector<uint8_t> MaskRows(const CursorPicture& picture) {
  const size_t stride = Stride(picture.width, 1);
  std::vector<uint8_t> rows(stride * picture.height, 0);
  for (int y = 0; y < picture.height; ++y) {
    const size_t row = size_t(picture.height - 1 - y) * stride;
    for (int x = 0; x < picture.width; ++x) {
      // The leftmost pixel is the top bit of its byte: x = 10 sets 0x20 in byte 1. A set bit marks
      // a transparent pixel.
      if ((picture.pixels[y * picture.width + x] >> 24) == 0) rows[row + x / 8] |= 0x80 >> (x % 8);
    }
  }
  return rows;
}

std::vector<uint8_t> CurWrap(const CursorPicture& picture, int bits,
                             const std::vector<uint8_t>& palette,
                             const std::vector<uint8_t>& color_rows) {
  std::vector<uint8_t> dib;
  AppendU32(dib, 40);
  AppendU32(dib, uint32_t(picture.width));
  // The height in a cursor's bitmap header counts the colour rows and the mask rows together,
  // hence the doubling.
  AppendU32(dib, uint32_t(picture.height * 2));
  AppendU16(dib, 1);
  AppendU16(dib, uint32_t(bits));
  // Six zero fields complete the 40 bytes: uncompressed, and with no colour count given, so the
  // palette has the full size for the bit depth.
  for (int i = 0; i < 6; ++i) AppendU32(dib, 0);
  dib.insert(dib.end(), palette.begin(), palette.end());
  dib.insert(dib.end(), color_rows.begin(), color_rows.end());
  std::vector<uint8_t> mask = MaskRows(picture);
  dib.insert(dib.end(), mask.begin(), mask.end());

  std::vector<uint8_t> file;
  AppendU16(file, 0);
  // Type 2 means cursor; it makes the two 16-bit fields after the size bytes a hotspot, where an
  // icon has planes and bit count.
  AppendU16(file, 2);
  AppendU16(file, 1);
  // Sizes have one byte each, so 256 becomes 0, which the format reads as 256.
  file.push_back(uint8_t(picture.width));
  file.push_back(uint8_t(picture.height));
  file.push_back(0);
  file.push_back(0);
  AppendU16(file, uint32_t(picture.hotspot_x));
  AppendU16(file, uint32_t(picture.hotspot_y));
  AppendU32(file, uint32_t(dib.size()));
  // The bitmap starts after the 6-byte directory header and one 16-byte entry.
  AppendU32(file, 22);
  file.insert(file.end(), dib.begin(), dib.end());
  return file;
}

void Chunk(std::vector<uint8_t>& out, const char* tag, const std::vector<uint8_t>& data) {
  Tag(out, tag);
  AppendU32(out, uint32_t(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  // Chunks start at even offsets, but the pad byte is not counted in the size: 3 bytes of data
  // declare 3 and occupy 4.
  if (data.size() % 2) out.push_back(0);
}

}  // namespace

std::vector<uint8_t> CurBuild32(const CursorPicture& picture) {
  const size_t stride = Stride(picture.width, 32);
  std::vector<uint8_t> rows(stride * picture.height, 0);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const uint32_t argb = picture.pixels[y * picture.width + x];
      const size_t p = size_t(picture.height - 1 - y) * stride + size_t(x) * 4;
      // The low byte goes first, giving blue, green, red, alpha.
      rows[p] = uint8_t(argb);
      rows[p + 1] = uint8_t(argb >> 8);
      rows[p + 2] = uint8_t(argb >> 16);
      rows[p + 3] = uint8_t(argb >> 24);
    }
  }
  return CurWrap(picture, 32, {}, rows);
}

std::vector<uint8_t> CurBuild1(const CursorPicture& picture) {
  const size_t stride = Stride(picture.width, 1);
  std::vector<uint8_t> rows(stride * picture.height, 0);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const uint32_t argb = picture.pixels[y * picture.width + x];
      // Transparent pixels keep colour bit 0, because a set colour bit under a set mask bit would
      // invert the screen instead of leaving it alone.
      const bool white = (argb >> 24) != 0 && (argb & 0xFFFFFF) != 0;
      if (white) rows[size_t(picture.height - 1 - y) * stride + x / 8] |= 0x80 >> (x % 8);
    }
  }
  const std::vector<uint8_t> palette = {0, 0, 0, 0, 255, 255, 255, 0};
  return CurWrap(picture, 1, palette, rows);
}

std::vector<uint8_t> AniBuild(const std::vector<std::vector<uint8_t>>& frames,
                              const std::vector<uint32_t>& steps,
                              const std::vector<uint32_t>& rates) {
  std::vector<uint8_t> header;
  // The header is nine 32-bit fields, and the first holds its own size, 36.
  AppendU32(header, 36);
  AppendU32(header, uint32_t(frames.size()));
  AppendU32(header, uint32_t(steps.size()));
  for (int i = 0; i < 4; ++i)
    AppendU32(header, 0);  // size, bit count, planes: taken from the frames
  AppendU32(header, 10);   // default rate
  AppendU32(header, 3);    // icon frames, with a sequence
  std::vector<uint8_t> body;
  Tag(body, "ACON");
  Chunk(body, "anih", header);
  std::vector<uint8_t> rate_data, sequence_data;
  for (uint32_t rate : rates) AppendU32(rate_data, rate);
  for (uint32_t step : steps) AppendU32(sequence_data, step);
  // Without this chunk, each step lasts the default rate of 10 jiffies given in the header.
  if (!rates.empty()) Chunk(body, "rate", rate_data);
  Chunk(body, "seq ", sequence_data);
  std::vector<uint8_t> list;
  Tag(list, "fram");
  for (const auto& frame : frames) Chunk(list, "icon", frame);
  Chunk(body, "LIST", list);
  std::vector<uint8_t> file;
  Tag(file, "RIFF");
  // The body already begins with the form type, so its size is the RIFF size: all but the first 8
  // bytes.
  AppendU32(file, uint32_t(body.size()));
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

}  // namespace tarn

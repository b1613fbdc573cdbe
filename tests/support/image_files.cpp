/*
 * Writes small BMP, PNG and TNG files from raw values, without an image library. BmpFile and
 * TngFile fill a zeroed header at fixed offsets with little-endian numbers. The PNG builders
 * append big-endian chunks in order, each with its checksum, and wrap the samples in a zlib stream
 * that is either stored or, for blank pictures, a run of copies. Pixel and sample lists are
 * trusted to be long enough for the given size.
 */
#include "support/image_files.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "support/byte_builder.h"

namespace tarn {

Bytes BmpFile(int32_t width, int32_t height, int bitCount, const std::vector<uint32_t>& pixels,
              const std::vector<uint32_t>& palette) {
  const int32_t rows = height < 0 ? -height : height;
  // Rows are padded to 4 bytes: 3 pixels of 24 bits are 72 bits, which round up to 12 bytes.
  const size_t stride = ((static_cast<size_t>(width) * bitCount + 31) / 32) * 4;
  const size_t tableSize = palette.size() * 4;
  // The file header takes 14 bytes and the bitmap header 40; the palette follows at 54.
  const size_t pixelOffset = 54 + tableSize;
  Bytes out(pixelOffset + stride * rows, 0);
  out[0] = 'B';
  out[1] = 'M';
  PutU32(out, 2, static_cast<uint32_t>(out.size()));
  PutU32(out, 10, static_cast<uint32_t>(pixelOffset));
  PutU32(out, 14, 40);
  PutU32(out, 18, static_cast<uint32_t>(width));
  PutU32(out, 22, static_cast<uint32_t>(height));
  PutU16(out, 26, 1);
  PutU16(out, 28, static_cast<uint16_t>(bitCount));
  PutU32(out, 46, static_cast<uint32_t>(palette.size()));
  for (size_t i = 0; i < palette.size(); ++i) PutU32(out, 54 + 4 * i, palette[i]);
  for (int32_t y = 0; y < rows; ++y) {
    // A positive height stores the bottom row first, so with 4 rows picture row 0 goes to file row
    // 3.
    const int32_t fileRow = height < 0 ? y : rows - 1 - y;
    uint8_t* row = out.data() + pixelOffset + stride * fileRow;
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t v = pixels[static_cast<size_t>(y) * width + x];
      switch (bitCount) {
        case 1:
        case 4:
        case 8: {
          const int perByte = 8 / bitCount;
          // The leftmost pixel takes the highest bits: at 4 bits, x = 0 shifts by 4 and x = 1 by
          // 0. Values are ORed into zeroed bytes, so an index too large for the bit count would
          // spill into its neighbours.
          row[x / perByte] |= v << (8 - bitCount * (x % perByte + 1));
          break;
        }
        case 16:
          row[2 * x] = v & 0xFF;
          row[2 * x + 1] = (v >> 8) & 0xFF;
          break;
        case 24:
          for (int c = 0; c < 3; ++c) row[3 * x + c] = (v >> (8 * c)) & 0xFF;
          break;
        case 32:
          for (int c = 0; c < 4; ++c) row[4 * x + c] = (v >> (8 * c)) & 0xFF;
          break;
      }
    }
  }
  return out;
}

namespace {

uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
  // Inverting on the way in and out lets an earlier result be passed as the start value to
  // continue over more data.
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // The subtraction gives all ones when the low bit is set and 0 otherwise, so the polynomial is
    // applied without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

void PutU32Be(Bytes& out, uint32_t v) {
  for (int i = 3; i >= 0; --i) out.push_back((v >> (8 * i)) & 0xFF);
}

void PngChunk(Bytes& out, const char* type, const Bytes& body) {
  PutU32Be(out, static_cast<uint32_t>(body.size()));
  // Taken after the length field, because the checksum covers the type and body but not the
  // length.
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), body.begin(), body.end());
  PutU32Be(out, Crc32(out.data() + start, out.size() - start));
}

// A zlib stream of stored deflate blocks.
Bytes ZlibStored(const Bytes& data) {
  Bytes out = {0x78, 0x01};
  size_t at = 0;
  // The body runs at least once, so empty data still gets the final block that the stream needs.
  do {
    // A stored block has a 16-bit length: 70000 bytes become blocks of 65535 and 4465, and only
    // the second carries the final flag. The length is followed by its complement.
    const size_t n = std::min<size_t>(65535, data.size() - at);
    out.push_back(at + n == data.size() ? 1 : 0);
    out.push_back(n & 0xFF);
    out.push_back(n >> 8);
    out.push_back(~n & 0xFF);
    out.push_back((~n >> 8) & 0xFF);
    out.insert(out.end(), data.begin() + at, data.begin() + at + n);
    at += n;
  } while (at < data.size());
  // The Adler-32 checksum of the uncompressed data: a is 1 plus the sum of the bytes, b the sum of
  // the running values of a.
  uint32_t a = 1, b = 0;
  for (uint8_t v : data) {
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  PutU32Be(out, (b << 16) | a);
  return out;
}

// A zlib stream of `count` zero bytes in one fixed-Huffman block: a literal 0, then copies of 258
// bytes from one back, 13 bits each.
Bytes ZlibZeros(size_t count) {
  Bytes out = {0x78, 0x01};
  uint32_t pending = 0;
  int pendingBits = 0;
  // Deflate packs from the least significant bit; Huffman codes go in from their top bit.
  auto code = [&](uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      pending |= ((value >> i) & 1) << pendingBits;
      if (++pendingBits == 8) {
        out.push_back(static_cast<uint8_t>(pending));
        pending = 0;
        pendingBits = 0;
      }
    }
  };
  // Codes from deflate's fixed table: length 258 is symbol 285, whose code is 0xC0 + (285 - 280) =
  // 0xC5.
  constexpr uint32_t kLiteralZero = 0x30, kLength258 = 0xC5, kDistanceOne = 0, kEndOfBlock = 0;
  code(0b1, 1);   // the last block
  code(0b10, 2);  // fixed codes (type 1, written from its low bit)
  size_t left = count;
  // A copy from one back needs a byte to copy, so the first zero must be a literal.
  if (left > 0) {
    code(kLiteralZero, 8);
    --left;
  }
  // For 600 zeros: one literal, two copies covering 516, then 83 literals.
  for (; left >= 258; left -= 258) {
    code(kLength258, 8);
    code(kDistanceOne, 5);
  }
  for (; left > 0; --left) code(kLiteralZero, 8);
  code(kEndOfBlock, 7);
  // The checksum starts on a whole byte, so leftover bits are flushed first.
  if (pendingBits > 0) out.push_back(static_cast<uint8_t>(pending));
  // Over zeros, a stays 1 and b grows by 1 per byte, so b is the count modulo 65521: 70000 gives
  // 4479.
  PutU32Be(out, static_cast<uint32_t>(count % 65521) << 16 | 1);
  return out;
}

int PngChannels(int colourType) {
  switch (colourType) {
    case 2:
      return 3;
    case 4:
      return 2;
    case 6:
      return 4;
  }
  // Grey (0) and palette (3) pictures have one sample per pixel.
  return 1;
}

// The signature and the header chunk.
Bytes PngStart(uint32_t width, uint32_t height, int colourType, int bitDepth) {
  Bytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  Bytes ihdr;
  PutU32Be(ihdr, width);
  PutU32Be(ihdr, height);
  ihdr.push_back(static_cast<uint8_t>(bitDepth));
  ihdr.push_back(static_cast<uint8_t>(colourType));
  // Deflate compression, the standard filter set and no interlacing.
  ihdr.insert(ihdr.end(), {0, 0, 0});
  PngChunk(out, "IHDR", ihdr);
  return out;
}

}  // namespace

Bytes PngFile(uint32_t width, uint32_t height, int colourType, int bitDepth, const Bytes& samples,
              const std::vector<uint32_t>& palette) {
  Bytes out = PngStart(width, height, colourType, bitDepth);
  // The palette chunk has to come before the image data.
  if (!palette.empty()) {
    Bytes plte;
    for (uint32_t c : palette)
      plte.insert(plte.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
    PngChunk(out, "PLTE", plte);
  }
  // Sub-byte samples are packed and the row rounded up to whole bytes: 10 pixels of 2 bits take 3
  // bytes.
  const size_t rowBytes = (static_cast<size_t>(width) * PngChannels(colourType) * bitDepth + 7) / 8;
  Bytes raw;
  for (uint32_t y = 0; y < height; ++y) {
    // Every row starts with its filter type; 0 leaves the samples as they are.
    raw.push_back(0);
    raw.insert(raw.end(), samples.begin() + y * rowBytes, samples.begin() + (y + 1) * rowBytes);
  }
  PngChunk(out, "IDAT", ZlibStored(raw));
  PngChunk(out, "IEND", {});
  return out;
}

Bytes PngBlankFile(uint32_t width, uint32_t height) {
  Bytes out = PngStart(width, height, 0, 8);
  // Each row: filter byte 0, then its samples, all 0.
  PngChunk(out, "IDAT", ZlibZeros((static_cast<size_t>(width) + 1) * height));
  PngChunk(out, "IEND", {});
  return out;
}

void PngSizeSet(Bytes& png, uint32_t width, uint32_t height) {
  // Signature 8, chunk length 4, "IHDR" 4, then width and height; the checksum follows the
  // 13-byte body and covers the type and the body.
  constexpr size_t kType = 12, kBody = 16, kCrc = kBody + 13;
  Bytes size;
  PutU32Be(size, width);
  PutU32Be(size, height);
  std::copy(size.begin(), size.end(), png.begin() + kBody);
  Bytes crc;
  PutU32Be(crc, Crc32(png.data() + kType, kCrc - kType));
  // With the old checksum, a decoder that verifies it would reject the header before considering
  // the new size.
  std::copy(crc.begin(), crc.end(), png.begin() + kCrc);
}

Bytes TngFile(const TngParts& parts) {
  Bytes out(64, 0);
  out[0] = 'T';
  out[1] = 'N';
  out[2] = 'G';
  PutU16(out, 6, parts.colourKeyFlag);
  // Only the declared size changes with this value; the parts still begin at byte 64.
  PutU32(out, 8, parts.headerSize);
  auto append = [&out](const Bytes& part, size_t field) {
    // An empty part leaves its offset and size at 0.
    if (part.empty()) return;
    PutU32(out, field, static_cast<uint32_t>(out.size()));
    PutU32(out, field + 4, static_cast<uint32_t>(part.size()));
    out.insert(out.end(), part.begin(), part.end());
  };
  // The three offset and size pairs fill bytes 40 to 63, the end of the header.
  append(parts.colour, 40);
  append(parts.mask, 48);
  append(parts.animation, 56);
  return out;
}

}  // namespace tarn

#include "graphics/surface_png.h"

#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace tarn {

namespace {

constexpr size_t kPngSignatureSize = 8;

// Everything that must outlive a libpng error lives here, outside the frames that the error's
// long jump skips: those frames hold nothing with a destructor.
struct PngDecodeState {
  std::span<const uint8_t> data;
  size_t position = 0;
  png_structp png = nullptr;
  png_infop info = nullptr;
  // One row, or the whole image when interlaced; calloc'd so that a header that lies about a
  // huge image costs no memory until rows really arrive.
  std::unique_ptr<uint8_t[], SurfacePlane::Free> rows;
  uint32_t palette[256] = {};
  uint32_t paletteSize = 0;

  ~PngDecodeState() {
    if (png != nullptr) png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
  }
};

struct PngLayout {
  uint32_t width = 0;
  uint32_t height = 0;
  int fileBitDepth = 0;
  int colourType = 0;
  size_t rowBytes = 0;
  int channels = 0;
  int passes = 1;
};

[[noreturn]] void PngError(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}
void PngWarning(png_structp, png_const_charp) {}

// A request that runs past the end of the data is a read error, which fails the decode.
void PngMemoryRead(png_structp png, png_bytep buffer, png_size_t count) {
  auto* state = static_cast<PngDecodeState*>(png_get_io_ptr(png));
  const size_t available = state->data.size() - state->position;
  const size_t n = std::min(count, available);
  std::memcpy(buffer, state->data.data() + state->position, n);
  state->position += n;
  if (n < count) png_error(png, "read past the end of the data");
}

// Reads the header and sets the transforms; false for images that no plane can take.
bool PngLayoutRead(PngDecodeState& st, PngLayout& layout) {
  png_set_user_limits(st.png, kSurfaceMaxSide, kSurfaceMaxSide);
  png_read_info(st.png, st.info);
  layout.width = png_get_image_width(st.png, st.info);
  layout.height = png_get_image_height(st.png, st.info);
  layout.fileBitDepth = png_get_bit_depth(st.png, st.info);
  layout.colourType = png_get_color_type(st.png, st.info);
  if (layout.width == 0 || layout.height == 0 || layout.width > kSurfaceMaxSide ||
      layout.height > kSurfaceMaxSide) {
    return false;
  }
  if (layout.fileBitDepth == 16) png_set_strip_16(st.png);
  if (layout.fileBitDepth < 8) png_set_packing(st.png);
  if (layout.colourType == PNG_COLOR_TYPE_RGB || layout.colourType == PNG_COLOR_TYPE_RGBA) {
    png_set_bgr(st.png);
  }
  // Grey with alpha has no plane form of its own; as grey RGBA it keeps its alpha as a mask.
  if (layout.colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(st.png);
  layout.passes = png_set_interlace_handling(st.png);
  png_read_update_info(st.png, st.info);
  layout.rowBytes = png_get_rowbytes(st.png, st.info);
  layout.channels = png_get_channels(st.png, st.info);

  if (layout.colourType == PNG_COLOR_TYPE_PALETTE) {
    png_colorp entries = nullptr;
    int count = 0;
    if (png_get_PLTE(st.png, st.info, &entries, &count) == PNG_INFO_PLTE) {
      st.paletteSize = static_cast<uint32_t>(std::clamp(count, 0, 256));
      for (uint32_t i = 0; i < st.paletteSize; ++i) {
        st.palette[i] = entries[i].blue | (entries[i].green << 8) | (entries[i].red << 16);
      }
    }
  } else if (layout.colourType == PNG_COLOR_TYPE_GRAY) {
    const uint32_t n = layout.fileBitDepth >= 8 ? 256 : 1u << layout.fileBitDepth;
    for (uint32_t i = 0; i < n; ++i) st.palette[i] = (i * 255 / (n - 1)) * 0x010101u;
    st.paletteSize = n;
  }
  return true;
}

bool PngHasAlphaMask(const PngLayout& layout) {
  return (layout.colourType & PNG_COLOR_MASK_ALPHA) != 0 && layout.channels == 4;
}

// One decoded row (image row y from the top) into the colour plane, and into the mask plane
// from the alpha when `alphaMask` is set. Rows and columns outside the surface are dropped.
void PngRowConvert(const PngDecodeState& st, const PngLayout& layout, const uint8_t* row,
                   uint32_t y, Surface& surface, uint32_t* plane, uint32_t* alphaMask) {
  if (y >= static_cast<uint32_t>(surface.height)) return;
  const uint32_t columns = std::min<uint32_t>(layout.width, surface.width);
  uint32_t* out = surface.Row(plane, static_cast<int32_t>(y));
  if (layout.channels == 1) {
    for (uint32_t x = 0; x < columns; ++x) {
      out[x] = row[x] < st.paletteSize ? st.palette[row[x]] : 0;
    }
  } else if (layout.channels == 3) {
    for (uint32_t x = 0; x < columns; ++x) {
      out[x] = row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16);
    }
  } else if (layout.channels == 4) {
    uint32_t* mask =
        alphaMask != nullptr ? surface.Row(alphaMask, static_cast<int32_t>(y)) : nullptr;
    for (uint32_t x = 0; x < columns; ++x) {
      const uint8_t* p = row + 4 * x;
      out[x] = p[0] | (p[1] << 8) | (p[2] << 16);
      if (mask != nullptr) mask[x] = (255 - p[3]) * 0x010101u | (static_cast<uint32_t>(p[3]) << 24);
    }
  }
}

void PngRowsRead(PngDecodeState& st, const PngLayout& layout, Surface& surface, uint32_t* plane,
                 uint32_t* alphaMask) {
  if (layout.passes == 1) {
    st.rows.reset(static_cast<uint8_t*>(std::calloc(layout.rowBytes, 1)));
    if (st.rows == nullptr) png_error(st.png, "out of memory");
    for (uint32_t r = 0; r < layout.height; ++r) {
      png_read_row(st.png, st.rows.get(), nullptr);
      PngRowConvert(st, layout, st.rows.get(), r, surface, plane, alphaMask);
    }
    return;
  }
  st.rows.reset(static_cast<uint8_t*>(std::calloc(layout.rowBytes, layout.height)));
  if (st.rows == nullptr) png_error(st.png, "out of memory");
  for (int pass = 0; pass < layout.passes; ++pass) {
    for (uint32_t r = 0; r < layout.height; ++r) {
      png_read_row(st.png, st.rows.get() + layout.rowBytes * r, nullptr);
    }
  }
  for (uint32_t r = 0; r < layout.height; ++r) {
    PngRowConvert(st, layout, st.rows.get() + layout.rowBytes * r, r, surface, plane, alphaMask);
  }
}

// Runs with every owned object in `st`; a libpng error jumps back here and fails the decode.
bool PngDecodeRun(PngDecodeState& st, Surface& surface, bool intoMask) {
  if (setjmp(png_jmpbuf(st.png))) return false;
  PngLayout layout;
  if (!PngLayoutRead(st, layout)) return false;
  uint32_t* plane = nullptr;
  uint32_t* alphaMask = nullptr;
  if (intoMask) {
    if (!SurfaceMaskCreate(surface)) return false;
    plane = surface.maskPixels;
  } else {
    if (!SurfaceCreate(surface, static_cast<int32_t>(layout.width),
                       static_cast<int32_t>(layout.height), 32)) {
      return false;
    }
    plane = surface.colourPixels;
    if (PngHasAlphaMask(layout)) {
      if (!SurfaceMaskCreate(surface)) return false;
      alphaMask = surface.maskPixels;
    }
  }
  PngRowsRead(st, layout, surface, plane, alphaMask);
  surface.type = intoMask || alphaMask != nullptr ? kSurfaceMasked : kSurfaceOpaque;
  return true;
}

bool PngDecode(Surface& surface, std::span<const uint8_t> data, bool intoMask) {
  if (data.empty() || png_sig_cmp(data.data(), 0, std::min(data.size(), kPngSignatureSize))) {
    return false;
  }
  PngDecodeState st;
  st.data = data;
  st.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (st.png == nullptr) return false;
  st.info = png_create_info_struct(st.png);
  if (st.info == nullptr) return false;
  png_set_read_fn(st.png, &st, PngMemoryRead);
  if (PngDecodeRun(st, surface, intoMask)) return true;
  // A colour decode that failed half-way leaves no half image behind.
  if (!intoMask) SurfaceRelease(surface);
  return false;
}

}  // namespace

bool SurfacePngDecode(Surface& surface, std::span<const uint8_t> data) {
  return PngDecode(surface, data, false);
}

bool SurfaceMaskPngDecode(Surface& surface, std::span<const uint8_t> data) {
  return PngDecode(surface, data, true);
}

}  // namespace tarn

#include "graphics/surface_load.h"

#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "graphics/surface_bmp.h"
#include "graphics/surface_decode.h"
#include "graphics/surface_png.h"
#include "platform/file_io.h"
#include "platform/message_box.h"
#include "shell/archive.h"

namespace tarn {

Surface GraphicFontSurface;
Surface OriginalFontSurface;

namespace {

constexpr std::string_view kDecodeErrorComment =
    " graphic format decode error(data broken or file read error)";
constexpr std::string_view kTooLargeComment = " graphic too large(a plane would pass 256 MiB)";

// Set after a failed decode was retried silently; a load that ends with Ignore leaves it set,
// so the next failure of its kind shows the box at once.
bool SurfaceDecodeRetrying = false;
bool SurfaceMaskDecodeRetrying = false;

int FileAccessErrorBox(std::string_view name, int code, std::string_view comment) {
  return FileAccessErrorAsk(name, code, comment, MessageBoxButtons::AbortRetryIgnore,
                            MessageBoxIcon::Error);
}

// The file's bytes (archives first, then the plain file), with its box while the plain file
// cannot be opened; nothing after Ignore.
std::optional<std::vector<uint8_t>> GraphicFileRead(std::string_view name) {
  for (;;) {
    FileReadResult file = GameFileRead(name);
    if (file.ok) {
      file.data.pop_back();  // the zero byte after the data
      return std::move(file.data);
    }
    if (FileAccessErrorBox(name, file.error, FileErrorText(file.error)) != IDRETRY) {
      return std::nullopt;
    }
  }
}

enum class LoadStep { Loaded, NoData, DecodeFailed, TooLarge };

// A picture refused for its declared size fails the same way on every try.
LoadStep DecodeStep(bool decoded, const Surface& surface) {
  if (decoded) return LoadStep::Loaded;
  return SurfacePlaneFits(surface.width, surface.height) ? LoadStep::DecodeFailed
                                                         : LoadStep::TooLarge;
}

LoadStep ColourLoadOnce(Surface& surface, std::string_view name) {
  SurfaceRelease(surface);
  const auto data = GraphicFileRead(name);
  if (!data) return LoadStep::NoData;
  const bool decoded = SurfaceDecode(surface, *data);
  surface.colourFileName = name;
  return DecodeStep(decoded, surface);
}

LoadStep MaskLoadOnce(Surface& surface, std::string_view name) {
  const auto data = GraphicFileRead(name);
  if (!data) return LoadStep::NoData;
  bool decoded = false;
  if (DataIsBmp(*data)) {
    decoded = SurfaceMaskBmpDecode(surface, *data);
  } else if (DataIsTng(*data)) {
    decoded = SurfaceTngDecode(surface, *data);
  } else if (DataIsPng(*data)) {
    decoded = SurfaceMaskPngDecode(surface, *data);
  } else {
    return LoadStep::DecodeFailed;
  }
  surface.maskFileName = name;
  return DecodeStep(decoded, surface);
}

// One flat loop for the silent retry and the box's retries. A file that cannot be read gives
// false at the first try and at the silent retry; after the box's Retry it brings the box back.
template <typename LoadOnce>
bool LoadWithRetries(Surface& surface, std::string_view name, LoadOnce loadOnce, bool& retrying,
                     int errorCode) {
  bool retried = false;
  bool boxShown = false;
  for (;;) {
    const LoadStep step = loadOnce(surface, name);
    if (step == LoadStep::Loaded) {
      if (retried) retrying = false;
      return true;
    }
    if (step == LoadStep::NoData && !boxShown) return false;
    if (step == LoadStep::TooLarge) {
      if (FileAccessErrorBox(name, errorCode, kTooLargeComment) != IDRETRY) return false;
      continue;
    }
    if (!retrying) {
      retrying = true;
      retried = true;
      continue;
    }
    boxShown = true;
    if (FileAccessErrorBox(name, errorCode, kDecodeErrorComment) != IDRETRY) return false;
    retried = true;
  }
}

}  // namespace

bool SurfaceLoad(Surface& surface, std::string_view name) {
  return LoadWithRetries(surface, name, ColourLoadOnce, SurfaceDecodeRetrying, kSurfaceDecodeError);
}

bool SurfaceMaskLoad(Surface& surface, std::string_view name) {
  if (name.empty()) return false;
  return LoadWithRetries(surface, name, MaskLoadOnce, SurfaceMaskDecodeRetrying,
                         kSurfaceMaskDecodeError);
}

void SurfaceImageMaskLoad(Surface& surface, std::string_view colourName,
                          std::string_view maskName) {
  SurfaceLoad(surface, colourName);
  SurfaceMaskLoad(surface, maskName);
}

bool GraphicFontLoad(std::string_view name) {
  SurfaceLoad(GraphicFontSurface, name);
  return true;
}

bool OriginalFontLoad(std::string_view name) {
  SurfaceLoad(OriginalFontSurface, name);
  return true;
}

void SurfaceLoadRetryFlagsReset() {
  SurfaceDecodeRetrying = false;
  SurfaceMaskDecodeRetrying = false;
}

}  // namespace tarn

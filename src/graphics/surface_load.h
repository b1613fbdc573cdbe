#pragma once

// Loading graphics by the names scripts give: archives first, then the plain file, with the
// "File Access Error" boxes for files that cannot be opened or decoded.

#include <string_view>

#include "graphics/surface.h"

namespace tarn {

// The two font graphics (commands GraphicFontSet and OriginalFontSet).
extern Surface GraphicFontSurface;
extern Surface OriginalFontSurface;

// Decode error codes shown in the boxes.
inline constexpr int kSurfaceDecodeError = 1001;
inline constexpr int kSurfaceMaskDecodeError = 1002;

// Reads and decodes the file into the surface and keeps the name in colourFileName (also when
// decoding failed). A failed decode is retried once silently, then offered in a box until it
// decodes, the reader ignores it, or aborts (which ends the process at once with code 3).
bool SurfaceLoad(Surface& surface, std::string_view name);
// The same for the mask: BMP and PNG become the mask plane, a ".tng" file replaces the whole
// surface. An empty name is false without a box.
bool SurfaceMaskLoad(Surface& surface, std::string_view name);
void SurfaceImageMaskLoad(Surface& surface, std::string_view colourName, std::string_view maskName);
bool GraphicFontLoad(std::string_view name);
bool OriginalFontLoad(std::string_view name);

// Test seam: the two process-wide retry flags, cleared.
void SurfaceLoadRetryFlagsReset();

}  // namespace tarn

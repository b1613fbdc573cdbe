#pragma once

// Anonymous memory in whole pages straight from the system, for lists too large to double on the
// heap: a block grows or shrinks in place or has its pages remapped elsewhere, never copied, and
// what it gives back returns to the system at once.

#include <cstddef>

namespace tarn {

// The bytes rounded up to whole pages.
size_t PagesRound(size_t bytes);
// A block of PagesRound(bytes) bytes, or null when the system refuses.
void* PagesMap(size_t bytes);
// The block at PagesRound(new_bytes), its bytes kept up to the smaller size, perhaps at another
// address; null when the system refuses, the block then as it was. The sizes are the ones it was
// mapped or last resized with.
void* PagesResize(void* block, size_t old_bytes, size_t new_bytes);
void PagesUnmap(void* block, size_t bytes);

}  // namespace tarn

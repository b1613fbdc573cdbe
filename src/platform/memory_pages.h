#pragma once

// Anonymous memory in whole pages, for lists too large to double on the heap. A block is a reach
// of address space reserved up front: it grows and shrinks where it lies (never moved, never
// copied), its pages are faulted in as it grows and given back as it shrinks. The last blocks
// freed keep a bounded part of their pages for the next ones, as the C library keeps its freed
// heap, so that one compile after another faults in nothing new.

#include <cstddef>

namespace tarn {

// The most one block holds.
inline constexpr size_t kPagesReach = size_t{16} << 30;

// The bytes rounded up to whole pages.
size_t PagesRound(size_t bytes);
// A block of PagesRound(bytes) bytes, or null beyond kPagesReach or when the system refuses.
void* PagesMap(size_t bytes);
// The block at PagesRound(new_bytes) where it lies, its bytes kept up to the smaller size; false
// beyond kPagesReach or when the system refuses, the block then as it was. The old size is the
// one it was mapped or last resized with.
bool PagesResize(void* block, size_t old_bytes, size_t new_bytes);
void PagesUnmap(void* block, size_t bytes);

// Tells the watcher each change of the bytes that blocks hold (their sizes in whole pages; kept
// pages of freed blocks are held by none), as a heap count would; null stops.
void PagesWatch(void (*watcher)(ptrdiff_t change));

// New reaches are reserved closed and opened as their blocks grow, as under strict overcommit
// (where the first refused reach sets this); for tests.
void PagesOpenAsGrown();

}  // namespace tarn

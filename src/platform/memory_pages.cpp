#include "platform/memory_pages.h"

#include <sys/mman.h>
#include <unistd.h>

namespace tarn {

namespace {

size_t PageSize() {
  static const size_t size = size_t(sysconf(_SC_PAGESIZE));
  return size;
}

// The pages are written at once after they are taken: faulting them in one call is cheaper than
// one fault per page. Advice a kernel does not know is no failure.
void PagesPopulate(void* first, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  madvise(first, bytes, MADV_POPULATE_WRITE);
#else
  (void)first;
  (void)bytes;
#endif
}

}  // namespace

size_t PagesRound(size_t bytes) {
  const size_t page = PageSize();
  return (bytes + page - 1) / page * page;
}

void* PagesMap(size_t bytes) {
  const size_t size = PagesRound(bytes);
  void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return nullptr;
  PagesPopulate(block, size);
  return block;
}

void* PagesResize(void* block, size_t old_bytes, size_t new_bytes) {
  const size_t old_size = PagesRound(old_bytes);
  const size_t new_size = PagesRound(new_bytes);
  if (new_size == old_size) return block;
  void* moved = mremap(block, old_size, new_size, MREMAP_MAYMOVE);
  if (moved == MAP_FAILED) return nullptr;
  if (new_size > old_size) PagesPopulate(static_cast<char*>(moved) + old_size, new_size - old_size);
  return moved;
}

void PagesUnmap(void* block, size_t bytes) {
  munmap(block, PagesRound(bytes));
}

}  // namespace tarn

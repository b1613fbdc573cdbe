#include "platform/memory_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace tarn {

namespace {

// What freed blocks keep: a few blocks (the three lists of a compile and a copy) of a few
// compiles' worth; anything past that goes back to the system.
constexpr size_t kKeptBlocks = 4;
constexpr size_t kKeptMax = size_t{16} << 20;

// A block and the bytes of its pages that are there.
struct Pages {
  char* block;
  size_t bytes;
};

struct PagesState {
  std::mutex lock;
  std::vector<Pages> kept;
  size_t kept_bytes = 0;
  // Blocks in use that were kept, with pages past their size.
  std::vector<Pages> extents;
};

PagesState& State() {
  // Never destroyed: lists may be freed while the process ends.
  static PagesState* const state = new PagesState;
  return *state;
}

std::atomic<void (*)(ptrdiff_t)> pages_watcher{nullptr};
std::atomic<bool> pages_open_as_grown{false};

void Watch(ptrdiff_t change) {
  if (auto* watcher = pages_watcher.load()) watcher(change);
}

size_t PageSize() {
  static const size_t size = size_t(sysconf(_SC_PAGESIZE));
  return size;
}

void Release(char* first, size_t bytes) {
  if (bytes > 0) madvise(first, bytes, MADV_DONTNEED);
}

bool Open(char* first, size_t bytes) {
  return !pages_open_as_grown || bytes == 0 || mprotect(first, bytes, PROT_READ | PROT_WRITE) == 0;
}

// Pages the block never reaches are never there: the reach costs address space only. Under
// strict overcommit the kernel charges a writable reach whole and refuses it; the reach is then
// reserved closed and opened as the block grows.
char* ReachMap() {
  constexpr int kFlags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE;
  if (!pages_open_as_grown) {
    void* reach = mmap(nullptr, kPagesReach, PROT_READ | PROT_WRITE, kFlags, -1, 0);
    if (reach != MAP_FAILED) return static_cast<char*>(reach);
    pages_open_as_grown = true;
  }
  void* reach = mmap(nullptr, kPagesReach, PROT_NONE, kFlags, -1, 0);
  return reach != MAP_FAILED ? static_cast<char*>(reach) : nullptr;
}

// The bytes of pages a block in use has: its size, or more when it was kept. Forgets the extent.
size_t ExtentTake(PagesState& state, char* block, size_t size) {
  const auto found = std::find_if(state.extents.begin(), state.extents.end(),
                                  [&](const Pages& pages) { return pages.block == block; });
  if (found == state.extents.end()) return size;
  const size_t bytes = std::max(found->bytes, size);
  state.extents.erase(found);
  return bytes;
}

}  // namespace

size_t PagesRound(size_t bytes) {
  const size_t page = PageSize();
  return (bytes + page - 1) / page * page;
}

void* PagesMap(size_t bytes) {
  const size_t size = PagesRound(bytes);
  if (size > kPagesReach) return nullptr;
  PagesState& state = State();
  Pages taken{nullptr, 0};
  {
    std::lock_guard<std::mutex> hold(state.lock);
    const auto most =
        std::max_element(state.kept.begin(), state.kept.end(),
                         [](const Pages& a, const Pages& b) { return a.bytes < b.bytes; });
    if (most != state.kept.end()) {
      taken = *most;
      state.kept_bytes -= most->bytes;
      state.kept.erase(most);
    }
  }
  if (taken.block == nullptr) taken.block = ReachMap();
  if (taken.block == nullptr) return nullptr;
  if (!Open(taken.block, size)) {
    munmap(taken.block, kPagesReach);
    return nullptr;
  }
  if (taken.bytes > size) {
    std::lock_guard<std::mutex> hold(state.lock);
    state.extents.push_back(taken);
  }
  Watch(ptrdiff_t(size));
  return taken.block;
}

bool PagesResize(void* block, size_t old_bytes, size_t new_bytes) {
  char* const first = static_cast<char*>(block);
  const size_t old_size = PagesRound(old_bytes);
  const size_t new_size = PagesRound(new_bytes);
  if (new_size > kPagesReach) return false;
  // Growing is only counting (the pages come as they are written) unless the reach is closed.
  if (new_size > old_size) {
    if (!Open(first + old_size, new_size - old_size)) return false;
  } else if (new_size < old_size) {
    PagesState& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    Release(first + new_size, ExtentTake(state, first, old_size) - new_size);
  }
  Watch(ptrdiff_t(new_size) - ptrdiff_t(old_size));
  return true;
}

void PagesUnmap(void* block, size_t bytes) {
  char* const first = static_cast<char*>(block);
  const size_t size = PagesRound(bytes);
  Watch(-ptrdiff_t(size));
  PagesState& state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  const size_t pages = ExtentTake(state, first, size);
  const size_t keep =
      state.kept.size() < kKeptBlocks ? std::min(pages, kKeptMax - state.kept_bytes) : 0;
  if (keep == 0) {
    munmap(first, kPagesReach);
    return;
  }
  Release(first + keep, pages - keep);
  state.kept.push_back({first, keep});
  state.kept_bytes += keep;
}

void PagesWatch(void (*watcher)(ptrdiff_t change)) {
  pages_watcher = watcher;
}

void PagesOpenAsGrown() {
  pages_open_as_grown = true;
}

}  // namespace tarn

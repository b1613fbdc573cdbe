#pragma once

// A compiled script's list (code, tokens, pool): a vector of plain values whose large blocks grow
// without a copy. A small list doubles on the heap as a vector does; once its room reaches
// kScriptListPagedFrom bytes it lives in whole pages that grow a page at a time where they lie,
// so a long compile never holds an old copy beside the new one nor room it does not use.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "platform/memory_pages.h"

namespace tarn {

// Blocks this large are what the C library maps for itself anyway.
inline constexpr size_t kScriptListPagedFrom = size_t{128} << 10;

template <typename T>
class ScriptList {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  using value_type = T;
  using size_type = size_t;
  using reference = T&;
  using const_reference = const T&;
  using iterator = T*;
  using const_iterator = const T*;

  ScriptList() = default;
  ScriptList(std::initializer_list<T> items) { Append(items.begin(), items.size()); }
  // A copy ends at its size.
  ScriptList(const ScriptList& other) { Append(other.data_, other.size_); }
  ScriptList(ScriptList&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  ScriptList& operator=(const ScriptList& other) {
    if (this != &other) {
      clear();
      Append(other.data_, other.size_);
    }
    return *this;
  }
  ScriptList& operator=(ScriptList&& other) noexcept {
    ScriptList taken(std::move(other));
    std::swap(data_, taken.data_);
    std::swap(size_, taken.size_);
    std::swap(capacity_, taken.capacity_);
    return *this;
  }
  ~ScriptList() { Release(data_, capacity_); }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  size_t capacity() const { return capacity_; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T& operator[](size_t at) { return data_[at]; }
  const T& operator[](size_t at) const { return data_[at]; }
  T& back() { return data_[size_ - 1]; }
  const T& back() const { return data_[size_ - 1]; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }

  // By value: the value may lie in the list itself.
  void push_back(T value) {
    if (size_ == capacity_) Grow(size_ + 1);
    data_[size_++] = value;
  }

  // Only at the end, from any range (the list's own too).
  template <std::forward_iterator It>
  T* insert(const T* at, It first, It last) {
    const size_t start = size_t(at - data_);
    if constexpr (std::contiguous_iterator<It> && std::is_same_v<std::iter_value_t<It>, T>) {
      Append(std::to_address(first), size_t(last - first));
    } else if constexpr (std::contiguous_iterator<It> && sizeof(T) == 1 &&
                         std::is_same_v<std::iter_value_t<It>, char>) {
      // A text into the pool: its bytes as they are.
      Append(reinterpret_cast<const T*>(std::to_address(first)), size_t(last - first));
    } else {
      const size_t count = size_t(std::distance(first, last));
      if (size_ + count > capacity_) Grow(size_ + count);
      for (; first != last; ++first) data_[size_++] = T(*first);
    }
    return data_ + start;
  }
  T* insert(const T* at, std::initializer_list<T> items) {
    return insert(at, items.begin(), items.end());
  }
  template <std::forward_iterator It>
  void assign(It first, It last) {
    clear();
    insert(end(), first, last);
  }

  void resize(size_t size, const T& value = T{}) {
    if (size > capacity_) Grow(size);
    if (size > size_) std::uninitialized_fill_n(data_ + size_, size - size_, value);
    size_ = size;
  }
  void reserve(size_t capacity) {
    if (capacity > capacity_) Relocate(capacity);
  }
  void clear() { size_ = 0; }
  // A paged list gives back the pages past its size; a small one keeps its room, as giving that
  // back would cost a copy.
  void shrink_to_fit() {
    if (Paged(capacity_) && PagedRoom(size_) < capacity_) Relocate(size_);
  }

  friend bool operator==(const ScriptList& a, const ScriptList& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  static bool Paged(size_t capacity) { return capacity * sizeof(T) >= kScriptListPagedFrom; }
  // The whole pages that hold the capacity, counted in values.
  static size_t PagedRoom(size_t capacity) { return PagesRound(capacity * sizeof(T)) / sizeof(T); }

  static T* Take(size_t capacity) {
    if (!Paged(capacity)) return std::allocator<T>().allocate(capacity);
    void* block = PagesMap(capacity * sizeof(T));
    if (block == nullptr) throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  static void Release(T* block, size_t capacity) {
    if (block == nullptr) return;
    if (Paged(capacity)) {
      PagesUnmap(block, capacity * sizeof(T));
    } else {
      std::allocator<T>().deallocate(block, capacity);
    }
  }

  // Pages grow where they lie, which costs no more than counting them.
  void Grow(size_t needed) {
    Relocate(Paged(capacity_) ? needed : std::max(needed, 2 * capacity_));
  }

  // Moves to a block of the capacity (at least the size); pages grow or shrink where they lie.
  void Relocate(size_t capacity) {
    if (capacity > std::allocator_traits<std::allocator<T>>::max_size(std::allocator<T>())) {
      throw std::bad_alloc();
    }
    if (Paged(capacity)) capacity = PagedRoom(capacity);
    if (Paged(capacity) && Paged(capacity_)) {
      if (!PagesResize(data_, capacity_ * sizeof(T), capacity * sizeof(T))) throw std::bad_alloc();
    } else {
      T* block = Take(capacity);
      if (size_ > 0) std::memcpy(block, data_, size_ * sizeof(T));
      Release(data_, capacity_);
      data_ = block;
    }
    capacity_ = capacity;
  }

  void Append(const T* items, size_t count) {
    if (count == 0) return;
    if (size_ + count > capacity_) {
      // The items may lie in the list itself, which a growth on the heap moves.
      const bool own =
          std::less_equal<const T*>()(data_, items) && std::less<const T*>()(items, data_ + size_);
      const size_t offset = own ? size_t(items - data_) : 0;
      Grow(size_ + count);
      if (own) items = data_ + offset;
    }
    std::memcpy(data_ + size_, items, count * sizeof(T));
    size_ += count;
  }

  T* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace tarn

#include "platform/present_history.h"

#include <algorithm>

namespace tarn {

namespace {

FrameRect Union(const FrameRect& a, const FrameRect& b) {
  if (a.right <= a.left || a.bottom <= a.top) return b;
  if (b.right <= b.left || b.bottom <= b.top) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

}  // namespace

std::optional<FrameRect> PresentHistory::Region(int age, const FrameRect* changed) const {
  // The buffer of `age` presents ago misses the changes of the last age - 1 presents, and one
  // older than the history holds a picture it cannot rebuild.
  if (changed == nullptr || !alone_ || age < 1 || age > count_) return std::nullopt;
  FrameRect region = *changed;
  for (int i = 0; i < age - 1; ++i) {
    if (!changes_[i]) return std::nullopt;
    region = Union(region, *changes_[i]);
  }
  return region;
}

void PresentHistory::Record(const FrameRect* changed, bool picture_alone) {
  std::move_backward(changes_.begin(), changes_.end() - 1, changes_.end());
  // Next to a menu or a scene the buffers differ by more than the picture's change.
  const bool known = changed != nullptr && alone_ && picture_alone;
  changes_[0] = known ? std::optional(*changed) : std::nullopt;
  count_ = std::min(count_ + 1, kKept);
  alone_ = picture_alone;
}

void PresentHistory::Clear() {
  count_ = 0;
}

}  // namespace tarn

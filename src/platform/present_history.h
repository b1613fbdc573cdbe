#pragma once

// What a present of the composed frame must redraw when the back buffer still holds an earlier
// picture: the changes of every present since the one it holds, and the new change. With double
// buffering that is the frame before last, so the last two changes together.

#include <array>
#include <optional>

#include "platform/presenter.h"

namespace tarn {

class PresentHistory {
 public:
  // The part of the picture to redraw for a present that changes `changed` of it since the
  // last picture (nullptr: not known), onto a back buffer holding what was presented `age`
  // presents ago (0: contents undefined). Nothing: the whole picture.
  std::optional<FrameRect> Region(int age, const FrameRect* changed) const;
  // After each present: what changed of the picture (nullptr: not known), and whether the
  // picture alone was drawn (no menu over it, not a scene).
  void Record(const FrameRect* changed, bool picture_alone);
  // The back buffers hold nothing the history can rebuild (a new surface, size or placement).
  void Clear();

 private:
  static constexpr int kKept = 4;  // beyond triple buffering
  // What differs between each presented buffer and the one before, newest first.
  std::array<std::optional<FrameRect>, kKept> changes_;
  int count_ = 0;
  bool alone_ = false;  // the last present showed the picture alone
};

}  // namespace tarn

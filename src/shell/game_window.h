#pragma once

// The game window as the interpreter sees it: the drawing-held flag and the input counters
// that the UI thread raises.

#include <atomic>
#include <cstdint>

namespace tarn {

// A count the UI thread raises and the copy the GameThread last took note of.
struct InputCounter {
  std::atomic<uint8_t> down{0};
  std::atomic<int32_t> count{0};
  int32_t last_seen = 0;
};

class GameWindow {
 public:
  std::atomic<uint8_t> drawing_held{0};
  InputCounter decide_key;
  InputCounter window_erase_key;
  InputCounter left_button;
  InputCounter right_button;
  InputCounter middle_button;
  std::atomic<int32_t> wheel_count{0};
};

// The process-wide game window.
GameWindow& GameWindowGet();

}  // namespace tarn

#include <gtest/gtest.h>

#include <cstdlib>

// Tests run headless: no window opens and no message box waits for an answer.
int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("TARN_MESSAGEBOX", "", 0);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

/*
 * Runs the engine's WinMain on the calling thread while a reader thread polls the game's shared
 * state and pushes input events. The reader's loops stop through Over, which watches the ended
 * flag and the deadline that Play sets. Screen text is read under the render lock. StderrTap,
 * apart from this, points descriptor 2 at a temporary file and puts it back.
 */
#include "support/sample_game_kit.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "graphics/graphic_layer_manager.h"
#include "graphics/render_lock.h"
#include "platform/cp932.h"
#include "platform/ui_test_seam.h"
#include "shell/entry.h"
#include "shell/game_window.h"

namespace tarn {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

}  // namespace

SampleGame::SampleGame() {
  const std::filesystem::path demo = std::filesystem::path(TARN_BINARY_DIR) / "examples/demo";
  for (const auto& entry : std::filesystem::directory_iterator(demo)) {
    std::filesystem::copy_file(entry.path(), folder_.path() / entry.path().filename());
  }
}

int SampleGame::Play(const std::function<void()>& reader) {
  ended_ = false;
  // Set before the thread starts, since the reader reads it without a lock.
  deadline_ = Clock::now() + std::chrono::seconds(180);
  std::thread thread([&] {
    while (GameWindowGet().handle == kNoWindow && !Over()) {
      std::this_thread::sleep_for(milliseconds(10));
    }
    reader();
  });
  std::string game = folder_.path().string();
  char program[] = "tarn";
  char* argv[] = {program, game.data()};
  const int code = WinMain(2, argv);
  // Set before the join: a reader still polling sees the end and returns, where otherwise it could
  // hold the join until the deadline.
  ended_ = true;
  thread.join();
  return code;
}

bool SampleGame::Over() const {
  return ended_ || Clock::now() > deadline_;
}

std::string SampleGame::ShownText(
    const std::function<void(const GraphicLayer&, const Sprite&)>& each) {
  GameWindow& window = GameWindowGet();
  RecursiveLockGuard guard(RenderLockGet());
  if (window.layer_manager == nullptr) return {};
  GraphicLayer* layer = GraphicLayerFind(*window.layer_manager, kTextWindowLayer);
  std::string text;
  for (int32_t i = 0; layer != nullptr && i < layer->spriteCount; ++i) {
    const Sprite* sprite = layer->sprites[size_t(i)].get();
    if (sprite == nullptr || sprite->kind != kSpriteRenderedText) continue;
    // A zero second byte marks a one-byte character; two bytes are kept together for the CP932
    // conversion below.
    text.append(sprite->character.data(), sprite->character[1] != '\0' ? 2 : 1);
    if (each) each(*layer, *sprite);
  }
  return Cp932ToUtf8(text);
}

std::string SampleGame::StandingText() {
  std::string last = ShownText();
  auto since = Clock::now();
  while (!Over()) {
    std::this_thread::sleep_for(milliseconds(20));
    const std::string text = ShownText();
    // Each change restarts the 800 ms, so text that grows every 300 ms is not returned until it
    // stops.
    if (text != last) {
      last = text;
      since = Clock::now();
    } else if (!text.empty() && Clock::now() - since >= milliseconds(800) && Waiting()) {
      return text;
    }
  }
  return {};
}

bool SampleGame::WaitFor(const std::function<bool()>& done) {
  while (!Over()) {
    if (done()) return true;
    std::this_thread::sleep_for(milliseconds(20));
  }
  return false;
}

bool SampleGame::Waiting() {
  for (WindowWaiter* waiter : GameWindowGet().waiters.Snapshot()) {
    if (waiter != nullptr) return true;
  }
  return false;
}

void SampleGame::Click(int32_t x, int32_t y) {
  const WindowHandle handle = GameWindowGet().handle;
  TestMouseButtonPush(handle, 1, x, y, true);
  TestMouseButtonPush(handle, 1, x, y, false);
  TestEventFence();
}

void SampleGame::Close() {
  TestWindowClosePush(GameWindowGet().handle);
  TestEventFence();
}

StderrTap::StderrTap() {
  char name[] = "/tmp/tarn-stderr-XXXXXX";
  const int fd = mkstemp(name);
  path_ = name;
  // Text buffered earlier goes to the old stderr, not into the file.
  std::fflush(stderr);
  saved_ = dup(STDERR_FILENO);
  dup2(fd, STDERR_FILENO);
  // Descriptor 2 keeps the file open.
  close(fd);
}

StderrTap::~StderrTap() {
  std::fflush(stderr);
  dup2(saved_, STDERR_FILENO);
  close(saved_);
  std::remove(path_.c_str());
}

// Opens the path anew, so reading does not move the offset the writers use.
std::string StderrTap::Text() const {
  std::ifstream in(path_, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace tarn

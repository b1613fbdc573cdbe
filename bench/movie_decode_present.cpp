// A 640 x 480, 30 frames a second MPEG-1 clip made by ffmpeg when the benchmark starts, decoded,
// converted to BGRA, uploaded and presented in the game window on the offscreen driver, frame
// by frame as a movie plays. Reports the time per frame as a share of the 33.3 ms frame
// interval and as a multiple of a memcpy of the frame in the same run.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/display_device.h"
#include "graphics/render_lock.h"
#include "platform/movie_decoder.h"
#include "platform/presenter.h"
#include "shell/game_window.h"
#include "sound/movie_player.h"

namespace tarn {
namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
constexpr double kFrameIntervalMs = 1000.0 / 30;

std::string ClipMake() {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("tarn-bench-" + std::to_string(getpid()) + ".mpg"))
          .string();
  const std::string command =
      "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
      "testsrc=size=640x480:rate=30:duration=10 -c:v mpeg1video -q:v 4 -f mpeg '" +
      path + "'";
  return std::system(command.c_str()) == 0 ? path : std::string();
}

void MovieDecodePresent(benchmark::State& state) {
  const std::string clip = ClipMake();
  UiThreadInit();
  GameWindow& window = GameWindowGet();
  window.width = kWidth;
  window.height = kHeight;
  window.WindowCreate();
  DisplayStateGet().direct3D = false;
  Direct3DDeviceCreate(window.handle, kWidth, kHeight, false, false, false);
  PresenterFinishSet(true);
  std::unique_ptr<MovieDecoder> decoder = clip.empty() ? nullptr : MovieDecoder::Open(clip);
  if (!decoder || !decoder->HasVideo()) {
    state.SkipWithError("the clip did not open");
    return;
  }
  PresenterTextureOwner texture = PresenterTextureMake(decoder->Width(), decoder->Height());
  const WindowRect rect{0, 0, kWidth, kHeight};
  std::vector<uint32_t> copy(size_t(kWidth) * kHeight);
  MovieFrame frame;
  double movie_ms = 0, memcpy_ms = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (decoder->DecodeFrames(1) == 0) {
      decoder = MovieDecoder::Open(clip);  // the clip ended: from the start again
      continue;
    }
    decoder->FrameDue(frame);
    MovieFramePresent(window, *texture, frame, rect);
    const auto decoded = std::chrono::steady_clock::now();
    std::memcpy(copy.data(), frame.pixels.data(), copy.size() * sizeof(uint32_t));
    benchmark::DoNotOptimize(copy.data());
    const auto copied = std::chrono::steady_clock::now();
    movie_ms += std::chrono::duration<double, std::milli>(decoded - start).count();
    memcpy_ms += std::chrono::duration<double, std::milli>(copied - decoded).count();
    ++frames;
  }
  if (frames > 0) {
    state.counters["to_33ms"] = movie_ms / double(frames) / kFrameIntervalMs;
    state.counters["to_memcpy"] = memcpy_ms > 0 ? movie_ms / memcpy_ms : 0;
  }
  texture.reset();
  decoder.reset();
  {
    RecursiveLockGuard guard(RenderLockGet());
    Direct3DRelease();
    DisplayStateGet().gameWindow = kNoWindow;
  }
  window.WindowDestroy();
  UiThreadShutdown();
  std::filesystem::remove(clip);
}
BENCHMARK(MovieDecodePresent)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
}  // namespace tarn

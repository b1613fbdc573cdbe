/*
 * Plays a movie by decoding it, drawing its frames as textured quads and sleeping between them on
 * the calling thread. MoviePlayerPlay opens the movie system, saves the cursor state and registers
 * the player as a window waiter before MoviePlayerRun does the showing. Inside that, Play loops
 * until the movie ends, a quit is requested or the playing flag falls, and FadeOut then always
 * follows. WaiterMessage reaches the loop through that atomic flag alone.
 */
#include "sound/movie_player.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string_view>

#include "graphics/render_lock.h"
#include "platform/game_path.h"
#include "platform/message_box.h"
#include "platform/movie_decoder.h"
#include "platform/presenter.h"
#include "platform/win_constants.h"
#include "shell/application_window.h"
#include "shell/game_window.h"
#include "shell/system_environment.h"
#include "shell/window_messages.h"
#include "sound/direct_sound_object.h"

namespace tarn {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kDecoderErrorCaption = "Error";
constexpr std::string_view kDecoderErrorText = "DirectShow VideoDecoderError";
constexpr auto kFirstFrameWait = std::chrono::milliseconds(1000);
constexpr int kFadeSteps = 10;
constexpr auto kFadeStep = std::chrono::milliseconds(50);
// The loop never sleeps longer than this, so the playing flag is seen in time.
constexpr double kSliceMaxSeconds = 0.1;

// Atomic because MovieSystemOpen and MovieSystemClose write it on the UI thread while
// MoviePlayerRun reads it on the GameThread.
std::atomic<bool> movie_system_open{false};

WindowHandle ApplicationHandle() {
  const ApplicationWindow* application = SystemEnvironmentGet().application_window;
  return application == nullptr ? kNoWindow : application->handle;
}

// A movie that plays: its decoder, its texture and where it goes in the window.
struct MovieShow {
  GameWindow& window;
  std::unique_ptr<MovieDecoder> decoder;
  PresenterTextureOwner texture;
  WindowRect rect;
  MovieFrame frame;

  // True when a new frame was due and also reached the window; with no frame due, nothing is drawn
  // and the last picture stays.
  bool PresentDue() {
    return decoder->FrameDue(frame) && MovieFramePresent(window, *texture, frame, rect);
  }

  // Presents what falls due for `seconds`.
  void PlayFor(double seconds) {
    const Clock::time_point until = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                       std::chrono::duration<double>(seconds));
    while (Clock::now() < until) {
      PresentDue();
      // Time passes between the loop test and this line, so the rest can be negative; the clamp to
      // 0 keeps it from becoming a huge unsigned sleep. With 0.25 s to the next frame and 0.04 s
      // left, the sleep is 40 ms.
      const double left = std::chrono::duration<double>(until - Clock::now()).count();
      Sleep(uint32_t(1000 *
                     std::clamp(std::min(decoder->WaitForNext(), left), 0.0, kSliceMaxSeconds)));
    }
  }
};

void VolumeApply(MoviePlayer& player, MovieDecoder& decoder, int32_t attenuation) {
  decoder.VolumeSet(attenuation);
  // Read back from the decoder instead of copied from the argument, so the player shows what the
  // decoder reports.
  player.attenuation = decoder.VolumeGet();
}

int32_t StartAttenuation(int32_t volume) {
  // Volume 500 starts at -5000 with the linear volume type and at -1003 with the logarithmic one;
  // 1000 gives 0 in both.
  return volume == 0 ? kAudioVolumeMin : SoundVolumeAttenuation(volume);
}

// Steps 8 to 10: the cursor hidden until the mouse moves; frames until the end or the flag.
void Play(MoviePlayer& player, MovieShow& show) {
  const WindowHandle handle = show.window.handle;
  if (player.saved_cursor_state == 0) MessageSend(handle, MsgCursorHide, 0, 0);
  Point noted = CursorScreenPositionGet(handle);
  player.playing = 1;
  // A quit (the window closed before the flag was set, too) ends the movie as well.
  while (player.playing == 1 && !show.decoder->Ended() && !SystemEnvironmentGet().quit_request) {
    const Point now = CursorScreenPositionGet(handle);
    // A cursor that was already hidden before the movie stays hidden however the mouse moves.
    if (player.saved_cursor_state == 0 && (now.x != noted.x || now.y != noted.y)) {
      MessageSend(handle, MsgCursorShow, 0, 0);
      noted = now;
    }
    // One frame interval per pass, so the flag, the end, a quit and the mouse are checked about
    // once a frame.
    show.PlayFor(show.decoder->FrameInterval());
  }
}

// Step 11: the sound fades out over 500 ms while the pictures go on.
void FadeOut(MoviePlayer& player, MovieShow& show) {
  // Read once, since another thread may change the atomic volume and make the fade jump midway.
  const int32_t volume = player.movie_volume;
  for (int i = kFadeSteps; i >= 1; --i) {
    // At volume 1000 the steps add 10000, 9000 and so on down to 1000 to kAudioVolumeMin; at
    // volume 500 the first step adds 5000.
    VolumeApply(player, *show.decoder, i * volume + kAudioVolumeMin);
    show.PlayFor(std::chrono::duration<double>(kFadeStep).count());
  }
  VolumeApply(player, *show.decoder, kAudioVolumeMin);
  show.decoder->Stop();
  // Still 1 here when the movie ended by itself or through a quit, so it is cleared for those
  // cases too.
  player.playing = 0;
}

}  // namespace

bool MovieFramePresent(GameWindow& window, PresenterTexture& texture, const MovieFrame& frame,
                       const WindowRect& rect) {
  RecursiveLockGuard guard(RenderLockGet());
  if (!PresenterSceneBegin(window.handle)) return false;
  // With w 800 and h 600, the matrix below takes x 0 to -1 and x 800 to 1, while y 0 goes to 1 and
  // y 600 to -1, because rows count downwards.
  const float w = float(window.width), h = float(window.height);
  // Picture pixels, rows from the top, to the clip space.
  const float camera[16] = {2 / w, 0, 0, 0, 0, -2 / h, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1};
  PresenterCameraSet(camera);
  PresenterTextureReady(texture);
  PresenterTextureUpload(texture, 0, 0, frame.width, frame.height, frame.pixels.data(),
                         frame.width);
  const float l = float(rect.left), t = float(rect.top);
  const float r = float(rect.right), b = float(rect.bottom);
  // Texture coordinates from 0 to 1 stretch the whole texture over the rectangle, without keeping
  // the picture's proportions.
  const QuadVertex quad[4] = {{.x = l, .y = t, .u = 0, .v = 0},
                              {.x = r, .y = t, .u = 1, .v = 0},
                              {.x = r, .y = b, .u = 1, .v = 1},
                              {.x = l, .y = b, .u = 0, .v = 1}};
  QuadBatchState state;
  state.texture = &texture;
  state.filter = TextureFilter::Linear;
  PresenterQuadsDraw(state, quad, 4);
  return PresenterScenePresent(window.handle);
}

MoviePlayer& MoviePlayerGet() {
  static MoviePlayer player;
  return player;
}

bool MovieSystemOpen() {
  movie_system_open = true;
  return true;
}

bool MovieSystemClose() {
  movie_system_open = false;
  return true;
}

void MoviePlayer::WaiterMessage(WindowHandle, uint32_t message, uintptr_t, intptr_t) {
  switch (message) {
    case WM_KEYDOWN:
    case WM_LBUTTONDOWN:
      if (skippable) playing = 0;
      break;
    case WM_DESTROY:
    case MsgWaiterRemoved:
      // The GameThread ends the movie and joins its decoder; nothing here waits for it.
      playing = 0;
      break;
    default:
      break;
  }
}

bool MoviePlayerPlay(MoviePlayer& player, GameWindow& window, std::string_view file,
                     bool skippable) {
  // Sent, not posted: the movie system must be open before MoviePlayerRun tests it, or the movie
  // would be passed over.
  MessageSend(ApplicationHandle(), MsgMovieOpen, 0, 0);
  // Must be saved before MoviePlayerRun, which decides from it whether to hide the cursor and how
  // to leave it.
  player.saved_cursor_state = window.cursor_hidden;
  const WindowRect rect{0, 0, window.width, window.height};
  WindowWaiterAdd(window, &player);
  const bool result = MoviePlayerRun(player, window, file, skippable, &rect);
  WindowWaiterRemove(window, &player);
  MessagePost(ApplicationHandle(), MsgMovieClose, 0, 0);
  window.cursor_hidden = player.saved_cursor_state;
  return result;
}

bool MoviePlayerRun(MoviePlayer& player, GameWindow& window, std::string_view file, bool skippable,
                    const WindowRect* rect) {
  player.skippable = skippable ? 1 : 0;
  // A closed movie system counts as success, so the caller gets true without a picture or an error
  // box.
  if (!movie_system_open) return true;
  // A name that leaves the game folder is refused like a missing file.
  const auto path = GamePathResolve(file);
  MovieShow show{window,
                 path ? MovieDecoder::Open(*path) : nullptr,
                 nullptr,
                 rect ? *rect : WindowRect{0, 0, window.width, window.height},
                 {}};
  // A file that opens but has sound only is treated like one that cannot be opened.
  const bool shown = show.decoder != nullptr && show.decoder->HasVideo();
  if (shown) {
    show.texture = PresenterTextureMake(show.decoder->Width(), show.decoder->Height());
    const int32_t attenuation = StartAttenuation(player.movie_volume);
    show.decoder->Start(attenuation);
    player.attenuation = show.decoder->VolumeGet();
    // Polls for the first picture for at most a second; if none comes, Play starts all the same.
    const Clock::time_point give_up = Clock::now() + kFirstFrameWait;
    while (Clock::now() < give_up && !show.decoder->Ended() && !show.PresentDue()) Sleep(5);
    Play(player, show);
    // Runs after a skip as well, so a skipped movie still takes about half a second to fade.
    FadeOut(player, show);
  }
  MessageSend(window.handle, player.saved_cursor_state == 0 ? MsgCursorShow : MsgCursorHide, 0, 0);
  if (!shown) {
    MessageBoxShow(kDecoderErrorCaption, kDecoderErrorText, MessageBoxButtons::Ok,
                   MessageBoxIcon::Warning);
  }
  return shown;
}

}  // namespace tarn

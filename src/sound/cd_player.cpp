/*
 * Passes CD requests from callers to one worker thread and keeps the play mode, start times and
 * drive root. A caller stores the track, wakes the worker and blocks until it acknowledges or the
 * time-out passes. The worker reads the stored values when it wakes, compares the track with the
 * last one it took and reports the change. The drive root has its own lock and does not affect the
 * worker.
 */
#include "sound/cd_player.h"

#include <cstdio>
#include <mutex>

namespace tarn {

namespace {

// The CD globals.
struct CdState {
  Event acknowledged{true, false};
  std::mutex drive_lock;
  std::string drive_root;  // empty: the default CD-audio device
  std::atomic<uint32_t> play_mode{0};
  // Starts at 1, so the first wake is reported even when the track is still 0.
  std::atomic<uint8_t> new_request{1};
  std::atomic<uint32_t> started_kind2{0};
  std::atomic<uint32_t> started_kind1{0};
};

CdState& Cd() {
  static CdState state;
  return state;
}

void StartTimesNote() {
  const uint32_t now = TickCountGet();
  Cd().started_kind2 = now;
  Cd().started_kind1 = now;
}

// Stores done, the worker is woken and given its time to take the request; false when it
// did not answer.
bool RequestSend(CdPlayer& player) {
  // Cleared before the wake: an old answer would end the wait at once, and clearing later could
  // wipe out the new one.
  Cd().acknowledged.Reset();
  player.wake.Set();
  return Cd().acknowledged.Wait(kCdAcknowledgeTimeoutMs);
}

// An empty prefix matches every text, so CdDriveFindByName with an empty name takes the first
// volume.
bool AsciiPrefixEqual(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(text[i]) != lower(prefix[i])) return false;
  }
  return true;
}

// The worker: what a CD drive would play is only noted.
void CdPlayerProc(CdPlayer& player) {
  int32_t playing = 0;
  bool paused = false;
  while (!player.stop_flag) {
    player.wake.Wait();
    if (player.stop_flag) break;
    const int32_t track = player.requested_track;
    // The flag catches a restart of the same track: when requested_track goes 5, 0, 5 before the
    // worker looks, track equals playing and only new_request shows the request.
    if (Cd().new_request.exchange(0) || track != playing) {
      playing = track;
      if (track != 0) {
        StartTimesNote();
        std::fprintf(stderr, "cdaudio\tplay\t%d\t%u\n", track, Cd().play_mode.load());
      } else {
        CdAudioStop();
        std::fprintf(stderr, "cdaudio\tstop\n");
      }
    } else if (track == 0 && !player.silent) {
      std::fprintf(stderr, "cdaudio\tstop\n");
    }
    // Reported once as silence begins; paused holds the line back until the worker has seen silent
    // at 0 again.
    if (player.silent && !paused) std::fprintf(stderr, "cdaudio\tpause\n");
    paused = player.silent;
    Cd().acknowledged.Set();
  }
}

}  // namespace

CdPlayer::CdPlayer() : WorkerThread("CD player") {
  wake_event = &wake;
}

CdPlayer::~CdPlayer() {
  CdPlayerShutdown();
  WorkerThreadClose(*this);
}

CdPlayer& CdPlayerGet() {
  static CdPlayer player;
  return player;
}

bool CdPlayerStart() {
  return WorkerThreadStart(CdPlayerGet(), [](WorkerThread&) { CdPlayerProc(CdPlayerGet()); });
}

void CdPlayerShutdown() {
  CdPlayer& player = CdPlayerGet();
  if (!WorkerThreadRunning(player)) return;
  player.stop_flag = true;
  player.wake.Set();
  CdAudioStop();
  WorkerThreadStopWait(player, kWorkerThreadStopTimeout);
}

bool CdPlay(int32_t track, uint32_t play_mode) {
  CdPlayer& player = CdPlayerGet();
  // Asking again for the track already requested changes nothing, not even the play mode.
  if (player.requested_track == track) return true;
  player.requested_track = track;
  Cd().play_mode = play_mode;
  Cd().new_request = 1;
  // Without an answer the request still counts from now.
  if (!RequestSend(player)) StartTimesNote();
  return true;
}

bool CdStop() {
  CdPlayer& player = CdPlayerGet();
  player.requested_track = 0;
  RequestSend(player);
  return true;
}

bool CdStopReset() {
  return CdStop();
}

uint32_t CdPlayModeGet() {
  return Cd().play_mode;
}

void CdPlayModeSet(uint32_t mode) {
  Cd().play_mode = mode;
}

uint32_t CdElapsedGet(int32_t kind) {
  if (kind != 1 && kind != 2) return 0;
  const uint32_t started = kind == 2 ? Cd().started_kind2.load() : Cd().started_kind1.load();
  // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x100 gives
  // 0x200, which is 512 ms.
  return started == 0 ? 0 : TickCountGet() - started;
}

void CdSilentSet(uint8_t on) {
  CdPlayer& player = CdPlayerGet();
  player.silent = on;
  if (on == 1) {
    player.wake.Set();
    return;
  }
  const int32_t track = player.requested_track;
  if (track >= 1 && Cd().play_mode == kCdPlayModeRepeat) {
    // CdPlay ignores the track already requested, so it is cleared first to make the track start
    // again.
    player.requested_track = 0;
    CdPlay(track, kCdPlayModeRepeat);
    return;
  }
  // A track that does not repeat is not resumed when silence ends.
  CdStop();
}

bool CdDriveFindByName(std::string_view name, const std::vector<CdVolume>& volumes) {
  for (const CdVolume& volume : volumes) {
    if (AsciiPrefixEqual(volume.display_name, name)) {
      // Keeps CdDriveRootGet on another thread from copying the string while it is replaced.
      std::lock_guard guard(Cd().drive_lock);
      Cd().drive_root = volume.root;
      return true;
    }
  }
  return false;
}

bool CdDriveSet(std::string_view root, const std::vector<CdVolume>& volumes) {
  for (const CdVolume& volume : volumes) {
    if (volume.root == root) {
      std::lock_guard guard(Cd().drive_lock);
      Cd().drive_root = volume.root;
      return true;
    }
  }
  return false;
}

std::string CdDriveRootGet() {
  std::lock_guard guard(Cd().drive_lock);
  return Cd().drive_root;
}

bool CdAudioStop() {
  return false;
}

}  // namespace tarn

#pragma once

// CD audio requests. The CdPlayer's worker takes each request (track, play mode, silent state)
// and acknowledges it; there is no CD drive to play on here, so it only records what it took
// and reports it on stderr ("cdaudio<TAB>play<TAB>TRACK<TAB>MODE", "cdaudio<TAB>stop",
// "cdaudio<TAB>pause"). Without a running worker every request waits out its acknowledgement.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cd_volumes.h"
#include "platform/sync.h"
#include "shell/worker_thread.h"

namespace tarn {

inline constexpr uint32_t kCdAcknowledgeTimeoutMs = 1000;
// Play mode 1 repeats the track.
inline constexpr uint32_t kCdPlayModeRepeat = 1;
// Start-up chooses the configured drive in this CD mode.
inline constexpr int32_t kCdModeDriveAtStart = 2;

class CdPlayer : public WorkerThread {
 public:
  CdPlayer();
  // CdPlayerDestroy.
  ~CdPlayer();

  Event wake{false, false};
  // 0: none (stop).
  std::atomic<int32_t> requested_track{0};
  std::atomic<uint8_t> silent{0};
};

// The process-wide player, constructed first of the global objects.
CdPlayer& CdPlayerGet();
// Starts the worker (before the GameThread).
bool CdPlayerStart();
// Only while the worker runs: stop flag, wake, CdAudioStop, the thread-stop rule.
void CdPlayerShutdown();

bool CdPlay(int32_t track, uint32_t play_mode);
bool CdStop();
// The same as CdStop (used while skipping).
bool CdStopReset();
uint32_t CdPlayModeGet();
void CdPlayModeSet(uint32_t mode);
// Kind 1 or 2: milliseconds since that start time (0 when it is not set); other kinds 0.
uint32_t CdElapsedGet(int32_t kind);
void CdSilentSet(uint8_t on);

// Chooses the first listed CD volume whose display name begins with `name` (ASCII letters in
// any case); false when none does, leaving the drive root as it was.
bool CdDriveFindByName(std::string_view name,
                       const std::vector<CdVolume>& volumes = CdVolumesList());
// The root of a listed CD volume becomes the drive root.
bool CdDriveSet(std::string_view root, const std::vector<CdVolume>& volumes = CdVolumesList());
std::string CdDriveRootGet();
// Stops CD audio on the drive: there is no CD-audio device here, so false.
bool CdAudioStop();

}  // namespace tarn

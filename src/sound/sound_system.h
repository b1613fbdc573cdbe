#pragma once

// The sound mode and the sound devices, chosen once at start-up.

#include <cstdint>
#include <memory>
#include <string_view>

namespace tarn {

class SoundObject;

inline constexpr uint32_t kSoundModePlaySound = 1;
inline constexpr uint32_t kSoundModeDirectSound = 2;
inline constexpr uint32_t kSoundModeDirectMusic = 3;

// "DirectSoundが使用出来ませんでした。サウンドオフにて起動します"
inline constexpr std::string_view kSoundStartFailedText =
    "DirectSound\x82\xaa\x8e\x67\x97\x70\x8f\x6f\x97\x88\x82\xdc\x82\xb9\x82\xf1\x82\xc5\x82\xb5"
    "\x82\xbd\x81\x42\x83\x54\x83\x45\x83\x93\x83\x68\x83\x49\x83\x74\x82\xc9\x82\xc4\x8b\x4e"
    "\x93\xae\x82\xb5\x82\xdc\x82\xb7";
// "確認"
inline constexpr std::string_view kSoundStartFailedCaption = "\x8a\x6d\x94\x46";

// Starts the sound system in the requested mode (0: the MIDI synthesiser, else the mixer, else
// none). False when the request could not be met; the mode is then PlaySound. A request for
// the PlaySound mode opens the mixer when it can, for sound 0.
bool SoundSystemStart(uint32_t requested_mode);
// Start-up's form: the mixer, or the box and the PlaySound mode.
void SoundSystemStartWithNotice();
// Stops the SoundTimerThread, then the device of the mode. Answers false.
bool SoundSystemStop();

uint32_t SoundModeGet();

bool DirectSoundStart();
bool DirectSoundStop();
// True while DirectSoundStart's device is open.
bool DirectSoundDeviceExists();
bool DirectMusicStart();
bool DirectMusicStop();
bool DirectMusicDeviceExists();

// A new sound object of the current mode's class (PlaySound for any unknown mode).
std::unique_ptr<SoundObject> SoundObjectCreate();

// The volume curve switch ("SoundVolumeType" of the configuration; 0 linear, else logarithmic).
void SoundVolumeTypeSet(int32_t type);
int32_t SoundVolumeTypeGet();

}  // namespace tarn

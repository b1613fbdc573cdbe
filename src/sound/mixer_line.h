#pragma once

// A mixer line of the volume dialog: the volume control of the wave-output or CD-audio line of
// our own mixer (the engine never changes the system's mixer). Valid while the mixer is open.

#include <cstdint>

#include "platform/audio_mixer.h"

namespace tarn {

class Dialog;

inline constexpr uint32_t kMixerVolumeScale = 1000;

struct MixerLine {
  uint32_t valid = 0;
  uint32_t device_index = 0;
  AudioMixerLine line = AudioMixerLine::Wave;
  uint32_t value = 0;
  uint32_t minimum = 0;
  uint32_t maximum = 0;
  // Told of every change of a mixer value (MM_MIXM_CONTROL_CHANGE), while open.
  Dialog* callback = nullptr;
};

// component_type: MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT or MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC.
bool MixerLineFind(MixerLine& line, uint32_t component_type);
// valid = MixerLineFind; when valid, control changes reach `callback` as MM_MIXM_CONTROL_CHANGE.
void MixerLineOpen(MixerLine& line, Dialog* callback, uint32_t component_type);
void MixerLineClose(MixerLine& line);
// 0 to 1000; 0 when not valid.
uint32_t MixerLineVolumeGet(MixerLine& line);
// v of 0 to 1000; nothing when not valid.
void MixerLineVolumeSet(MixerLine& line, uint32_t v);

}  // namespace tarn

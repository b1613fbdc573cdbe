/*
 * Finds one of two mixer lines by its component type, then converts between the line's own value
 * range and the 0 to 1000 scale. The other calls do nothing useful until MixerLineFind has set
 * valid.
 */
#include "sound/mixer_line.h"

#include <algorithm>

#include "platform/dialog.h"
#include "platform/win_constants.h"

namespace tarn {

namespace {

void ControlChanged(void* user, AudioMixerLine line) {
  DialogMessagePost(*static_cast<Dialog*>(user), MM_MIXM_CONTROL_CHANGE, 0, intptr_t(line));
}

}  // namespace

bool MixerLineFind(MixerLine& line, uint32_t component_type) {
  line.valid = 0;
  if (!AudioMixerIsOpen()) return false;
  if (component_type == MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT) {
    line.line = AudioMixerLine::Wave;
  } else if (component_type == MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC) {
    line.line = AudioMixerLine::CompactDisc;
  } else {
    return false;
  }
  line.device_index = 0;
  line.minimum = 0;
  line.maximum = kAudioMixerLineMax;
  line.value = AudioMixerLineGet(line.line);
  line.valid = 1;
  return true;
}

void MixerLineOpen(MixerLine& line, Dialog* callback, uint32_t component_type) {
  if (!MixerLineFind(line, component_type)) return;
  line.callback = callback;
  // The listener keeps the raw pointer that ControlChanged casts back to a Dialog, so the dialog
  // has to stay alive until MixerLineClose clears it.
  if (callback != nullptr) AudioMixerLineListenerSet(ControlChanged, callback);
}

void MixerLineClose(MixerLine& line) {
  if (line.valid && line.callback != nullptr) AudioMixerLineListenerSet(nullptr, nullptr);
  line.callback = nullptr;
  line.valid = 0;
}

uint32_t MixerLineVolumeGet(MixerLine& line) {
  if (!line.valid) return 0;
  line.value = AudioMixerLineGet(line.line);
  // Equal bounds would divide by zero.
  if (line.maximum <= line.minimum) return 0;
  const double share = double(line.value) / double(line.maximum - line.minimum);
  return std::min(uint32_t(share * kMixerVolumeScale), kMixerVolumeScale);
}

void MixerLineVolumeSet(MixerLine& line, uint32_t v) {
  if (!line.valid) return;
  // Both directions truncate, so a volume may read back one lower: with a span of 65535, 500 is
  // stored as 32767, which MixerLineVolumeGet turns into 499.
  line.value =
      uint32_t(double(line.maximum - line.minimum) * std::min(v, kMixerVolumeScale) * 0.001);
  AudioMixerLineSet(line.line, line.value);
}

}  // namespace tarn

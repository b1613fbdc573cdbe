#pragma once

// The directory at the start of a save file's interpreter-state section: 344 bytes of named
// fields. The ScriptContext keeps the one of the last save or load, so that fields whose owners
// do not keep them elsewhere come back from a load and go into the next save unchanged.

#include <cstddef>
#include <cstdint>

#include "savedata/save_record.h"

namespace tarn {

inline constexpr uint32_t kInterpreterStateDirectorySize = 344;

// Field offsets.
namespace state_field {
inline constexpr size_t kSize = 0;
inline constexpr size_t kTextWindowLayer = 8;
inline constexpr size_t kCdTrack = 12;
inline constexpr size_t kCdPlayMode = 16;
inline constexpr size_t kFlagOffset = 20;
inline constexpr size_t kFlagSize = 24;
inline constexpr size_t kSoundOffset = 28;
inline constexpr size_t kSoundCount = 32;
inline constexpr size_t kLayerOffset = 36;
inline constexpr size_t kLayerCount = 40;
inline constexpr size_t kFrameOffset = 44;
inline constexpr size_t kFrameCount = 48;
inline constexpr size_t kSaveEnabled = 52;
inline constexpr size_t kLoadEnabled = 56;
inline constexpr size_t kSelectTransitionType = 68;
inline constexpr size_t kSelectTransitionParameter = 72;
inline constexpr size_t kParticleNameOffset = 76;
inline constexpr size_t kParticleNameLength = 80;
inline constexpr size_t kSelectNormalColour = 152;
inline constexpr size_t kSelectHoverColour = 156;
inline constexpr size_t kSelectDisplayMode = 160;
inline constexpr size_t kSelectModeValue1 = 164;
inline constexpr size_t kSelectModeValue2 = 168;
inline constexpr size_t kSelectPosition = 172;  // five i32
inline constexpr size_t kSelectFunctionMask = 192;
inline constexpr size_t kMouseSelectFunctionMask = 196;
inline constexpr size_t kTimers = 200;  // sixteen i32
inline constexpr size_t kTteTime = 264;
inline constexpr size_t kStringIndexOffset = 272;
inline constexpr size_t kStringIndexSize = 276;
inline constexpr size_t kDrawingStopped = 288;
inline constexpr size_t kVoiceTextOffset = 292;
inline constexpr size_t kVoiceTextLength = 296;
inline constexpr size_t kKeyWaitIconShown = 300;  // u8
inline constexpr size_t kSelectFourthColour = 304;
inline constexpr size_t kSelectThirdColour = 308;
inline constexpr size_t kKeyWaitIconNumber = 312;
inline constexpr size_t kNormalCursorOffset = 316;
inline constexpr size_t kNormalCursorLength = 320;
inline constexpr size_t kSelectCursorOffset = 324;
inline constexpr size_t kSelectCursorLength = 328;
inline constexpr size_t kKeyWaitFunctionMask = 340;
}  // namespace state_field

using InterpreterStateDirectory = SaveRecord<kInterpreterStateDirectorySize>;

}  // namespace tarn

#pragma once

// Where on screen each of the engine's own functions sits (the 16 system areas) and the areas
// scripts define to run a menu script or only to show something.

#include <array>
#include <cstdint>
#include <string>

#include "script/script_value.h"
#include "shell/key_list.h"

namespace tarn {

inline constexpr int kAreaRecordWordCount = 17;

// Word numbers of an AreaRecord.
inline constexpr int kAreaKind = 0;
inline constexpr int kAreaLayer = 1;
inline constexpr int kAreaLeft = 2;
inline constexpr int kAreaTop = 3;
inline constexpr int kAreaRight = 4;
inline constexpr int kAreaBottom = 5;
inline constexpr int kAreaSourceLayer = 6;
inline constexpr int kAreaSpriteX = 7;
inline constexpr int kAreaSpriteY = 8;
inline constexpr int kAreaNormalPattern = 9;
inline constexpr int kAreaHoverPattern = 10;
inline constexpr int kAreaThirdPattern = 12;
inline constexpr int kAreaHoverSound = 13;
inline constexpr int kAreaClickSound = 14;
inline constexpr int kAreaDisabledClickSound = 15;
inline constexpr int kAreaFlags = 16;

// The area belongs to the history viewer only.
inline constexpr uint32_t kAreaFlagHistoryOnly = 0x80000000u;

struct AreaRecord {
  std::array<int32_t, kAreaRecordWordCount> words{};

  bool Defined() const { return words[kAreaKind] != 0; }
  bool RectIsZero() const {
    return words[kAreaLeft] == 0 && words[kAreaTop] == 0 && words[kAreaRight] == 0 &&
           words[kAreaBottom] == 0;
  }
  bool HistoryOnly() const { return (uint32_t(words[kAreaFlags]) & kAreaFlagHistoryOnly) != 0; }
};

// The fixed records, in their order inside the ScriptContext.
enum AreaRecordIndex : int {
  kAreaHistoryMode,
  kAreaSkip,
  kAreaAlreadySkip,
  kAreaAutoMode,
  kAreaAutoModeExecute,
  kAreaWindowErase,
  kAreaHistoryNext,
  kAreaHistoryPageNext,
  kAreaHistoryPrev,
  kAreaHistoryPagePrev,
  kAreaHistoryLast,
  kAreaHistoryHead,
  kAreaHistoryExit,
  kAreaHistoryMouseR,
  kAreaHistoryScrollBarH,
  kAreaHistoryScrollBarV,
  kAreaRecordCount
};

// A script-defined area; nodes are never removed, an undefined record offers nothing.
struct ScriptArea {
  AreaRecord record;
  // Null: none; the empty text makes the area an indicator only.
  ScriptText script_name;
  int32_t id = 0;
  KeyList keys;
  uint8_t mouse_over = 0;
};

}  // namespace tarn

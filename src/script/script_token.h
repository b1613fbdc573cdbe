#pragma once

// One entry of a compiled script's token table, stored exactly so in ".tns" files.

#include <cstdint>

namespace tarn {

// Any u32 may arrive from a file; values past ValueCellString resolve to nothing.
enum class ScriptTokenKind : uint32_t {
  Command = 0,
  Word = 1,
  NamedInteger = 2,
  NamedString = 3,
  IntegerLiteral = 4,
  StringLiteral = 5,
  FlagArray = 6,
  StringVariable = 7,
  FlagElement = 8,
  StringElement = 9,
  ValueCell = 10,
  ValueCellInteger = 11,
  ValueCellString = 12,
};

struct ScriptToken {
  ScriptTokenKind kind = ScriptTokenKind::Command;
  // Pool offset of the NUL-terminated name, 0 for kinds without one.
  uint32_t name = 0;
  // Pool offset of the value; for the value-cell kinds the index of the cell.
  uint32_t value = 0;
  // Element kinds: pool offset of the i32 index. Word: 0xFFFFFFFF. Command: cached
  // command-table row + 1, 0 while not looked up.
  uint32_t extra = 0;
};
static_assert(sizeof(ScriptToken) == 16);

inline constexpr uint32_t kScriptTokenSize = 16;

// The kinds that stand for an integer: named and literal numbers, flags, integer cells.
constexpr bool ScriptTokenKindIsInteger(ScriptTokenKind kind) {
  switch (kind) {
    case ScriptTokenKind::NamedInteger:
    case ScriptTokenKind::IntegerLiteral:
    case ScriptTokenKind::FlagArray:
    case ScriptTokenKind::FlagElement:
    case ScriptTokenKind::ValueCellInteger:
      return true;
    default:
      return false;
  }
}

// The kinds that stand for a text: named and literal texts, string variables, text cells.
constexpr bool ScriptTokenKindIsText(ScriptTokenKind kind) {
  switch (kind) {
    case ScriptTokenKind::NamedString:
    case ScriptTokenKind::StringLiteral:
    case ScriptTokenKind::StringVariable:
    case ScriptTokenKind::StringElement:
    case ScriptTokenKind::ValueCellString:
      return true;
    default:
      return false;
  }
}
// The value slot of a Word that names no code position yet.
inline constexpr int32_t kScriptWordUnresolved = -1;

}  // namespace tarn

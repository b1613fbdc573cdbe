#pragma once

// What a command handler receives for one argument: the kind of the argument's token and what
// the token resolved to, an integer cell or a NUL-terminated Shift-JIS text (a word's name for a
// bare word), or nothing. A handler reads the form it expects; asking an argument for the other
// form answers 0 or null, never reinterpreted bytes.

#include <cstdint>
#include <span>

#include "script/frame_script.h"
#include "script/script_token.h"

namespace tarn {

class ScriptArgument {
 public:
  ScriptArgument() = default;

  // An i32 variable or value cell.
  static ScriptArgument Integer(ScriptTokenKind kind, int32_t* cell) {
    ScriptArgument argument;
    argument.kind_ = kind;
    argument.integer_ = cell;
    return argument;
  }
  // The i32 at a pool offset inside the frame's script, read and written through the script
  // (a read copies nothing, a write stays the frame's own).
  static ScriptArgument PoolInteger(ScriptTokenKind kind, FrameScript& script, uint32_t offset) {
    ScriptArgument argument;
    argument.kind_ = kind;
    argument.pool_ = &script;
    argument.pool_offset_ = offset;
    return argument;
  }
  // A text, or a bare word's name; null makes an argument that holds nothing.
  static ScriptArgument Text(ScriptTokenKind kind, const char* text) {
    ScriptArgument argument;
    argument.kind_ = kind;
    argument.text_ = text;
    return argument;
  }
  // A stand-in 0 for an element outside its table: reads 0, writes go nowhere.
  static ScriptArgument Zero(ScriptTokenKind kind) {
    ScriptArgument argument;
    argument.kind_ = kind;
    argument.zero_ = true;
    return argument;
  }
  static ScriptArgument Null(ScriptTokenKind kind) {
    ScriptArgument argument;
    argument.kind_ = kind;
    return argument;
  }

  // The token kind at the time of resolution.
  ScriptTokenKind Kind() const { return kind_; }
  bool IsNull() const { return !HasInteger() && text_ == nullptr; }
  bool HasInteger() const { return integer_ != nullptr || pool_ != nullptr || zero_; }
  bool HasText() const { return text_ != nullptr; }

  // 0 when the argument holds no integer.
  int32_t IntegerGet() const {
    int32_t number = 0;
    if (integer_ != nullptr) number = *integer_;
    if (pool_ != nullptr) pool_->PoolIntegerGet(pool_offset_, number);
    return number;
  }
  // Writes through to the variable or pool cell; nothing when the argument holds no integer.
  void IntegerSet(int32_t number) const {
    if (integer_ != nullptr) *integer_ = number;
    if (pool_ != nullptr) pool_->PoolIntegerSet(pool_offset_, number);
  }
  // Null when the argument holds no text.
  const char* TextGet() const { return text_; }
  // A word's name: the text of a Word argument, else null.
  const char* WordGet() const { return kind_ == ScriptTokenKind::Word ? text_ : nullptr; }

 private:
  ScriptTokenKind kind_ = ScriptTokenKind::Command;
  int32_t* integer_ = nullptr;
  FrameScript* pool_ = nullptr;
  uint32_t pool_offset_ = 0;
  const char* text_ = nullptr;
  bool zero_ = false;
};

// The n arguments of one instruction (n = size(), at most kScriptArgumentMax).
using ScriptArguments = std::span<const ScriptArgument>;

inline constexpr uint32_t kScriptArgumentMax = 128;

}  // namespace tarn

/*
 * Lets a frame write into a compiled script that other frames may share, by laying the frame's own
 * writes over the unchanged base. Written tokens are copied into a map by index, which token reads
 * consult before the base. Integers take one of two paths, fixed at construction by whether the
 * script's cells lie apart: a map by pool offset, or a private copy of the whole pool made at the
 * first write.
 */
#include "script/frame_script.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string_view>
#include <utility>

#include "script/script_executor.h"

namespace tarn {

namespace {

constexpr uint32_t kIntegerSize = 4;

bool KindIsCell(ScriptTokenKind kind) {
  return kind == ScriptTokenKind::ValueCell || kind == ScriptTokenKind::ValueCellInteger ||
         kind == ScriptTokenKind::ValueCellString;
}

bool KindIsWritten(ScriptTokenKind kind) {
  return kind == ScriptTokenKind::NamedInteger || kind == ScriptTokenKind::IntegerLiteral;
}

// Marks the bytes of the text at the offset, up to its NUL. A marked byte ends the walk: the
// text that marked it ran on to the same NUL.
void TextMark(std::span<const uint8_t> pool, uint32_t offset, std::vector<bool>& text) {
  for (size_t at = offset; at < pool.size() && !text[at]; ++at) {
    text[at] = true;
    if (pool[at] == 0) return;
  }
}

}  // namespace

bool ScriptCellsApart(const CompiledScript& script) {
  const auto& pool = script.pool;
  std::vector<bool> text(pool.size());
  std::vector<uint32_t> written;
  std::vector<uint32_t> integers;
  for (const ScriptToken& token : script.tokens) {
    TextMark(pool, token.name, text);
    if (token.kind == ScriptTokenKind::NamedString ||
        token.kind == ScriptTokenKind::StringLiteral) {
      TextMark(pool, token.value, text);
    }
    const char* name = ScriptPoolTextAt(pool, token.name);
    // Written cells are listed here too, so the neighbour check below also catches two of them
    // overlapping each other.
    if (KindIsWritten(token.kind) || token.kind == ScriptTokenKind::Word ||
        (name != nullptr && std::string_view(name) == "{")) {
      integers.push_back(token.value);
    }
    if (token.kind == ScriptTokenKind::FlagElement ||
        token.kind == ScriptTokenKind::StringElement) {
      integers.push_back(token.extra);
    }
    // The sum is 64-bit because offset 0xFFFFFFFE plus 4 would wrap to 2 and pass. Cells kept here
    // also stay in range when text is indexed below.
    if (KindIsWritten(token.kind) && uint64_t{token.value} + kIntegerSize <= pool.size()) {
      written.push_back(token.value);
    }
  }
  for (uint32_t cell : written) {
    for (uint32_t i = 0; i < kIntegerSize; ++i) {
      if (text[cell + i]) return false;
    }
  }
  std::sort(written.begin(), written.end());
  std::sort(integers.begin(), integers.end());
  // Tokens sharing one exact offset are harmless, as they share one map entry; left in, their
  // distance of 0 would count as an overlap.
  integers.erase(std::unique(integers.begin(), integers.end()), integers.end());
  const auto is_written = [&](uint32_t offset) {
    return std::binary_search(written.begin(), written.end(), offset);
  };
  // Of integers that overlap, the nearest two are neighbours in the sorted starts.
  for (size_t i = 1; i < integers.size(); ++i) {
    // With starts 8 and 10 and 10 written, a read at 8 covers bytes 8 to 11 and would miss the new
    // bytes 10 and 11.
    if (integers[i] - integers[i - 1] < kIntegerSize &&
        (is_written(integers[i]) || is_written(integers[i - 1]))) {
      return false;
    }
  }
  return true;
}

const CompiledScript FrameScript::kNone;

FrameScript::FrameScript(CompiledScript script) : cells_apart_(ScriptCellsApart(script)) {
  // As a kept script: a write into a name could change the command it names.
  if (cells_apart_) ScriptCommandRowsKeep(script);
  shared_ = std::make_shared<const CompiledScript>(std::move(script));
}

// The flag must be what ScriptCellsApart gives for this script, since it alone picks where integer
// writes go.
FrameScript::FrameScript(std::shared_ptr<const CompiledScript> shared, bool cells_apart)
    : shared_(std::move(shared)), cells_apart_(cells_apart) {}

const ScriptToken* FrameScript::TokenAt(uint32_t index) const {
  const auto& tokens = Base().tokens;
  if (index >= tokens.size()) return nullptr;
  const ScriptToken* token = &tokens[index];
  // The base kind is tested, as in TokenWrite, so a token whose kind was rewritten is still found.
  if (!tokens_.empty() && (!tokens_only_cells_ || KindIsCell(token->kind))) {
    const auto found = tokens_.find(index);
    if (found != tokens_.end()) return &found->second;
  }
  return token;
}

ScriptToken* FrameScript::TokenWrite(uint32_t index) {
  const auto& tokens = Base().tokens;
  if (index >= tokens.size()) return nullptr;
  if (!KindIsCell(tokens[index].kind)) tokens_only_cells_ = false;
  // The first write copies the base token and later ones return that same copy; a pointer TokenAt
  // gave before the copy still shows the base token.
  return &tokens_.try_emplace(index, tokens[index]).first->second;
}

const char* FrameScript::PoolTextAt(uint32_t offset) const {
  return ScriptPoolTextAt(Pool(), offset);
}

bool FrameScript::PoolIntegerInside(uint32_t offset) const {
  return uint64_t{offset} + kIntegerSize <= Pool().size();
}

bool FrameScript::PoolIntegerGet(uint32_t offset, int32_t& number) const {
  if (!PoolIntegerInside(offset)) return false;
  if (!cells_.empty()) {
    const auto found = cells_.find(offset);
    if (found != cells_.end()) {
      number = found->second;
      return true;
    }
  }
  std::memcpy(&number, Pool().data() + offset, sizeof number);
  return true;
}

void FrameScript::PoolIntegerSet(uint32_t offset, int32_t number) {
  if (!PoolIntegerInside(offset)) return;
  if (cells_apart_) {
    cells_[offset] = number;
    return;
  }
  // From here Pool() returns the copy, so texts fetched earlier still point into the shared pool.
  if (!pool_) pool_ = Base().pool;
  std::memcpy(pool_->data() + offset, &number, sizeof number);
}

std::vector<uint8_t> FrameScript::PoolBytes() const {
  std::vector<uint8_t> bytes(Pool().begin(), Pool().end());
  for (const auto& [offset, number] : cells_) {
    // Every offset passed the bounds check in PoolIntegerSet, and the pool's size never changes.
    std::memcpy(bytes.data() + offset, &number, sizeof number);
  }
  return bytes;
}

}  // namespace tarn

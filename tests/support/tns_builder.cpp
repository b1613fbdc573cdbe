/*
 * Appends to the growing parts of one CompiledScript. The token makers first put names and values
 * into the pool, then push a token that holds the pool offsets and hand back its index; the code
 * calls write such indices as words. A token therefore has to exist before an instruction can name
 * it, and File turns the finished script into bytes.
 */
#include "support/tns_builder.h"

#include <cstring>

#include "script/compiled_script_file.h"
#include "support/byte_builder.h"

namespace tarn {

uint32_t TnsBuilder::PoolText(std::string_view text) {
  // The offset is the pool's size before the text goes in. In an empty pool "ab" returns 0, and
  // with its closing zero the next entry starts at 3.
  const auto offset = static_cast<uint32_t>(script_.pool.size());
  script_.pool.insert(script_.pool.end(), text.begin(), text.end());
  script_.pool.push_back(0);
  return offset;
}

uint32_t TnsBuilder::PoolInteger(int32_t value) {
  const auto offset = static_cast<uint32_t>(script_.pool.size());
  AppendU32(script_.pool, static_cast<uint32_t>(value));
  return offset;
}

uint32_t TnsBuilder::Token(uint32_t kind, uint32_t name, uint32_t value, uint32_t extra) {
  script_.tokens.push_back({static_cast<ScriptTokenKind>(kind), name, value, extra});
  return static_cast<uint32_t>(script_.tokens.size() - 1);
}

uint32_t TnsBuilder::Raw(uint32_t kind, uint32_t name, uint32_t value, uint32_t extra) {
  return Token(kind, name, value, extra);
}

uint32_t TnsBuilder::Command(std::string_view name) {
  return Token(0, PoolText(name), 0, 0);
}

uint32_t TnsBuilder::Word(std::string_view name, int32_t slot) {
  // Pooled in a statement of its own, because C++ leaves the order of argument evaluation open;
  // this way the name precedes the slot in the pool.
  const uint32_t name_offset = PoolText(name);
  return Token(1, name_offset, PoolInteger(slot), 0xFFFFFFFF);
}

uint32_t TnsBuilder::IntegerLiteral(int32_t value) {
  return Token(4, 0, PoolInteger(value), 0);
}

uint32_t TnsBuilder::StringLiteral(std::string_view text) {
  return Token(5, 0, PoolText(text), 0);
}

uint32_t TnsBuilder::FlagArray(std::string_view name) {
  return Token(6, PoolText(name), 0, 0);
}

uint32_t TnsBuilder::StringVariable(std::string_view name) {
  return Token(7, PoolText(name), 0, 0);
}

uint32_t TnsBuilder::FlagElement(std::string_view name, int32_t index) {
  const uint32_t name_offset = PoolText(name);
  return Token(8, name_offset, 0, PoolInteger(index));
}

uint32_t TnsBuilder::StringElement(std::string_view name, int32_t index) {
  const uint32_t name_offset = PoolText(name);
  return Token(9, name_offset, 0, PoolInteger(index));
}

uint32_t TnsBuilder::ValueCell() {
  return Token(10, 0, static_cast<uint32_t>(script_.value_cell_count++), 0);
}

void TnsBuilder::Instruction(uint32_t command, std::initializer_list<uint32_t> arguments) {
  script_.code.push_back(command);
  script_.code.push_back(static_cast<uint32_t>(arguments.size()));
  script_.code.insert(script_.code.end(), arguments.begin(), arguments.end());
}

void TnsBuilder::Statement(uint32_t token) {
  script_.code.push_back(token);
}

void TnsBuilder::CodeWord(uint32_t word) {
  script_.code.push_back(word);
}

void TnsBuilder::SlotSet(uint32_t word_token, int32_t slot) {
  const uint32_t offset = script_.tokens[word_token].value;
  // Copied bytewise: texts of any length may come before the slot, so its offset need not be
  // aligned.
  std::memcpy(script_.pool.data() + offset, &slot, sizeof slot);
}

std::vector<uint8_t> TnsBuilder::File(bool scrambled, uint32_t header_size) const {
  return CompiledScriptFileWrite(script_, scrambled, header_size);
}

}  // namespace tarn

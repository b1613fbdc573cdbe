#pragma once

// Builds compiled scripts by hand: tokens, code words and a pool, as a CompiledScript or as
// the bytes of a ".tns" file.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "script/compiled_script.h"

namespace tarn {

class TnsBuilder {
 public:
  // Token makers; each returns the new token's index.
  uint32_t Command(std::string_view name);
  uint32_t Word(std::string_view name, int32_t slot = -1);
  uint32_t IntegerLiteral(int32_t value);
  uint32_t StringLiteral(std::string_view text);
  uint32_t FlagArray(std::string_view name);
  uint32_t StringVariable(std::string_view name);
  uint32_t FlagElement(std::string_view name, int32_t index);
  uint32_t StringElement(std::string_view name, int32_t index);
  uint32_t ValueCell();
  // Any token as it stands (offsets unchecked), for broken scripts.
  uint32_t Raw(uint32_t kind, uint32_t name, uint32_t value, uint32_t extra);

  // Code: [command][n][arguments], or a one-word statement.
  void Instruction(uint32_t command, std::initializer_list<uint32_t> arguments);
  void Statement(uint32_t token);
  void CodeWord(uint32_t word);
  // The code index the next word will have.
  int32_t Here() const { return static_cast<int32_t>(script_.code.size()); }
  // Rewrites the slot of a Word token.
  void SlotSet(uint32_t word_token, int32_t slot);
  // Pool offset of a token's value.
  uint32_t ValueOffset(uint32_t token) const { return script_.tokens[token].value; }

  const CompiledScript& Script() const { return script_; }

  // The file: header of header_size bytes (at most 48 are meaningful), then code, tokens, pool.
  std::vector<uint8_t> File(bool scrambled = false, uint32_t header_size = 48) const;

 private:
  uint32_t PoolText(std::string_view text);
  uint32_t PoolInteger(int32_t value);
  uint32_t Token(uint32_t kind, uint32_t name, uint32_t value, uint32_t extra);

  CompiledScript script_;
};

}  // namespace tarn

/*
 * Turns a token index into an argument value, and stores a result into the place a token names.
 * Both directions branch on the token's kind and share the helpers that pick a table, check the
 * index and reach the cell. Storage is spread over the script's pool, the frame's value cells, the
 * context's local tables and the system environment's global ones. A store into a value cell also
 * rewrites the token's kind, and that kind steers the next resolve of the same token.
 */
#include "script/script_operand.h"

#include <string>
#include <string_view>

#include "platform/message_box.h"
#include "script/script_context.h"
#include "script/script_names.h"
#include "shell/system_environment.h"

namespace tarn {

namespace {

// Gives an out-of-area string read a text that is empty but not null, since null stands for no
// text at all.
constexpr char kEmptyText[] = "";

// The values index the box arrays and the sizes in ElementInside, so all of them must keep this
// order.
enum class ElementTable { GlobalFlag, Flag, GlobalString, String };

struct OutOfAreaBox {
  const char* text;  // ends just before the index
  const char* caption;
};

// The executor's boxes (arguments and stores) and the choice engine's.
constexpr OutOfAreaBox kArgumentBoxes[] = {
    {"GlobalFlag Out Of Area\n\n  GlobalFlag[", "GlobalFlag Out Of Area Error"},
    {"NomalFlag Out Of Area\n\n  Flag[", "NomalFlag Out Of Area Error"},
    {"GlobalString Out Of Area\n\n  GlobalString[", "GlobalString Out Of Area Error"},
    {"NomalString Out Of Area\n\n  String[", "NomalFlag Out Of Area Error"},
};
constexpr OutOfAreaBox kOperandBoxes[] = {
    {"GlobalFlagTable Out Of Area\n\n  GlobalFlag[", "GlobalFlag Out Of Area Error"},
    {"FlagTable Out Of Area\n\n  Flag[", "Flag Out Of Area Error"},
    {"GlobalStringTable Out Of Area\n\n  GlobalStringFlag[", "GlobalFlag Out Of Area Error"},
    {"StringTable Out Of Area\n\n  StringFlag[", "NomalFlag Out Of Area Error"},
};

// The index closes the text: -1 on Flag with the argument boxes ends in "Flag[-1]".
void OutOfAreaShow(const OutOfAreaBox* boxes, ElementTable table, int32_t index) {
  const OutOfAreaBox& box = boxes[static_cast<int>(table)];
  const std::string text = box.text + std::to_string(index) + "]";
  MessageBoxShow(box.caption, text, MessageBoxButtons::Ok, MessageBoxIcon::Error);
}

// An element token: which table its name names, and its index. False when the name is none
// of the tables or the index lies outside the pool.
bool ElementGet(const ScriptFrame& frame, const ScriptToken& token, bool flag, ElementTable& table,
                int32_t& index) {
  // The token's kind picks the pair of names and the name picks the scope: a flag token named
  // "Flag" gives the local flag table, while the same name on a string token matches nothing.
  const std::string_view global = flag ? kGlobalFlagName : kGlobalStringName;
  const std::string_view local = flag ? kFlagName : kStringName;
  if (frame.TokenNameIs(token, global)) {
    table = flag ? ElementTable::GlobalFlag : ElementTable::GlobalString;
  } else if (frame.TokenNameIs(token, local)) {
    table = flag ? ElementTable::Flag : ElementTable::String;
  } else {
    return false;
  }
  // The token's extra is a pool offset, not the index itself. The table is already set when this
  // read fails, so callers use neither output after false.
  return frame.PoolIntegerGet(token.extra, index);
}

bool ElementInside(ElementTable table, int32_t index) {
  constexpr int32_t kSizes[] = {kGlobalFlagCount, kFlagCount, kGlobalStringCount, kStringCount};
  return index >= 0 && index < kSizes[static_cast<int>(table)];
}

// Indexes without a check, so ElementInside must have accepted the index for the same table.
// StringCell has the same condition.
int32_t* FlagCell(ScriptContext& context, ElementTable table, int32_t index) {
  return table == ElementTable::GlobalFlag ? &SystemEnvironmentGet().GlobalFlag[index]
                                           : &context.flags[index];
}

ScriptText& StringCell(ScriptContext& context, ElementTable table, int32_t index) {
  return table == ElementTable::GlobalString ? SystemEnvironmentGet().GlobalString[index]
                                             : context.strings[index];
}

// The text of a special string variable, or null for any other name ("String" and
// "GlobalString" without an index among them).
ScriptText* StringVariableGet(ScriptContext& context, const ScriptFrame& frame,
                              const ScriptToken& token) {
  if (frame.TokenNameIs(token, kProtagonistName)) return &SystemEnvironmentGet().protagonist_name;
  if (frame.TokenNameIs(token, kTempGlobalStringName)) return &context.temp_global_string;
  if (frame.TokenNameIs(token, kGeneralStringName)) return &context.general_string;
  return nullptr;
}

// The pointer leads into the stored text, so it holds only until that text is changed. An unset
// text gives null, which differs from an empty one.
const char* TextOf(const ScriptText& text) {
  return text ? text->c_str() : nullptr;
}

ScriptArgument Resolve(ScriptContext& context, ScriptFrame& frame, uint32_t token_index,
                       const OutOfAreaBox* boxes, bool create_empty_strings) {
  const ScriptToken* found = frame.TokenAt(token_index);
  // There is no token to take a kind from, so Command stands in with a null value.
  if (found == nullptr) return ScriptArgument::Null(ScriptTokenKind::Command);
  const ScriptToken token = *found;
  const ScriptTokenKind kind = token.kind;
  switch (kind) {
    case ScriptTokenKind::Word:
      return ScriptArgument::Text(kind, frame.TokenNameGet(token));
    case ScriptTokenKind::NamedInteger:
    case ScriptTokenKind::IntegerLiteral:
      // The offset is checked before an argument is made from it; one outside the pool gives null,
      // not zero.
      return frame.script.PoolIntegerInside(token.value)
                 ? ScriptArgument::PoolInteger(kind, frame.script, token.value)
                 : ScriptArgument::Null(kind);
    case ScriptTokenKind::NamedString:
    case ScriptTokenKind::StringLiteral:
      return ScriptArgument::Text(kind, frame.PoolTextAt(token.value));
    case ScriptTokenKind::StringVariable: {
      const ScriptText* text = StringVariableGet(context, frame, token);
      return ScriptArgument::Text(kind, text != nullptr ? TextOf(*text) : nullptr);
    }
    case ScriptTokenKind::FlagElement:
    case ScriptTokenKind::StringElement: {
      const bool flag = kind == ScriptTokenKind::FlagElement;
      ElementTable table;
      int32_t index = 0;
      if (!ElementGet(frame, token, flag, table, index)) return ScriptArgument::Null(kind);
      // A bad index is reported and then reads as zero or empty text, so the caller still gets a
      // usable value. Only a token whose table or index cannot be read gives null.
      if (!ElementInside(table, index)) {
        OutOfAreaShow(boxes, table, index);
        return flag ? ScriptArgument::Zero(kind) : ScriptArgument::Text(kind, kEmptyText);
      }
      if (flag) return ScriptArgument::Integer(kind, FlagCell(context, table, index));
      ScriptText& text = StringCell(context, table, index);
      // The reference is to the table's own entry, so this changes the stored string: once read as
      // an argument, an unset string stays set and empty.
      if (!text && create_empty_strings) text.emplace();
      return ScriptArgument::Text(kind, TextOf(text));
    }
    case ScriptTokenKind::ValueCellInteger:
    case ScriptTokenKind::ValueCellString: {
      ScriptValue* cell = frame.ValueCellAt(token.value);
      if (cell == nullptr) return ScriptArgument::Null(kind);
      // The cell's own kind decides here, not the token's, because another token naming the same
      // cell may have stored the other kind since.
      if (cell->kind == ScriptValueKind::Integer)
        return ScriptArgument::Integer(kind, &cell->number);
      return ScriptArgument::Text(kind, TextOf(cell->text));
    }
    default:
      // A plain ValueCell token ends here too: until a store through it gives it a typed kind, it
      // resolves to null.
      return ScriptArgument::Null(kind);
  }
}

// A text target takes a copy of the result's text up to its NUL; a result without text (an
// integer) leaves the target empty rather than copying a text that does not exist.
std::string ResultText(const ScriptValue& result) {
  return result.text ? std::string(result.text->c_str()) : std::string();
}

}  // namespace

// Uses the executor's boxes and creates unset strings as empty, so a string element inside its
// table never resolves to a null text.
ScriptArgument ScriptArgumentResolve(ScriptContext& context, ScriptFrame& frame,
                                     uint32_t token_index) {
  return Resolve(context, frame, token_index, kArgumentBoxes, true);
}

// Uses the choice engine's boxes and leaves unset strings alone: they resolve to null and the
// tables stay unchanged.
ScriptArgument ScriptOperandValueGet(ScriptFrame& frame, uint32_t token_index,
                                     ScriptContext& context) {
  return Resolve(context, frame, token_index, kOperandBoxes, false);
}

void ScriptAssignmentStore(ScriptContext& context, ScriptFrame& frame, uint32_t target_index,
                           const ScriptValue& result) {
  const ScriptToken* target = frame.TokenAt(target_index);
  if (target == nullptr) return;
  switch (target->kind) {
    case ScriptTokenKind::NamedInteger:
    case ScriptTokenKind::IntegerLiteral:
      // The number goes to the pool offset the token names, even for a literal, so later reads
      // through that offset see the new value.
      frame.script.PoolIntegerSet(target->value, result.number);
      return;
    case ScriptTokenKind::StringVariable: {
      ScriptText* text = StringVariableGet(context, frame, *target);
      // A name that matches no special variable drops the store without a message.
      if (text != nullptr) *text = ResultText(result);
      return;
    }
    case ScriptTokenKind::FlagElement:
    case ScriptTokenKind::StringElement: {
      const bool flag = target->kind == ScriptTokenKind::FlagElement;
      ElementTable table;
      int32_t index = 0;
      if (!ElementGet(frame, *target, flag, table, index)) return;
      if (!ElementInside(table, index)) {
        // Only flag stores say so; a String store outside is dropped quietly.
        if (flag) OutOfAreaShow(kArgumentBoxes, table, index);
        return;
      }
      if (flag) {
        *FlagCell(context, table, index) = result.number;
      } else {
        StringCell(context, table, index) = ResultText(result);
      }
      return;
    }
    case ScriptTokenKind::ValueCell:
    case ScriptTokenKind::ValueCellInteger:
    case ScriptTokenKind::ValueCellString: {
      ScriptValue* cell = frame.ValueCellAt(target->value);
      // A result of kind None leaves the cell and the token's kind as they were.
      if (cell == nullptr || result.kind == ScriptValueKind::None) return;
      const bool integer = result.kind == ScriptValueKind::Integer;
      // Example: an integer result through a ValueCell token turns it into ValueCellInteger, and a
      // later text result through it turns it into ValueCellString.
      const ScriptTokenKind kind =
          integer ? ScriptTokenKind::ValueCellInteger : ScriptTokenKind::ValueCellString;
      // The token tells later reads the cell's kind; the kind it already has costs no write.
      if (target->kind != kind) frame.script.TokenWrite(target_index)->kind = kind;
      // Clearing comes before the new kind and value are set, so nothing of the old value is left
      // beside them.
      ScriptValueClear(*cell);
      cell->kind = result.kind;
      if (integer) {
        cell->number = result.number;
      } else {
        cell->text = ResultText(result);
      }
      return;
    }
    default:
      return;
  }
}

}  // namespace tarn

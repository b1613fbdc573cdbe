/*
 * Spreads a command's integer arguments over the words of an AreaRecord, with the argument count
 * alone choosing the layout. The words first get their unset values, then the rectangle, sprite
 * and sound groups are copied over them. An unsupported count shows the box, yet from five
 * arguments on the rectangle is still kept.
 */
#include "interaction/area_params.h"

#include <string>

#include "platform/message_box.h"
#include "script/area_record.h"

namespace tarn {

namespace {

constexpr size_t kRectCount = 5;

// The record's words from first_word on must lie in the same order as the arguments.
void Copy(AreaRecord& record, int first_word, std::span<const int32_t> arguments, size_t from,
          size_t count) {
  for (size_t i = 0; i < count; ++i) record.words[size_t(first_word) + i] = arguments[from + i];
}

// Source layer, x, y, normal and hover patterns, then the third pattern.
void SpritesCopy(AreaRecord& record, std::span<const int32_t> arguments) {
  Copy(record, kAreaSourceLayer, arguments, 5, 5);
  record.words[kAreaThirdPattern] = arguments[10];
}

}  // namespace

void ParameterCountBoxShow(std::string_view command_name, size_t count) {
  const std::string text =
      "Command parameter counts no support\n\nCommand         :" + std::string(command_name) +
      "()\nparameter counts:" + std::to_string(count);
  MessageBoxShow("error", text, MessageBoxButtons::Ok);
}

bool AreaParamsParse(AreaRecord& record, std::string_view command_name,
                     std::span<const int32_t> arguments) {
  const size_t n = arguments.size();
  record.words[kAreaKind] = 0;
  // With no arguments only the kind is written; the other words keep what they held.
  if (n == 0) return true;
  for (int word = kAreaLayer; word <= kAreaDisabledClickSound; ++word) record.words[word] = -1;
  record.words[kAreaFlags] = 0;
  if (n >= kRectCount) {
    record.words[kAreaKind] = 1;
    Copy(record, kAreaLayer, arguments, 0, kRectCount);
  }
  switch (n) {
    case 5:
      break;
    case 11:
    case 12:
      SpritesCopy(record, arguments);
      break;
    case 14:
      SpritesCopy(record, arguments);
      Copy(record, kAreaHoverSound, arguments, 11, 3);
      break;
    case 15:
    // The sounds start one argument later than in the form of 14: they are arguments 12 to 14.
    case 16:
      SpritesCopy(record, arguments);
      Copy(record, kAreaHoverSound, arguments, 12, 3);
      break;
    default:
      ParameterCountBoxShow(command_name, n);
      break;
  }
  return true;
}

}  // namespace tarn

#pragma once

// The lines of a choice's block: the item commands of the Case family, each read from one table
// row (minimum count, argument positions, accepted flags), and assignment lines.

#include <cstdint>
#include <string_view>
#include <vector>

#include "interaction/select_execute.h"
#include "script/script_argument.h"

namespace tarn {

struct ScriptContext;
struct ScriptFrame;
class GraphicLayer;
class InputAreaList;
class Sprite;

// What reading the block builds.
struct ChoiceBuild {
  ScriptContext& context;
  ScriptFrame& frame;
  InputAreaList& list;
  std::vector<Sprite*> sprites = {};
  std::vector<SelectTimer> timers = {};
  int32_t counter = 0;
  // For AlreadyIndicatePreceding: the last already decision and the last Case text position.
  bool last_already = false;
  int32_t last_text_x = 0;
  int32_t last_text_y = 0;
  GraphicLayer* choice_layer = nullptr;
  int32_t font_slot = 0;
};

// Reads the block that starts at the frame's next pc (its "{"), without running it: the item
// lines and assignment lines of its top level.
void ChoiceBlockRead(ChoiceBuild& build);
// Whether the name is one of the item commands a choice reads.
bool ChoiceItemIs(std::string_view name);
// One item line at `pc` with its resolved arguments.
void ChoiceItemAdd(ChoiceBuild& build, std::string_view name, int32_t pc,
                   std::span<const ScriptArgument> arguments);
// An assignment line at `pc`: evaluated while the block is read.
void ChoiceAssignmentRun(ChoiceBuild& build, int32_t pc, int32_t target_position);

}  // namespace tarn

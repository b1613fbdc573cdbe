#pragma once

// The interpreter-state section of a save file: the directory, the Flag and String tables, the
// sounds, the layer and frame records and the texts the directory points at.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "savedata/graphic_layer_record.h"
#include "savedata/interpreter_state_directory.h"
#include "savedata/save_file_builder.h"
#include "savedata/script_frame_record.h"

namespace tarn {

struct ScriptContext;

inline constexpr uint32_t kSoundStateRecordSize = 32;

struct SoundStateStored {
  int32_t id = 0;
  uint8_t playing = 0;
  uint8_t loop = 0;
  uint8_t stream = 0;
  std::string name;
  int32_t volume = 0;
  int32_t loop_start = 0;
};

// A section that passed every check.
struct InterpreterStateStored {
  // Zero past the stored directory's size; only that many bytes replace the context's.
  InterpreterStateDirectory directory;
  uint32_t directory_size = 0;
  // The Flag table's bytes in the file image.
  uint64_t flags_offset = 0;
  uint32_t flags_size = 0;
  std::vector<std::pair<int32_t, std::string>> strings;
  std::vector<SoundStateStored> sounds;
  std::vector<GraphicLayerStored> layers;
  std::vector<ScriptFrameStored> frames;
  std::optional<std::string> voice_text;
  std::array<std::optional<std::string>, 2> cursor_names;
};

// Appends the section. The sound lock and the render lock are taken for their records.
void InterpreterStateWrite(SaveFileBuilder& out, ScriptContext& context);
// The section [offset, offset + size) of a file image; nullopt when any check fails.
std::optional<InterpreterStateStored> InterpreterStateParse(std::span<const uint8_t> image,
                                                            uint64_t offset, uint64_t size);
// Restores the game from a parsed section of `image`; the frames were removed before.
void InterpreterStateRead(ScriptContext& context, const InterpreterStateStored& stored,
                          std::span<const uint8_t> image);

}  // namespace tarn

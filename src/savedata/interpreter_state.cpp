/*
 * Saves the whole state of the script interpreter into one section of a save file and brings it
 * back. A directory of fixed size stands first and names the offset and count or length of what
 * follows: flags, strings, sounds, layers, script frames and a few texts. Loading is split:
 * InterpreterStateParse checks the section and collects its contents, and InterpreterStateRead
 * then replaces the live state, so a damaged file is refused before anything has changed. Each
 * part has a write, a parse and a read function that must agree on its layout. Layers are handled
 * under the render lock and sounds under the sound lock.
 */
#include "savedata/interpreter_state.h"

#include <algorithm>
#include <mutex>

#include "graphics/graphic_layer.h"
#include "graphics/graphic_layer_manager.h"
#include "graphics/render_lock.h"
#include "interaction/history.h"
#include "platform/sync.h"
#include "platform/win_constants.h"
#include "savedata/save_text.h"
#include "script/script_context.h"
#include "shell/byte_reader.h"
#include "shell/cursor_file.h"
#include "shell/game_window.h"
#include "shell/system_environment.h"
#include "sound/restart_fade.h"
#include "sound/sound_lock.h"
#include "sound/sound_silenced.h"

namespace tarn {

namespace {

namespace f = state_field;

// Four bytes for each flag.
constexpr uint32_t kFlagTableSize = kFlagCount * 4;
constexpr uint32_t kStringIndexEntrySize = 8;
constexpr uint32_t kStringIndexSize = kStringCount * kStringIndexEntrySize;

// Where each select setting lives in SystemEnvironment::select_settings.
struct SelectSettingField {
  // Pairs a directory offset with an index into the settings. Saving and loading walk the same
  // table, so the two cannot disagree on a place.
  size_t directory;
  int setting;
};
// The position entry covers five integers in a row, at steps of 4 bytes, for settings 7 to 11.
constexpr SelectSettingField kSelectSettingFields[] = {
    {f::kSelectNormalColour, 0}, {f::kSelectHoverColour, 1},    {f::kSelectThirdColour, 2},
    {f::kSelectFourthColour, 3}, {f::kSelectDisplayMode, 4},    {f::kSelectModeValue1, 5},
    {f::kSelectModeValue2, 6},   {f::kSelectPosition, 7},       {f::kSelectPosition + 4, 8},
    {f::kSelectPosition + 8, 9}, {f::kSelectPosition + 12, 10}, {f::kSelectPosition + 16, 11},
};

bool Listed(const std::vector<int32_t>& list, int32_t number) {
  return std::find(list.begin(), list.end(), number) != list.end();
}

// Writes the texts first and the index of offset and length pairs behind them, since the offsets
// are known only then. A string that was never set keeps the pair 0, 0, which StringsParse skips,
// so an entry's place in the index is its string number.
void StringsWrite(SaveFileBuilder& out, const ScriptContext& context,
                  InterpreterStateDirectory& directory) {
  std::vector<uint32_t> index(kStringCount * 2, 0);
  for (int32_t i = 0; i < kStringCount; ++i) {
    if (!context.strings[i]) continue;
    index[2 * i] = out.Offset();
    index[2 * i + 1] = out.Text(*context.strings[i], 2);
  }
  directory.Put(f::kStringIndexOffset, out.Offset());
  directory.Put(f::kStringIndexSize, kStringIndexSize);
  for (uint32_t word : index) out.U32(word);
}

void SoundsWrite(SaveFileBuilder& out, ScriptContext& context,
                 InterpreterStateDirectory& directory) {
  SoundLockGuard guard(SoundLock());
  uint32_t first = 0;
  uint32_t count = 0;
  for (const auto& sound : context.sound_manager.Sounds()) {
    // A sound that is about to delete itself is not part of the state to come back to.
    if (sound->delete_when_ended || sound->delete_after_fade) continue;
    const uint64_t at = out.Position();
    // Taken at the first sound that is really written, which need not be the first in the manager.
    // With none, offset and count both stay 0.
    if (count++ == 0) first = out.Offset();
    // The record is reserved first and filled after its name is appended, because the name's
    // length and the start of the next record are known only then. SoundsParse reads the same byte
    // places.
    out.Zeros(kSoundStateRecordSize);
    const uint32_t name_offset = out.Offset();
    const uint32_t name_length = out.Text(sound->name);
    const bool fading = sound->fade_step != 0.0;
    out.PutU32(at, kSoundStateRecordSize);
    out.PutU32(at + 4, out.Offset());
    out.PutU32(at + 8, uint32_t(sound->id));
    // A sound fading out to a stop counts as stopped already. One that fades to another volume is
    // stored with that target volume, as if the fade were over.
    out.bytes()[at + 12] = (fading && sound->stop_after_fade) ? 0 : uint8_t(sound->playing);
    out.bytes()[at + 13] = sound->loop;
    out.bytes()[at + 14] = sound->stream_flag;
    out.PutU32(at + 16, name_offset);
    out.PutU32(at + 20, name_length);
    out.PutU32(at + 24, uint32_t(fading ? sound->fade_target : sound->volume));
    out.PutU32(at + 28, uint32_t(sound->loop_start_index));
  }
  directory.Put(f::kSoundOffset, first);
  directory.Put(f::kSoundCount, count);
}

void LayersWrite(SaveFileBuilder& out, ScriptContext& context,
                 InterpreterStateDirectory& directory) {
  // Held for the whole walk, so that no layer is added, removed or changed between two records.
  RecursiveLockGuard guard(RenderLockGet());
  uint32_t count = 0;
  uint32_t first = 0;
  if (context.layer_manager != nullptr) {
    first = out.Offset();
    for (GraphicLayer* layer = context.layer_manager->first; layer != nullptr;
         layer = layer->next) {
      if (GraphicLayerWrite(out, *layer)) ++count;
    }
  }
  directory.Put(f::kLayerOffset, first);
  directory.Put(f::kLayerCount, count);
}

// Goes from the first frame upward. FramesRead pushes in the same order, which rebuilds the stack
// from the bottom.
void FramesWrite(SaveFileBuilder& out, ScriptContext& context,
                 InterpreterStateDirectory& directory) {
  uint32_t count = 0;
  uint32_t first = 0;
  if (context.first_frame != nullptr) {
    first = out.Offset();
    for (const ScriptFrame* frame = context.first_frame; frame != nullptr; frame = frame->above) {
      if (ScriptStateWrite(out, context, *frame)) ++count;
    }
  }
  directory.Put(f::kFrameOffset, first);
  directory.Put(f::kFrameCount, count);
}

// Fills the directory's single values. It also appends the voice text and the cursor names to the
// section, so it must run while the builder still stands inside it.
void ScalarsWrite(SaveFileBuilder& out, ScriptContext& context,
                  InterpreterStateDirectory& directory) {
  const SystemEnvironment& environment = SystemEnvironmentGet();
  directory.Put(f::kSaveEnabled, environment.save_enabled ? 1 : 0);
  directory.Put(f::kLoadEnabled, environment.load_enabled ? 1 : 0);
  directory.PutI32(f::kSelectTransitionType, context.select_transition_type);
  directory.PutI32(f::kSelectTransitionParameter, context.select_transition_parameter);
  // No particle graphic keeps a file name; an old name's offset would point into another file.
  directory.Put(f::kParticleNameOffset, 0);
  directory.Put(f::kParticleNameLength, 0);
  for (const SelectSettingField& field : kSelectSettingFields) {
    directory.PutI32(field.directory, environment.select_settings[field.setting]);
  }
  directory.Put(f::kSelectFunctionMask, context.select_function_mask);
  directory.Put(f::kMouseSelectFunctionMask, context.mouse_select_function_mask);
  const uint32_t now = TickCountGet();
  for (int i = 0; i < kTimerCount; ++i) {
    const uint32_t start = environment.timers[i];
    // Stored as a distance from now, since tick counts of another run mean nothing. With start
    // 5000 and now 8000 this wraps to 4294964296, which is -3000. Loaded at tick 20000 it gives
    // start 17000, again 3000 ms ago.
    uint32_t stored = start == 0 ? 0 : start - now;
    // 0 is a timer never started; one started this very millisecond must not read so.
    if (start != 0 && stored == 0) stored = UINT32_MAX;
    directory.Put(f::kTimers + 4 * i, stored);
  }
  directory.Put(f::kTteTime, context.tte_value);
  directory.Put(f::kDrawingStopped, GameWindowGet().drawing_held ? 1 : 0);
  uint32_t voice_offset = 0;
  uint32_t voice_length = 0;
  // Without a text both fields stay 0, which the parse reads as absent.
  if (!context.pending_voice_text.empty()) {
    voice_offset = out.Offset();
    voice_length = out.Text(context.pending_voice_text);
  }
  directory.Put(f::kVoiceTextOffset, voice_offset);
  directory.Put(f::kVoiceTextLength, voice_length);
  directory.Put(f::kKeyWaitIconShown, context.key_wait_icon_shown ? 1 : 0);
  directory.PutI32(f::kKeyWaitIconNumber, context.key_wait_icon_number);
  const size_t cursor_fields[2][2] = {{f::kNormalCursorOffset, f::kNormalCursorLength},
                                      {f::kSelectCursorOffset, f::kSelectCursorLength}};
  // The names are written even when empty, so loading can tell a cursor without a file from a file
  // that says nothing about cursors. `which` picks the row of the table, so the rows must keep the
  // order of the two constants.
  for (int which : {kCursorNormal, kCursorSelect}) {
    directory.Put(cursor_fields[which][0], out.Offset());
    directory.Put(cursor_fields[which][1], out.Text(environment.cursor_load_names[which]));
  }
  directory.Put(f::kKeyWaitFunctionMask, context.key_wait_function_mask);
}

// The checks of one section: every range inside it.
class SectionReader {
 public:
  // `file` spans the whole image, so stored offsets count from the image's start and not from the
  // section's. `start` and `end` only limit them.
  SectionReader(std::span<const uint8_t> image, uint64_t offset, uint64_t size)
      : file(image), start(offset), end(offset + size) {}

  // Written with a subtraction so that a huge size cannot wrap past the end. `offset <= end` has
  // to be tested first for that. An empty range right at the end counts as inside.
  bool Inside(uint64_t offset, uint64_t size) const {
    return offset >= start && offset <= end && size <= end - offset;
  }
  std::optional<std::string> Text(uint64_t offset, uint64_t size) const {
    if (!Inside(offset, size)) return std::nullopt;
    return SaveTextAt(file, offset, size);
  }

  ByteReader file;
  uint64_t start;
  uint64_t end;
};

bool StringsParse(const SectionReader& section, InterpreterStateStored& stored) {
  const InterpreterStateDirectory& directory = stored.directory;
  const uint64_t index = directory.U32(f::kStringIndexOffset);
  // A pair cut off at the end is ignored and surplus ones are not read: a size of 20 gives two
  // entries. The cap also keeps each index valid for the context's string array.
  const uint64_t entries =
      std::min<uint64_t>(directory.U32(f::kStringIndexSize) / kStringIndexEntrySize, kStringCount);
  if (!section.Inside(index, entries * kStringIndexEntrySize)) return false;
  for (uint64_t i = 0; i < entries; ++i) {
    const int32_t offset = *section.file.I32(index + i * 8);
    const int32_t length = *section.file.I32(index + i * 8 + 4);
    // Zero or negative means the string is not set, which is no error. A positive pair that leaves
    // the section fails the whole parse.
    if (offset <= 0 || length <= 0) continue;
    auto text = section.Text(uint32_t(offset), uint32_t(length));
    if (!text) return false;
    stored.strings.emplace_back(int32_t(i), std::move(*text));
  }
  return true;
}

// The records of a list, each starting at the offset the one before it names.
template <typename Parse>
bool RecordListParse(const SectionReader& section, uint64_t first, uint64_t count,
                     uint64_t least_size, Parse parse) {
  // An empty list is good whatever its offset says.
  if (count == 0) return true;
  // Stops an absurd count before the loop starts. A section of 1000 bytes with records of at least
  // 4 can hold no more than 250. The smallest size must not be 0.
  if (count > (section.end - section.start) / least_size) return false;
  uint64_t at = first;
  for (uint64_t i = 0; i < count; ++i) {
    uint64_t next = 0;
    if (!section.Inside(at, least_size) || !parse(at, next)) return false;
    // Each record must start behind the one before it, so a damaged chain cannot run in circles.
    // The last record's link is not tested, as it may name the end of the section.
    if (i + 1 < count && (next <= at || next >= section.end)) return false;
    at = next;
  }
  return true;
}

// The list walk has checked that the fixed part of the record lies inside the section, so its
// fields are read without further tests. Only the name, which lies elsewhere, is checked on its
// own.
bool SoundsParse(const SectionReader& section, InterpreterStateStored& stored) {
  const ByteReader& file = section.file;
  return RecordListParse(section, stored.directory.U32(f::kSoundOffset),
                         stored.directory.U32(f::kSoundCount), kSoundStateRecordSize,
                         [&](uint64_t at, uint64_t& next) {
                           SoundStateStored sound;
                           sound.id = *file.I32(at + 8);
                           sound.playing = *file.U8(at + 12);
                           sound.loop = *file.U8(at + 13);
                           sound.stream = *file.U8(at + 14);
                           auto name = section.Text(*file.U32(at + 16), *file.U32(at + 20));
                           if (!name) return false;
                           sound.name = std::move(*name);
                           sound.volume = *file.I32(at + 24);
                           sound.loop_start = *file.I32(at + 28);
                           next = *file.U32(at + 4);
                           stored.sounds.push_back(std::move(sound));
                           return true;
                         });
}

// Only the 4-byte size word is vouched for by the list walk. GraphicLayerParse checks the rest of
// the record itself.
bool LayersParse(const SectionReader& section, InterpreterStateStored& stored) {
  return RecordListParse(
      section, stored.directory.U32(f::kLayerOffset), stored.directory.U32(f::kLayerCount), 4,
      [&](uint64_t at, uint64_t& next) {
        GraphicLayerStored layer;
        if (!GraphicLayerParse(section.file, at, section.start, section.end, layer, next)) {
          return false;
        }
        stored.layers.push_back(std::move(layer));
        return true;
      });
}

// As with the layers, the walk promises just 4 bytes and ScriptStateParse gets the section's
// limits for its own checks.
bool FramesParse(const SectionReader& section, InterpreterStateStored& stored) {
  return RecordListParse(
      section, stored.directory.U32(f::kFrameOffset), stored.directory.U32(f::kFrameCount), 4,
      [&](uint64_t at, uint64_t& next) {
        ScriptFrameStored frame;
        if (!ScriptStateParse(section.file, at, section.start, section.end, frame, next)) {
          return false;
        }
        stored.frames.push_back(std::move(frame));
        return true;
      });
}

// A text the directory names: absent when both fields are 0 (or, with `either`, when one is).
bool NamedTextParse(const SectionReader& section, const InterpreterStateDirectory& directory,
                    size_t offset_field, size_t length_field, bool either,
                    std::optional<std::string>& text) {
  const uint32_t offset = directory.U32(offset_field);
  const uint32_t length = directory.U32(length_field);
  // With offset 900 and length 0, `either` makes the text absent, while without it the range is
  // read as a text. True here leaves `text` unset, so the caller can tell absent from empty.
  if (either ? (offset == 0 || length == 0) : (offset == 0 && length == 0)) return true;
  text = section.Text(offset, length);
  return text.has_value();
}

// Makes the live layers match the stored ones in two passes: first those without a record are
// deleted, then each record is applied to its layer, which is created if needed. Three lists in
// the environment exempt layers from all of this, from the picture, or from the transmittance.
void LayersRead(ScriptContext& context, const InterpreterStateStored& stored) {
  GraphicLayerManager* manager = context.layer_manager;
  if (manager == nullptr) return;
  const SystemEnvironment& environment = SystemEnvironmentGet();
  RecursiveLockGuard guard(RenderLockGet());
  // Cleared before the deletions, which may remove the very layer it points at. It is looked up
  // again by number at the end.
  context.text_window_layer = nullptr;
  context.text_window_layer_number = 0;
  for (GraphicLayer* layer = manager->first; layer != nullptr;) {
    // Fetched before the deletion, after which the layer's own link is gone.
    GraphicLayer* next = layer->next;
    const int32_t number = layer->number;
    const bool stays =
        std::any_of(stored.layers.begin(), stored.layers.end(),
                    [&](const GraphicLayerStored& s) { return s.number == number; }) ||
        Listed(environment.layers_without_layer_record, number);
    if (!stays) GraphicLayerDelete(*manager, number);
    layer = next;
  }
  for (const GraphicLayerStored& record : stored.layers) {
    if (Listed(environment.layers_without_layer_record, record.number)) continue;
    GraphicLayer* layer = GraphicLayerFind(*manager, record.number);
    if (layer == nullptr) layer = GraphicLayerCreate(*manager, record.number);
    if (layer == nullptr) continue;
    // Copies of what the exempting lists may have to put back. They must be taken before
    // GraphicLayerRead, which overwrites the layer, and the names must be copies and not
    // references.
    const int32_t type = layer->image.type;
    const int32_t alpha = layer->alpha;
    const double transmittance = layer->transmittance;
    const std::string colour_name = layer->image.colourFileName;
    const std::string mask_name = layer->image.maskFileName;
    GraphicLayerRead(*layer, record);
    // The record has already replaced the picture, so the former one is loaded again from its file
    // names. The type goes back last, over both the record's and the loader's.
    if (Listed(environment.layers_without_file, record.number)) {
      if (mask_name.empty()) {
        GraphicLayerImageLoad(*layer, colour_name);
      } else {
        GraphicLayerImageMaskLoad(*layer, colour_name, mask_name);
      }
      layer->image.type = type;
    }
    if (Listed(environment.layers_without_transmittance, record.number)) {
      // The read has set the fade speed to 0, so the former value stands still even if the layer
      // was fading.
      layer->alpha = alpha;
      layer->transmittance = transmittance;
    }
  }
  // Only now do all stored layers exist for the lookup.
  context.text_window_layer_number = stored.directory.I32(f::kTextWindowLayer);
  context.text_window_layer = GraphicLayerFind(*manager, context.text_window_layer_number);
}

// Replaces all sounds. The old ones are deleted first, so none is left beside the stored ones, and
// a record whose sound cannot be created is passed over.
void SoundsRead(ScriptContext& context, const InterpreterStateStored& stored) {
  SoundManagerDeleteAll(context);
  SoundLockGuard guard(SoundLock());
  for (const SoundStateStored& record : stored.sounds) {
    SoundObject* sound = context.sound_manager.SoundCreate(record.id);
    if (sound == nullptr) continue;
    sound->stream_flag = record.stream;
    if (record.stream) {
      sound->LoadStream(record.name, record.loop_start);
    } else {
      sound->NameSet(record.name);
    }
    sound->playing = record.playing;
    sound->loop = record.loop;
    // The stored volume is the fade target of a save taken mid-fade; applying it makes save,
    // load, save give one file.
    sound->VolumeSet(SoundManager::VolumeClamp(record.volume));
    // Only looped sounds start again. A sound that was playing just once is restored as stopped. A
    // silenced loop keeps its playing mark without being started, so a new save still stores it as
    // playing.
    if (record.loop && record.playing) {
      if (!SoundSilenced(record.id)) sound->Play(true);
    } else {
      sound->playing = 0;
    }
  }
}

void FramesRead(ScriptContext& context, const InterpreterStateStored& stored) {
  // The stack is the saved one only (the run loop has removed its frames already).
  ScriptContextFramesClear(context);
  for (const ScriptFrameStored& record : stored.frames) {
    ScriptFrame* frame = ScriptFramePush(context);
    // Each frame is filled before the next is pushed on top of it.
    if (frame != nullptr) ScriptStateRead(context, *frame, record);
  }
}

// Takes the directory's single values into the context and the environment. The cursor part stands
// last because an early return skips it.
void ScalarsRead(ScriptContext& context, const InterpreterStateStored& stored) {
  SystemEnvironment& environment = SystemEnvironmentGet();
  const InterpreterStateDirectory& directory = stored.directory;
  environment.save_enabled = directory.U32(f::kSaveEnabled) != 0;
  environment.load_enabled = directory.U32(f::kLoadEnabled) != 0;
  context.select_transition_type = directory.I32(f::kSelectTransitionType);
  context.select_transition_parameter = directory.I32(f::kSelectTransitionParameter);
  for (const SelectSettingField& field : kSelectSettingFields) {
    environment.select_settings[field.setting] = directory.I32(field.directory);
  }
  context.select_function_mask = directory.U32(f::kSelectFunctionMask);
  context.mouse_select_function_mask = directory.U32(f::kMouseSelectFunctionMask);
  context.key_wait_function_mask = directory.U32(f::kKeyWaitFunctionMask);
  const uint32_t now = TickCountGet();
  for (int i = 0; i < kTimerCount; ++i) {
    const uint32_t stored_value = directory.U32(f::kTimers + 4 * i);
    // Undoes the subtraction made on saving, wrapping the same way, and keeps 0 for a timer never
    // started.
    uint32_t start = stored_value == 0 ? 0 : stored_value + now;
    // A sum that happens to be 0 would read as never started. One millisecond off does no harm.
    if (stored_value != 0 && start == 0) start = 1;
    environment.timers[i] = start;
  }
  context.tte_value = directory.U32(f::kTteTime);
  // Only noted as pending here; this function does not stop the drawing itself.
  context.draw_stop_pending = directory.U32(f::kDrawingStopped) != 0;
  // A file without a voice text clears the one left from before the load.
  context.pending_voice_text = stored.voice_text.value_or("");
  context.key_wait_icon_shown = directory.bytes[f::kKeyWaitIconShown] != 0;
  if (environment.key_wait_icon_in_save_files) {
    context.key_wait_icon_number = directory.I32(f::kKeyWaitIconNumber);
  }
  // Nothing but cursor handling may follow this line.
  if (!environment.mouse_cursor_in_save_files) return;
  GameWindow& window = GameWindowGet();
  for (int which : {kCursorNormal, kCursorSelect}) {
    // A file that names no cursor leaves the present one in place.
    if (!stored.cursor_names[which]) continue;
    environment.cursor_load_names[which] = SaveTextCut(*stored.cursor_names[which], kCursorNameMax);
    CursorsReload(environment);
    if (which == kCursorNormal) {
      window.cursor = environment.normal_cursor.load();
      // Makes the window take up the new cursor at once instead of at the next mouse movement.
      if (window.handle != kNoWindow) MessageSend(window.handle, WM_SETCURSOR, 0, 1);
    }
  }
}

}  // namespace

// Writes the section at the builder's present position. The directory's place is reserved first
// and filled last, since each part below enters its own offsets in it.
void InterpreterStateWrite(SaveFileBuilder& out, ScriptContext& context) {
  // Starts from the directory of the last load or save, so fields that nothing here sets are
  // carried over unchanged.
  InterpreterStateDirectory directory = context.state_directory;
  const uint64_t start = out.Position();
  out.Zeros(kInterpreterStateDirectorySize);
  directory.Put(f::kSize, kInterpreterStateDirectorySize);
  directory.PutI32(f::kTextWindowLayer, context.text_window_layer_number);
  directory.PutI32(f::kCdTrack, context.cd_track);
  directory.PutI32(f::kCdPlayMode, context.cd_play_mode);
  directory.Put(f::kFlagOffset, out.Offset());
  directory.Put(f::kFlagSize, kFlagTableSize);
  for (int32_t flag : context.flags) out.I32(flag);
  StringsWrite(out, context, directory);
  SoundsWrite(out, context, directory);
  LayersWrite(out, context, directory);
  FramesWrite(out, context, directory);
  ScalarsWrite(out, context, directory);
  out.PutBytes(start, directory.bytes);
  // Kept as the base for the next save.
  context.state_directory = directory;
}

// Returns the checked contents, or nothing if any part fails. The live context is not touched. The
// flags are not copied out: only their place is kept, so the caller has to pass the same image on
// to InterpreterStateRead.
std::optional<InterpreterStateStored> InterpreterStateParse(std::span<const uint8_t> image,
                                                            uint64_t offset, uint64_t size) {
  const SectionReader section(image, offset, size);
  // Has to come before the first read from the section, which the next step uses without a test.
  if (size < kInterpreterStateDirectorySize || !ByteReader(image).Holds(offset, size)) {
    return std::nullopt;
  }
  InterpreterStateStored stored;
  // A shorter directory is accepted and only its own bytes are copied. A longer one is cut to the
  // known size.
  stored.directory_size = std::min(*section.file.U32(offset), kInterpreterStateDirectorySize);
  std::copy_n(image.begin() + offset, stored.directory_size, stored.directory.bytes.begin());
  const InterpreterStateDirectory& directory = stored.directory;
  stored.flags_offset = directory.U32(f::kFlagOffset);
  stored.flags_size = std::min(directory.U32(f::kFlagSize), kFlagTableSize);
  if (!section.Inside(stored.flags_offset, stored.flags_size)) return std::nullopt;
  // Checked like the other texts, so a bad range still refuses the file, but the name itself is
  // not used.
  std::optional<std::string> particle_name;
  if (!StringsParse(section, stored) || !SoundsParse(section, stored) ||
      !LayersParse(section, stored) || !FramesParse(section, stored) ||
      !NamedTextParse(section, directory, f::kParticleNameOffset, f::kParticleNameLength, false,
                      particle_name) ||
      !NamedTextParse(section, directory, f::kVoiceTextOffset, f::kVoiceTextLength, true,
                      stored.voice_text) ||
      !NamedTextParse(section, directory, f::kNormalCursorOffset, f::kNormalCursorLength, false,
                      stored.cursor_names[kCursorNormal]) ||
      !NamedTextParse(section, directory, f::kSelectCursorOffset, f::kSelectCursorLength, false,
                      stored.cursor_names[kCursorSelect])) {
    return std::nullopt;
  }
  return stored;
}

// Replaces the live state with a parsed one. Layers come before the script frames, and the single
// values come last, so the key wait icon stays marked as hidden until everything else is back.
void InterpreterStateRead(ScriptContext& context, const InterpreterStateStored& stored,
                          std::span<const uint8_t> image) {
  HistoryClear(context);
  context.key_wait_icon_shown = 0;
  context.forced_skip = 0;
  // Copies just the bytes the file had, so with a shorter directory the context keeps its own
  // values behind them for the next save.
  std::copy_n(stored.directory.bytes.begin(), stored.directory_size,
              context.state_directory.bytes.begin());
  context.cd_track = stored.directory.I32(f::kCdTrack);
  context.cd_play_mode = stored.directory.I32(f::kCdPlayMode);
  // Cleared first because the bytes below are merged in with OR, and because a short table must
  // leave the remaining flags at 0.
  context.flags.fill(0);
  for (uint32_t i = 0; i < stored.flags_size; ++i) {
    // Puts the flags together from the lowest byte up on any host. Byte 5 with value 2 goes to
    // flag 1 as 2 << 8, which is 512. A table of 6 bytes fills flag 0 and the lower half of flag
    // 1.
    const uint32_t byte = uint32_t(image[stored.flags_offset + i]) << (8 * (i % 4));
    context.flags[i / 4] = int32_t(uint32_t(context.flags[i / 4]) | byte);
  }
  for (auto& text : context.strings) text.reset();
  // The numbers need no test, as StringsParse stops at kStringCount.
  for (const auto& [index, text] : stored.strings) context.strings[index] = text;
  // Begins before the layers load their pictures. SoundsRead then deletes whatever is still there.
  SoundManagerFadeOutAll(context);
  LayersRead(context, stored);
  SoundsRead(context, stored);
  FramesRead(context, stored);
  ScalarsRead(context, stored);
}

}  // namespace tarn

/*
 * These commands let a script define clickable areas, key lists and mode icons, and switch the
 * skip and auto modes. Arguments are turned into integers and either parsed into a record of the
 * ScriptContext, by AreaParamsParse, or written to the shared SystemEnvironment. The fixed areas
 * live in context.area_records, while script areas are found or added by id in
 * context.script_areas, and several commands share one path that ends in ScriptAreaSet. Mode
 * commands keep the environment flags and the icons in step, so the order of flag changes and icon
 * calls matters. A null result means the command has no value for the script.
 */
#include "commands/system_area_commands.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <vector>

#include "interaction/area_params.h"
#include "interaction/input_area.h"
#include "interaction/mode_icon.h"
#include "interaction/reading_mode.h"
#include "script/area_record.h"
#include "script/script_context.h"
#include "shell/game_window.h"
#include "shell/system_environment.h"

namespace tarn {

namespace {

// Indexed by the same record number as context.area_records, so the order here must match the
// kArea constants. A swapped pair would pass the wrong command name to AreaParamsParse while still
// filling the right record.
constexpr std::array<const char*, kAreaRecordCount> kAreaSetNames{
    "AreaSetHistoryMode",       "AreaSetSkip",
    "AreaSetAlreadySkip",       "AreaSetAutoMode",
    "AreaSetAutoModeExecute",   "AreaSetWindowErase",
    "AreaSetHistoryNext",       "AreaSetHistoryPageNext",
    "AreaSetHistoryPrev",       "AreaSetHistoryPagePrev",
    "AreaSetHistoryLast",       "AreaSetHistoryHead",
    "AreaSetHistoryExit",       "AreaSetHistoryMouseR",
    "AreaSetHistoryScrollBarH", "AreaSetHistoryScrollBarV"};

// AreaSetMouseLeftScript's forms with 7, 13, 14, 16, 17 or 18 arguments: id, script, then
// the area parameters.
constexpr size_t kScriptAreaLeading = 2;
// With fewer arguments the area is still found or added and its kind cleared, but its name and the
// rest of its record stay as they were.
constexpr size_t kScriptAreaMinimum = 7;
// The longest form, which ends with the hover sound. More arguments than this bring up the
// parameter count box.
constexpr size_t kIndicateMaximum = 12;
// Id, script name, a, b and at least one key code.
constexpr size_t kKeyInScriptMinimum = 5;
// Fills record words and parameters that the script did not supply.
constexpr int32_t kNone = -1;

// A start beyond the end gives an empty list: one argument read from position 2 never enters the
// loop. Callers can therefore skip leading arguments before they have checked the count.
std::vector<int32_t> Integers(ScriptArguments arguments, size_t from = 0) {
  std::vector<int32_t> values;
  for (size_t i = from; i < arguments.size(); ++i) values.push_back(arguments[i].IntegerGet());
  return values;
}

// Gives the script exactly 0 or 1.
std::unique_ptr<ScriptValue> Flag(bool on) {
  return ScriptValueInteger(on ? 1 : 0);
}

// The search keeps ids unique among the areas added through here, so setting a known id changes
// that area in place and keeps its position. An unknown id goes to the end. Callers finish with
// the reference before another area can be added.
ScriptArea& ScriptAreaFindOrAppend(ScriptContext& context, int32_t id) {
  for (ScriptArea& area : context.script_areas) {
    if (area.id == id) return area;
  }
  ScriptArea& area = context.script_areas.emplace_back();
  area.id = id;
  return area;
}

// A script name that is not a text is the empty text: the area only shows.
ScriptText ScriptNameOf(const ScriptArgument& argument) {
  // The null test comes first because a std::string must not be built from a null pointer.
  const char* text = argument.TextGet();
  return std::string(text != nullptr ? text : "");
}

// Algorithm of AreaSetMouseLeftScript over integers after the name; null when there were no
// arguments.
ScriptArea* ScriptAreaSet(ScriptContext& context, std::string_view command, int32_t id,
                          const ScriptText& name, std::span<const int32_t> parameters,
                          size_t count) {
  // The count is the length of the equivalent AreaSetMouseLeftScript call, with id and name
  // included, and not the size of the parameter list. Nothing is added to the context when it is
  // 0.
  if (count == 0) return nullptr;
  ScriptArea& area = ScriptAreaFindOrAppend(context, id);
  // The kind is cleared before the length check, so even a call that is too short resets it.
  area.record.words[kAreaKind] = 0;
  if (count < kScriptAreaMinimum) return &area;
  area.script_name = name;
  AreaParamsParse(area.record, command, parameters);
  return &area;
}

// Returns the area so that a caller can adjust it after parsing. The pointer is null only when
// there were no arguments; a short call still yields an area.
ScriptArea* MouseLeftScript(ScriptContext& context, ScriptArguments arguments,
                            std::string_view command) {
  if (arguments.empty()) return nullptr;
  const std::vector<int32_t> parameters = Integers(arguments, kScriptAreaLeading);
  // A lone id gets the empty name here, but ScriptAreaSet stops at its length check before storing
  // it.
  const ScriptText name =
      arguments.size() > 1 ? ScriptNameOf(arguments[1]) : ScriptText(std::string());
  return ScriptAreaSet(context, command, arguments[0].IntegerGet(), name, parameters,
                       arguments.size());
}

// (id, layer, left, top, right, bottom[, source, x, y, normal, hover[, hover sound]]) as a
// script area with the empty name; built only from the arguments given.
ScriptArea* Indicate(ScriptContext& context, ScriptArguments arguments, std::string_view command) {
  const size_t n = arguments.size();
  // Refused before any area is looked up, so an oversized call leaves the context unchanged.
  if (n > kIndicateMaximum) {
    ParameterCountBoxShow(command, n);
    return nullptr;
  }
  if (n == 0) return nullptr;
  std::vector<int32_t> parameters = Integers(arguments, 1);
  // The empty name that the script did not write counts as one argument. Six arguments thus become
  // 7, which is just enough for the parameters to be parsed.
  size_t count = n + 1;
  // Eleven arguments leave ten integers after the id. One filler makes eleven, and with id and
  // name that is the form of 13.
  if (n == 11) {
    parameters.push_back(kNone);  // the third pattern
    count = 13;
  } else if (n == kIndicateMaximum) {
    // Twelve arguments leave eleven integers, the last being the hover sound. The filler for the
    // third pattern takes its place and the sound moves one further, followed by two more fillers.
    // That makes fourteen integers, or 16 with id and name.
    const int32_t hover_sound = parameters.back();
    parameters.back() = kNone;
    parameters.insert(parameters.end(), {hover_sound, kNone, kNone});
    count = n + 4;
  } else if (n < 2) {
    // A lone id keeps the count at 1, as in MouseLeftScript.
    count = n;
  }
  return ScriptAreaSet(context, command, arguments[0].IntegerGet(), std::string(), parameters,
                       count);
}

// Returns the list inside the shared environment, not a copy, so writing through the reference
// changes the keys in use.
KeyList& SystemKeyListOf(SystemKeyList list) {
  SystemEnvironment& environment = SystemEnvironmentGet();
  switch (list) {
    case SystemKeyList::Decide:
      return environment.DecideKeys;
    case SystemKeyList::SelectPrev:
      return environment.SelectPrevKeys;
    case SystemKeyList::SelectNext:
      return environment.SelectNextKeys;
    case SystemKeyList::WindowErase:
      return environment.WindowEraseKeys;
    case SystemKeyList::HistoryMode:
      return environment.HistoryModeKeys;
    case SystemKeyList::KeyInSkip:
      return environment.KeyInSkipKeys;
    // Skip leaves the switch and is served by the final return, which also gives the function a
    // result on every path.
    case SystemKeyList::Skip:
      break;
  }
  return environment.SkipKeys;
}

// The popup menu the window had before the first SubMenuScript took it.
struct RememberedPopup {
  // Kept apart from the pointer because the remembered menu may itself be null, so a null pointer
  // cannot mean that nothing was remembered yet.
  std::atomic<bool> taken{false};
  std::atomic<PopupMenu*> menu{nullptr};
};
// The local static is built on first use and lasts until the program ends, so the menu outlives
// any single script context.
RememberedPopup& Remembered() {
  static RememberedPopup remembered;
  return remembered;
}

// (0 or 1) exactly: the byte; anything else leaves it.
void ByteSetIfBinary(ScriptArguments arguments, uint8_t& byte) {
  // The count must be exactly one. With the argument 2, or with two arguments, the byte keeps its
  // value.
  if (arguments.size() != 1) return;
  const int32_t value = arguments[0].IntegerGet();
  if (value == 0 || value == 1) byte = uint8_t(value);
}

// Any nonzero argument is stored as 1. The result is the flag after the change, so a call without
// arguments, or with more than one, only reads it.
std::unique_ptr<ScriptValue> CancelFlag(ScriptArguments arguments, uint8_t& flag) {
  if (arguments.size() == 1) flag = arguments[0].IntegerGet() != 0 ? 1 : 0;
  return Flag(flag != 0);
}

// Reads the modes at the moment of the call, so callers must change the flags first. Called
// earlier, it would show icons for the old modes.
void IconsFollowModes(ScriptContext& context) {
  const SystemEnvironment& environment = SystemEnvironmentGet();
  ModeIconsUpdate(context, environment.auto_mode, environment.read_skip_mode,
                  environment.skip_mode);
}

}  // namespace

// The template number selects both the record and its name in the table. The record is fixed, so
// there is no id or script name to skip and the integers start at the first argument.
template <int Record>
std::unique_ptr<ScriptValue> CommandAreaSet(ScriptContext& context, ScriptArguments arguments) {
  AreaParamsParse(context.area_records[Record], kAreaSetNames[Record], Integers(arguments));
  return nullptr;
}

// The template body is visible only in this file, so each record needs its own explicit
// instantiation. Without the matching line, a use of CommandAreaSet elsewhere would compile from
// the header but fail to link.
template std::unique_ptr<ScriptValue> CommandAreaSet<kAreaHistoryMode>(ScriptContext&,
                                                                       ScriptArguments);
template std::unique_ptr<ScriptValue> CommandAreaSet<kAreaSkip>(ScriptContext&, ScriptArguments);
template std::unique_ptr<ScriptValue> CommandAreaSet<kAreaAlreadySkip>(ScriptContext&,
                                                                       ScriptArguments);
template std::unique_ptr<ScriptValue> CommandAreaSet<kAreaAutoMode>(ScriptContext&,
                                                                    ScriptArguments);
template std::unique_ptr<ScriptValue> CommandAreaSet<kAreaAutoModeExecute>(ScriptContext&,
                                                                           ScriptArguments);
template std::unique_ptr<ScriptValue> CommandAreaSet<kAreaWindowErase>(ScriptContext&,
                                                                       ScriptArguments);
template std::unique_ptr<ScriptValue> CommandAreaSet<kAreaHistoryNext>(ScriptContext&,
                                                                       ScriptArguments);
template std::unique_ptr<ScriptValue> CommandAreaSet<kAreaHistoryPageNext>(ScriptContext&,
                                                                           ScriptArguments);
template std::unique_ptr<ScriptValue> CommandAreaSet<kAreaHistoryPrev>(ScriptContext&,
                                                                       ScriptArguments);
template std::unique_ptr<ScriptValue> CommandAreaSet<kAreaHistoryPagePrev>(ScriptContext&,
                                                                           ScriptArguments);
template std::unique_ptr<ScriptValue> CommandAreaSet<kAreaHistoryLast>(ScriptContext&,
                                                                       ScriptArguments);
template std::unique_ptr<ScriptValue> CommandAreaSet<kAreaHistoryHead>(ScriptContext&,
                                                                       ScriptArguments);
template std::unique_ptr<ScriptValue> CommandAreaSet<kAreaHistoryExit>(ScriptContext&,
                                                                       ScriptArguments);
template std::unique_ptr<ScriptValue> CommandAreaSet<kAreaHistoryMouseR>(ScriptContext&,
                                                                         ScriptArguments);
template std::unique_ptr<ScriptValue> CommandAreaSet<kAreaHistoryScrollBarH>(ScriptContext&,
                                                                             ScriptArguments);
template std::unique_ptr<ScriptValue> CommandAreaSet<kAreaHistoryScrollBarV>(ScriptContext&,
                                                                             ScriptArguments);

// Reports whether the record counts as defined, not whether skipping is on; CommandSkipModeCheck
// answers that.
std::unique_ptr<ScriptValue> CommandAreaSetSkipCheck(ScriptContext& context, ScriptArguments) {
  return Flag(context.area_records[kAreaSkip].Defined());
}

std::unique_ptr<ScriptValue> CommandAreaSetAlreadySkipCheck(ScriptContext& context,
                                                            ScriptArguments) {
  return Flag(context.area_records[kAreaAlreadySkip].Defined());
}

// Returns the size after the change, so a call without arguments is a query. The number is stored
// as given, with no range check.
std::unique_ptr<ScriptValue> CommandAreaSetHistoryPageSize(ScriptContext& context,
                                                           ScriptArguments arguments) {
  if (!arguments.empty()) context.history_page_size = arguments[0].IntegerGet();
  return ScriptValueInteger(context.history_page_size);
}

std::unique_ptr<ScriptValue> CommandAreaSetMouseLeftScript(ScriptContext& context,
                                                           ScriptArguments arguments) {
  MouseLeftScript(context, arguments, "AreaSetMouseLeftScript");
  return nullptr;
}

// Takes the same arguments as AreaSetMouseLeftScript. The mark is set on whatever area comes back,
// including one whose parameters were too few to be parsed.
std::unique_ptr<ScriptValue> CommandAreaSetMouseAreaScript(ScriptContext& context,
                                                           ScriptArguments arguments) {
  if (ScriptArea* area = MouseLeftScript(context, arguments, "AreaSetMouseAreaScript")) {
    area->mouse_over = 1;
  }
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandAreaSetIndicate(ScriptContext& context,
                                                    ScriptArguments arguments) {
  Indicate(context, arguments, "AreaSetIndicate");
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandAreaSetHistoryIndicate(ScriptContext& context,
                                                           ScriptArguments arguments) {
  if (ScriptArea* area = Indicate(context, arguments, "AreaSetHistoryIndicate")) {
    // The bit is added once Indicate has finished with the record, and the other flags are kept.
    // The unsigned step avoids bit operations on a signed value.
    area->record.words[kAreaFlags] =
        int32_t(uint32_t(area->record.words[kAreaFlags]) | kAreaFlagHistoryOnly);
  }
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandAreaSetKeyInScript(ScriptContext& context,
                                                       ScriptArguments arguments) {
  const size_t n = arguments.size();
  if (n == 0) return nullptr;
  ScriptArea& area = ScriptAreaFindOrAppend(context, arguments[0].IntegerGet());
  // Wipes whatever an earlier command left under this id, since a key area carries no rectangle or
  // patterns of its own.
  area.record.words.fill(kNone);
  area.record.words[kAreaKind] = 0;
  // The fill has just made this word -1, which is every bit set, so all flags would count as on
  // without this reset. It therefore has to follow the fill.
  area.record.words[kAreaFlags] = 0;
  // A short call leaves a blank record, while the script name and keys stay as before.
  if (n < kKeyInScriptMinimum) return nullptr;
  area.script_name = ScriptNameOf(arguments[1]);
  // a and b are kept, though nothing reads them.
  area.record.words[kAreaClickSound] = arguments[2].IntegerGet();
  area.record.words[kAreaDisabledClickSound] = arguments[3].IntegerGet();
  // Key codes are stored unsigned; the cast keeps the bit pattern of a negative script number.
  const auto key = [&](size_t i) { return uint32_t(arguments[i].IntegerGet()); };
  if (n == 5) {
    std::lock_guard guard(KeyListLock());
    // Starting from an empty list removes the codes of an earlier, longer setting. The lock is
    // held over all three writes, so another holder of KeyListLock never sees a half-filled list.
    area.keys = KeyList();
    area.keys.keys[0] = key(4);
    area.keys.count = 1;
  } else if (n == 6) {
    // The setters for two and three keys are called without holding KeyListLock here. With more
    // than seven arguments no branch applies and the keys stay unchanged.
    KeyListSet2(area.keys, key(4), key(5));
  } else if (n == 7) {
    KeyListSet3(area.keys, key(4), key(5), key(6));
  }
  return nullptr;
}

// Replaces the whole list by the given codes, in their order. A call without arguments keeps the
// present list, so it cannot be used to empty one.
template <SystemKeyList List>
std::unique_ptr<ScriptValue> CommandSystemKeySet(ScriptContext&, ScriptArguments arguments) {
  if (arguments.empty()) return nullptr;
  std::vector<uint32_t> codes;
  for (const ScriptArgument& argument : arguments) codes.push_back(uint32_t(argument.IntegerGet()));
  KeyListSet(SystemKeyListOf(List), codes.data(), int32_t(codes.size()));
  return nullptr;
}

// One instantiation for each value of SystemKeyList. A value added to the enum also needs a case
// in SystemKeyListOf, or it would silently end up at the skip keys.
template std::unique_ptr<ScriptValue> CommandSystemKeySet<SystemKeyList::Decide>(ScriptContext&,
                                                                                 ScriptArguments);
template std::unique_ptr<ScriptValue> CommandSystemKeySet<SystemKeyList::SelectPrev>(
    ScriptContext&, ScriptArguments);
template std::unique_ptr<ScriptValue> CommandSystemKeySet<SystemKeyList::SelectNext>(
    ScriptContext&, ScriptArguments);
template std::unique_ptr<ScriptValue> CommandSystemKeySet<SystemKeyList::WindowErase>(
    ScriptContext&, ScriptArguments);
template std::unique_ptr<ScriptValue> CommandSystemKeySet<SystemKeyList::HistoryMode>(
    ScriptContext&, ScriptArguments);
template std::unique_ptr<ScriptValue> CommandSystemKeySet<SystemKeyList::KeyInSkip>(
    ScriptContext&, ScriptArguments);
template std::unique_ptr<ScriptValue> CommandSystemKeySet<SystemKeyList::Skip>(ScriptContext&,
                                                                               ScriptArguments);

// Needs five integers; a shorter call changes nothing, and values past the fifth are ignored.
template <int Slot>
std::unique_ptr<ScriptValue> CommandIconSet(ScriptContext&, ScriptArguments arguments) {
  constexpr size_t kIconWords = 5;
  if (arguments.size() < kIconWords) return nullptr;
  const std::vector<int32_t> v = Integers(arguments);
  ModeIconDefine(Slot, v[0], v[1], v[2], v[3], v[4]);
  return nullptr;
}

// The slots that scripts can define. As with the area commands, a further slot needs its own line
// here to link.
template std::unique_ptr<ScriptValue> CommandIconSet<kModeIconAutoMode>(ScriptContext&,
                                                                        ScriptArguments);
template std::unique_ptr<ScriptValue> CommandIconSet<kModeIconAlreadySkip>(ScriptContext&,
                                                                           ScriptArguments);
template std::unique_ptr<ScriptValue> CommandIconSet<kModeIconSkip>(ScriptContext&,
                                                                    ScriptArguments);
template std::unique_ptr<ScriptValue> CommandIconSet<kModeIconAlready>(ScriptContext&,
                                                                       ScriptArguments);

std::unique_ptr<ScriptValue> CommandSubMenuScript(ScriptContext& context,
                                                  ScriptArguments arguments) {
  GameWindow& window = GameWindowGet();
  RememberedPopup& remembered = Remembered();
  // The exchange lets only the first call store the menu. This must happen before the window's
  // menu is set to null below, or null would be remembered and the menu could not be put back.
  if (!remembered.taken.exchange(true)) remembered.menu = window.popup_menu.load();
  // Cleared before the arguments are looked at, so a call without any drops the script and
  // restores the remembered menu.
  context.sub_menu_script_name.reset();
  if (arguments.empty()) {
    window.popup_menu = remembered.menu.load();
    return nullptr;
  }
  context.sub_menu = 0;
  const char* name = arguments[0].TextGet();
  // An empty or missing text leaves no script name set, yet the popup menu is still taken from the
  // window below.
  if (name != nullptr && name[0] != '\0') context.sub_menu_script_name = std::string(name);
  // Only the low byte is kept: 257 is stored as 1, and 256 as 0.
  if (arguments.size() >= 2) context.sub_menu = uint8_t(arguments[1].IntegerGet() & 0xFF);
  // A right click then reaches the sub-menu area of a wait instead of the popup menu.
  window.popup_menu = nullptr;
  return nullptr;
}

// The permission belongs to the running frame, so other frames keep their own. Without a frame the
// call does nothing.
std::unique_ptr<ScriptValue> CommandSubMenuEnableMode(ScriptContext& context,
                                                      ScriptArguments arguments) {
  if (context.current_frame != nullptr) {
    ByteSetIfBinary(arguments, context.current_frame->sub_menu_allowed);
  }
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandScriptSkipMode(ScriptContext& context,
                                                   ScriptArguments arguments) {
  if (arguments.size() != 1 || context.current_frame == nullptr) return nullptr;
  const int32_t policy = arguments[0].IntegerGet();
  // Values outside 0 to 2 leave both the policy and the modes untouched.
  if (policy < 0 || policy > 2) return nullptr;
  context.current_frame->wait_skip_policy = policy;
  // Policy 0 also ends skipping that is already under way and consumes pending input; 1 and 2 only
  // store the policy.
  if (policy == 0) {
    SystemEnvironment& environment = SystemEnvironmentGet();
    environment.skip_mode = 0;
    environment.read_skip_mode = 0;
    PendingInputConsume(GameWindowGet());
  }
  return nullptr;
}

// Clears only the plain skip mode; the mode for read text and the auto mode go on.
std::unique_ptr<ScriptValue> CommandSkipModeReset(ScriptContext& context, ScriptArguments) {
  SystemEnvironmentGet().skip_mode = 0;
  PendingInputConsume(GameWindowGet());
  ModeIconRemove(context, kModeIconSkip);
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandSkipModeSet(ScriptContext& context, ScriptArguments) {
  ModeIconShow(context, kModeIconSkip);
  // Pending input is consumed before the mode goes on, whereas the reset above clears the mode
  // first.
  PendingInputConsume(GameWindowGet());
  SystemEnvironmentGet().skip_mode = 1;
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandSkipModeCheck(ScriptContext&, ScriptArguments) {
  return Flag(SystemEnvironmentGet().skip_mode != 0);
}

std::unique_ptr<ScriptValue> CommandAutoModeReset(ScriptContext& context, ScriptArguments) {
  SystemEnvironment& environment = SystemEnvironmentGet();
  // The test must come before the flag is cleared. The icon is removed only when the mode was
  // really on, so a repeated reset does not touch the icons.
  if (environment.auto_mode != 0) ModeIconRemove(context, kModeIconAutoMode);
  environment.auto_mode = 0;
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandAutoModeSet(ScriptContext& context, ScriptArguments) {
  SystemEnvironment& environment = SystemEnvironmentGet();
  // Shows the icon only on the change from off to on, so setting the mode twice does not show it
  // twice.
  if (environment.auto_mode == 0) ModeIconShow(context, kModeIconAutoMode);
  environment.auto_mode = 1;
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandAutoModeCheck(ScriptContext&, ScriptArguments) {
  return Flag(SystemEnvironmentGet().auto_mode != 0);
}

std::unique_ptr<ScriptValue> CommandAlreadySkipModeReset(ScriptContext& context, ScriptArguments) {
  SystemEnvironment& environment = SystemEnvironmentGet();
  // Follows the same pattern as the auto mode reset: the old flag decides about the icon, then it
  // is cleared.
  if (environment.read_skip_mode != 0) ModeIconRemove(context, kModeIconAlreadySkip);
  environment.read_skip_mode = 0;
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandAlreadySkipModeSet(ScriptContext& context, ScriptArguments) {
  SystemEnvironmentGet().read_skip_mode = 1;
  // Unlike the auto mode, this updates the icons from all three modes together, after the flag is
  // set.
  IconsFollowModes(context);
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandAlreadySkipModeCheck(ScriptContext&, ScriptArguments) {
  return Flag(SystemEnvironmentGet().read_skip_mode != 0);
}

std::unique_ptr<ScriptValue> CommandScriptSkipReset(ScriptContext& context, ScriptArguments) {
  SystemEnvironment& environment = SystemEnvironmentGet();
  environment.skip_mode = 0;
  environment.read_skip_mode = 0;
  environment.auto_mode = 0;
  PendingInputConsume(GameWindowGet());
  // Comes last because the icons are derived from the flags: with all three at 0, the update sees
  // every mode off.
  IconsFollowModes(context);
  return nullptr;
}

// This and the two commands below differ only in the environment flag they pass on; each returns
// the resulting value.
std::unique_ptr<ScriptValue> CommandSkipModeCancelLKey(ScriptContext&, ScriptArguments arguments) {
  return CancelFlag(arguments, SystemEnvironmentGet().cancel_on_click_skip);
}

std::unique_ptr<ScriptValue> CommandAutoModeCancelLKey(ScriptContext&, ScriptArguments arguments) {
  return CancelFlag(arguments, SystemEnvironmentGet().cancel_on_click_auto);
}

std::unique_ptr<ScriptValue> CommandAlreadySkipModeCancelLKey(ScriptContext&,
                                                              ScriptArguments arguments) {
  return CancelFlag(arguments, SystemEnvironmentGet().cancel_on_click_read_skip);
}

// Only an exact 0 or 1 changes the permission, in contrast to the cancel flags, where any nonzero
// number means on.
std::unique_ptr<ScriptValue> CommandSaveEnableMode(ScriptContext&, ScriptArguments arguments) {
  ByteSetIfBinary(arguments, SystemEnvironmentGet().save_enabled);
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandLoadEnableMode(ScriptContext&, ScriptArguments arguments) {
  ByteSetIfBinary(arguments, SystemEnvironmentGet().load_enabled);
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandDefaultKeyinSoundStopSet(ScriptContext&,
                                                             ScriptArguments arguments) {
  // A reference into the environment, so the assignment below changes the shared setting and the
  // return reads the new value.
  int32_t& stop = SystemEnvironmentGet().default_key_in_sound_stop;
  if (!arguments.empty()) stop = arguments[0].IntegerGet() != 0 ? 1 : 0;
  return ScriptValueInteger(stop);
}

std::unique_ptr<ScriptValue> CommandDefaultKeyinSoundStopGet(ScriptContext&, ScriptArguments) {
  return ScriptValueInteger(SystemEnvironmentGet().default_key_in_sound_stop);
}

// Kept in the script context, not in the shared environment as the reading modes are. Nonzero
// becomes 1, and a call without arguments only reports the setting.
std::unique_ptr<ScriptValue> CommandAlreadyNoWaitModeSet(ScriptContext& context,
                                                         ScriptArguments arguments) {
  if (!arguments.empty()) context.already_no_wait = arguments[0].IntegerGet() != 0 ? 1 : 0;
  return Flag(context.already_no_wait != 0);
}

std::unique_ptr<ScriptValue> CommandAlreadyNoWaitModeGet(ScriptContext& context, ScriptArguments) {
  return Flag(context.already_no_wait != 0);
}

}  // namespace tarn

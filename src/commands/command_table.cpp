/*
 * Ties each script command name to a handler and an interrupt flag, and finds a row by name
 * through a hash index that is a compile-time constant. A name goes through CommandTableFind to a
 * row number, and CommandHandlerGet turns that number into a function, preferring a temporary
 * replacement over the table's own handler. A name that is no command gives kCommandCount, the
 * number of the extra end row whose handler is null, so a failed look-up is still a valid index.
 * The replacements are the only state that changes at run time.
 */
#include "script/command_table.h"

#include <array>
#include <string>
#include <unordered_map>

#include "commands/cd_commands.h"
#include "commands/flow_commands.h"
#include "commands/graphic_animation_commands.h"
#include "commands/graphic_layer_commands.h"
#include "commands/history_commands.h"
#include "commands/save_data_commands.h"
#include "commands/select_commands.h"
#include "commands/setting_commands.h"
#include "commands/sound_commands.h"
#include "commands/sound_slot_commands.h"
#include "commands/sprite_commands.h"
#include "commands/system_area_commands.h"
#include "commands/system_commands.h"
#include "commands/text_box_commands.h"
#include "commands/text_commands.h"
#include "commands/text_window_commands.h"
#include "commands/transition_commands.h"
#include "interaction/key_wait.h"
#include "interaction/mode_icon.h"
#include "script/area_record.h"
#include "script/script_context.h"
#include "script/script_evaluator.h"
#include "script/script_flow_commands.h"
#include "script/script_name_table.h"

namespace tarn {

namespace {

// Each row states its own flag, so a second name for a command has to repeat the flag as well as
// the handler. CommandHandlerOverride swaps only the handler: a replaced command keeps the flag of
// its row.
constexpr CommandFlag kRuns = CommandFlag::RunsInInterrupt;
// Commands that hold the script up or move it elsewhere carry this flag, even where a close
// relative does not: SoundPlay has kRuns but SoundPlayWait has kSkipped, and ScriptCall has kRuns
// but ScriptJump has kSkipped. Choose the flag of a new row by what its handler does, not by its
// neighbours.
constexpr CommandFlag kSkipped = CommandFlag::SkippedInInterrupt;

// Names that share a handler say so ("as X"): give them the same handler.
constexpr std::array<CommandEntry, kCommandCount + 1> kCommandTable{{
    // Expressions, calls, jumps and braced blocks.
    {"=", CommandEvaluate, kRuns},
    {"If", CommandIf, kRuns},
    {"if", CommandIf, kRuns},  // as If
    {"ScriptCall", CommandScriptCall, kRuns},
    {"ScriptJump", CommandScriptJump, kSkipped},
    {"Case", CommandCase, kSkipped},
    {"Case2", CommandCase, kSkipped},                     // as Case
    {"MouseCase", CommandCase, kSkipped},                 // as Case
    {"MouseCase2", CommandCase, kSkipped},                // as Case
    {"MouseCase2Already", CommandCase, kSkipped},         // as Case
    {"MouseKeyCase", CommandCase, kSkipped},              // as Case
    {"KeyCase", CommandCase, kSkipped},                   // as Case
    {"KeyTableCase", CommandCase, kSkipped},              // as Case
    {"IndicateUsualCase", CommandCase, kSkipped},         // as Case
    {"IndicateCase", CommandCase, kSkipped},              // as Case
    {"IndicateUsualTimeCase", CommandCase, kSkipped},     // as Case
    {"TimeInterrupt", CommandCase, kSkipped},             // as Case
    {"IntervalInterrupt", CommandCase, kSkipped},         // as Case
    {"AlreadyIndicatePreceding", CommandCase, kSkipped},  // as Case
    {"IndicateString", CommandCase, kSkipped},            // as Case
    {"IndicateStringC", CommandCase, kSkipped},           // as Case
    {"KeyOverPrev", CommandCase, kSkipped},               // as Case
    {"KeyOverNext", CommandCase, kSkipped},               // as Case
    // System areas, key lists, mode icons and modes.
    {"ScriptSkipMode", CommandScriptSkipMode, kSkipped},
    {"ScriptSkipReset", CommandScriptSkipReset, kSkipped},
    {"AllSkipModeReset", CommandScriptSkipReset, kSkipped},  // as ScriptSkipReset
    {"SkipModeReset", CommandSkipModeReset, kSkipped},
    {"AutoModeReset", CommandAutoModeReset, kSkipped},
    {"AlreadySkipModeReset", CommandAlreadySkipModeReset, kSkipped},
    {"SkipModeSet", CommandSkipModeSet, kSkipped},
    {"AutoModeSet", CommandAutoModeSet, kSkipped},
    {"AlreadySkipModeSet", CommandAlreadySkipModeSet, kSkipped},
    {"SkipModeCheck", CommandSkipModeCheck, kSkipped},
    {"AutoModeCheck", CommandAutoModeCheck, kSkipped},
    {"AlreadySkipModeCheck", CommandAlreadySkipModeCheck, kSkipped},
    {"SkipModeCancelLKey", CommandSkipModeCancelLKey, kSkipped},
    {"AutoModeCancelLKey", CommandAutoModeCancelLKey, kSkipped},
    {"AlreadySkipModeCancelLKey", CommandAlreadySkipModeCancelLKey, kSkipped},
    {"SaveEnableMode", CommandSaveEnableMode, kSkipped},
    {"LoadEnableMode", CommandLoadEnableMode, kSkipped},
    {"AreaSetHistoryMode", CommandAreaSet<kAreaHistoryMode>, kSkipped},
    {"AreaSetSkip", CommandAreaSet<kAreaSkip>, kSkipped},
    {"AreaSetAlreadySkip", CommandAreaSet<kAreaAlreadySkip>, kSkipped},
    {"AreaSetAutoMode", CommandAreaSet<kAreaAutoMode>, kSkipped},
    {"AreaSetAutoModeExecute", CommandAreaSet<kAreaAutoModeExecute>, kSkipped},
    {"AreaSetWindowErase", CommandAreaSet<kAreaWindowErase>, kSkipped},
    {"AreaSetHistoryNext", CommandAreaSet<kAreaHistoryNext>, kSkipped},
    {"AreaSetHistoryPrev", CommandAreaSet<kAreaHistoryPrev>, kSkipped},
    {"AreaSetHistoryPageNext", CommandAreaSet<kAreaHistoryPageNext>, kSkipped},
    {"AreaSetHistoryPagePrev", CommandAreaSet<kAreaHistoryPagePrev>, kSkipped},
    {"AreaSetHistoryPageSize", CommandAreaSetHistoryPageSize, kSkipped},
    {"AreaSetHistoryLast", CommandAreaSet<kAreaHistoryLast>, kSkipped},
    {"AreaSetHistoryHead", CommandAreaSet<kAreaHistoryHead>, kSkipped},
    {"AreaSetHistoryExit", CommandAreaSet<kAreaHistoryExit>, kSkipped},
    {"AreaSetHistoryMouseR", CommandAreaSet<kAreaHistoryMouseR>, kSkipped},
    {"AreaSetHistoryIndicate", CommandAreaSetHistoryIndicate, kSkipped},
    {"AreaSetHistoryScrollBarH", CommandAreaSet<kAreaHistoryScrollBarH>, kSkipped},
    {"AreaSetHistoryScrollBarV", CommandAreaSet<kAreaHistoryScrollBarV>, kSkipped},
    {"AreaSetSkipCheck", CommandAreaSetSkipCheck, kSkipped},
    {"AreaSetAlreadySkipCheck", CommandAreaSetAlreadySkipCheck, kSkipped},
    {"AreaSetMouseLeftScript", CommandAreaSetMouseLeftScript, kSkipped},
    {"AreaSetIndicate", CommandAreaSetIndicate, kSkipped},
    {"AreaSetMouseAreaScript", CommandAreaSetMouseAreaScript, kSkipped},
    {"AreaSetKeyInScript", CommandAreaSetKeyInScript, kSkipped},
    {"KeySetScript", CommandAreaSetKeyInScript, kSkipped},  // as AreaSetKeyInScript
    {"SystemKeySetDecide", CommandSystemKeySet<SystemKeyList::Decide>, kSkipped},
    {"SystemKeySetSelectPrev", CommandSystemKeySet<SystemKeyList::SelectPrev>, kSkipped},
    {"SystemKeySetSelectNext", CommandSystemKeySet<SystemKeyList::SelectNext>, kSkipped},
    {"SystemKeySetWindowErase", CommandSystemKeySet<SystemKeyList::WindowErase>, kSkipped},
    {"SystemKeySetHistoryMode", CommandSystemKeySet<SystemKeyList::HistoryMode>, kSkipped},
    {"SystemKeySetKeyInSkip", CommandSystemKeySet<SystemKeyList::KeyInSkip>, kSkipped},
    {"SystemKeySetSkip", CommandSystemKeySet<SystemKeyList::Skip>, kSkipped},
    {"IconSetAutoMode", CommandIconSet<kModeIconAutoMode>, kSkipped},
    {"IconSetAlreadySkip", CommandIconSet<kModeIconAlreadySkip>, kSkipped},
    {"IconSetSkip", CommandIconSet<kModeIconSkip>, kSkipped},
    {"IconSetAlready", CommandIconSet<kModeIconAlready>, kSkipped},
    {"SubMenuScript", CommandSubMenuScript, kSkipped},
    {"SubMenuEnableMode", CommandSubMenuEnableMode, kSkipped},
    {"DefaultKeyinSoundStopSet", CommandDefaultKeyinSoundStopSet, kSkipped},
    {"DefaultKeyinSoundStopGet", CommandDefaultKeyinSoundStopGet, kSkipped},
    {"AlreadyNoWaitModeSet", CommandAlreadyNoWaitModeSet, kSkipped},
    {"AlreadyNoWaitModeGet", CommandAlreadyNoWaitModeGet, kSkipped},
    // Choice engine.
    {"SelectTTELoop", CommandSelectTTELoop, kSkipped},
    {"SelectTTE", CommandSelectTTE, kSkipped},
    {"Select", CommandSelect, kSkipped},
    {"MouseSelectTTELoop", CommandMouseSelectTTELoop, kSkipped},
    {"MouseSelectTTE", CommandMouseSelectTTE, kSkipped},
    {"MouseSelect", CommandMouseSelect, kSkipped},
    // Click wait and hiding the text window.
    {"KeyWaitTTELoop", CommandKeyWaitTTELoop, kSkipped},
    {"KeyWaitTTE", CommandKeyWaitTTE, kSkipped},
    {"KeyWait", CommandKeyWait, kSkipped},
    {"KeyWaitNA", CommandKeyWaitNA, kSkipped},
    {"TextWindowInvisible", CommandTextWindowInvisible, kSkipped},
    // History.
    {"HistoryMode", CommandHistoryMode, kSkipped},
    {"HistoryRecord", CommandHistoryRecord, kSkipped},
    // Text-input box.
    {"TextBoxSet", CommandTextBoxSet, kSkipped},
    // Save commands and save-slot display.
    {"SaveDataCheck", CommandSaveDataCheck, kRuns},
    {"SaveDataDelete", CommandSaveDataDelete, kRuns},
    {"GraphicCreateSaveData", CommandGraphicCreateSaveData, kRuns},
    {"SaveDataCopy", CommandSaveDataCopy, kRuns},
    {"SaveDataThumbnailChange", CommandSaveDataThumbnailChange, kRuns},
    {"SaveDataCommentChange", CommandSaveDataCommentChange, kRuns},
    {"SavePopMenu", CommandSavePopMenu, kSkipped},
    {"LoadPopMenu", CommandLoadPopMenu, kSkipped},
    {"SaveDataSave", CommandSaveDataSave, kSkipped},
    {"SaveDataLoad", CommandSaveDataLoad, kSkipped},
    {"FontPopMenu", CommandFontPopMenu, kSkipped},
    {"SaveDataDisplaySetToFont", CommandSaveDataDisplaySetToFont, kSkipped},
    {"SaveDataDisplaySetToGraphic", CommandSaveDataDisplaySetToGraphic, kSkipped},
    {"SaveDataDisplaySetToDate", CommandSaveDataDisplaySetToDate, kSkipped},
    {"SaveDataDisplaySetToComment1", CommandSaveDataDisplaySetToComment1, kSkipped},
    {"SaveDataDisplaySetToComment2", CommandSaveDataDisplaySetToComment2, kSkipped},
    {"SaveDataDisplaySetToComment1Font", CommandSaveDataDisplaySetToComment1Font, kSkipped},
    {"SaveDataDisplaySetToComment2Font", CommandSaveDataDisplaySetToComment2Font, kSkipped},
    // Text output commands.
    {"StrOut", CommandStrOut, kSkipped},
    {"StrOutNW", CommandStrOutNW, kSkipped},
    {"StrOutNWC", CommandStrOutNWC, kSkipped},
    {"LF", CommandLF, kSkipped},
    {"PF", CommandPF, kSkipped},
    // Text window, font and colour commands.
    {"RubyFontSet", CommandRubyFontSet, kRuns},
    {"GraphicTextRect", CommandGraphicTextRect, kRuns},
    {"FontSet", CommandFontSet, kRuns},
    {"WindowNameSet", CommandWindowNameSet, kRuns},
    {"KeyWaitIcon", CommandKeyWaitIcon, kRuns},
    {"KeyWaitIconPositionSet", CommandKeyWaitIconPositionSet, kRuns},
    {"KeyWaitIconNumber", CommandKeyWaitIconNumber, kRuns},
    {"KeyWaitGraphicShow", CommandKeyWaitGraphicShow, kSkipped},
    {"KeyWaitGraphicHide", CommandKeyWaitGraphicHide, kSkipped},
    {"TextWindowSet", CommandTextWindowSet, kSkipped},
    {"TextBoxDelete", CommandTextBoxDelete, kSkipped},
    {"TextBoxStringGet", CommandTextBoxStringGet, kSkipped},
    {"TextBoxStringSet", CommandTextBoxStringSet, kSkipped},
    {"TextColor", CommandTextColor, kSkipped},
    {"TextColorFromGlobalFlag", CommandTextColorFromGlobalFlag, kSkipped},
    {"TextShadowColor", CommandTextShadowColor, kSkipped},
    {"TextBorderColor", CommandTextBorderColor, kSkipped},
    {"TextAlreadyColor", CommandTextAlreadyColor, kSkipped},
    {"RGB", CommandRGB, kSkipped},
    {"GraphicFontSet", CommandGraphicFontSet, kSkipped},
    {"GraphicFont", CommandGraphicFont, kSkipped},
    {"OriginalFontSet", CommandOriginalFontSet, kSkipped},
    {"OriginalFont", CommandOriginalFont, kSkipped},
    {"StrIn", CommandStrIn, kSkipped},
    {"HistoryTextColor", CommandHistoryTextColor, kSkipped},
    {"HistoryWindowSet", CommandHistoryWindowSet, kSkipped},
    {"DefaultFontSet", CommandDefaultFontSet, kSkipped},
    {"DefaultTextWindowGroup", CommandDefaultTextWindowGroup, kSkipped},
    {"DefaultFontEffect", CommandDefaultFontEffect, kSkipped},
    {"DefaultTextShadowColor", CommandDefaultTextShadowColor, kSkipped},
    {"DefaultTextBorderColor", CommandDefaultTextBorderColor, kSkipped},
    // Graphic layer and sprite commands.
    {"GraphicScroll", CommandGraphicScroll, kRuns},
    {"GraphicScrollLoop", CommandGraphicScrollLoop, kRuns},
    {"GraphicCopy", CommandGraphicCopy, kRuns},
    {"GraphicCopy2", CommandGraphicCopy2, kRuns},
    {"GraphicLoadHide", CommandGraphicLoadAs<PictureBlend::Plain, true>, kRuns},
    {"GraphicLoadHideADD", CommandGraphicLoadAs<PictureBlend::Additive, true>, kRuns},
    {"GraphicLoadHideSUB", CommandGraphicLoadAs<PictureBlend::Subtractive, true>, kRuns},
    {"GraphicLoad", CommandGraphicLoadAs<PictureBlend::Plain, false>, kRuns},
    {"GraphicLoadADD", CommandGraphicLoadAs<PictureBlend::Additive, false>, kRuns},
    {"GraphicLoadSUB", CommandGraphicLoadAs<PictureBlend::Subtractive, false>, kRuns},
    {"GraphicMove", CommandGraphicMove, kRuns},
    {"GraphicFilter", CommandGraphicFilter, kRuns},
    {"GraphicTransmittance", CommandGraphicTransmittance, kRuns},
    {"GraphicTransmittanceScroll", CommandGraphicTransmittanceScroll, kRuns},
    {"GraphicDelete", CommandGraphicDelete, kRuns},
    {"GraphicShow", CommandGraphicVisibleAs<1>, kRuns},
    {"GraphicHide", CommandGraphicVisibleAs<0>, kRuns},
    {"GraphicSwap", CommandGraphicSwap, kRuns},
    {"GraphicCache", CommandGraphicCache, kRuns},
    {"GraphicCacheDelete", CommandGraphicCacheDelete, kRuns},
    {"GraphicVisible", CommandGraphicVisible, kRuns},
    {"GraphicRefresh", CommandGraphicRefresh, kRuns},
    {"GraphicScale", CommandGraphicScale, kRuns},
    {"GraphicScaleCenter", CommandGraphicScaleCenter, kRuns},
    {"GraphicScaleScroll", CommandGraphicScaleScroll, kRuns},
    {"GraphicRotate", CommandGraphicRotate, kRuns},
    {"GraphicRotateCenter", CommandGraphicRotateCenter, kRuns},
    {"GraphicRotateScroll", CommandGraphicRotateScroll, kRuns},
    {"GraphicRotateScrollLoop", CommandGraphicRotateScrollLoop, kRuns},
    {"DrawStop", CommandDrawStop, kRuns},
    {"DrawStart", CommandDrawStart, kRuns},
    {"SnowEffect", CommandSnowEffect, kRuns},
    {"Snow", CommandSnowEffect, kRuns},  // as SnowEffect
    {"SakuraEffect", CommandSakuraEffect, kRuns},
    {"SpriteCreate", CommandSpriteCreate, kRuns},
    {"SpriteCreateHide", CommandSpriteCreateHide, kRuns},
    {"SpriteShow", CommandSpriteShow, kRuns},
    {"SpriteHide", CommandSpriteHide, kRuns},
    {"SpriteMove", CommandSpriteMove, kRuns},
    {"SpriteDelete", CommandSpriteDelete, kRuns},
    {"GraphicScrollWait", CommandGraphicScrollWait, kSkipped},
    {"GraphicTransmittanceScrollWait", CommandGraphicTransmittanceScrollWait, kSkipped},
    {"Transition", CommandTransition, kSkipped},
    {"UserTransition", CommandUserTransition, kSkipped},
    {"Effect", CommandEffect, kSkipped},
    {"SpriteMotionWait", CommandSpriteMotionWait, kSkipped},
    // Sound, CD, MIDI and movie commands.
    {"SoundLoad", CommandSoundLoad, kRuns},
    {"SoundLoadStream", CommandSoundLoadStream, kRuns},
    {"SoundDelete", CommandSoundDelete, kRuns},
    {"SoundDeleteToFade", CommandSoundDeleteToFade, kRuns},
    {"SoundPlayLoop", CommandSoundPlayLoop, kRuns},
    {"SoundPlay", CommandSoundPlay, kRuns},
    {"SoundPlayOneOnly", CommandSoundPlayOneOnly, kRuns},
    {"SoundStop", CommandSoundStop, kRuns},
    {"SoundStopToFade", CommandSoundStopToFade, kRuns},
    {"SoundLoopSet", CommandSoundLoopSet, kRuns},
    {"SoundLoopGet", CommandSoundLoopGet, kRuns},
    {"SoundVolume", CommandSoundVolume, kRuns},
    {"SoundVolumeToFade", CommandSoundVolumeToFade, kRuns},
    {"SoundStopALL", CommandSoundStopALL, kRuns},
    {"SoundPlayCheck", CommandSoundPlayCheck, kRuns},
    {"SoundSilentSet", CommandSoundSilentSet, kRuns},
    {"SoundSilentGet", CommandSoundSilentGet, kRuns},
    {"CDPlayMode", CommandCDPlayMode, kRuns},
    {"CD", CommandCD, kRuns},
    {"CDPlayTime", CommandCDPlayTime, kRuns},
    {"CDSilentSet", CommandCDSilentSet, kRuns},
    {"CDSilentGet", CommandCDSilentGet, kRuns},
    {"SoundGroupSet", CommandSoundGroupSet, kRuns},
    {"SoundGroupVolumeSet", CommandSoundGroupVolumeSet, kRuns},
    {"SoundGroupVolumeGet", CommandSoundGroupVolumeGet, kRuns},
    {"SoundGroupSilentSet", CommandSoundGroupSilentSet, kRuns},
    {"SoundGroupSilentGet", CommandSoundGroupSilentGet, kRuns},
    {"SoundGroupAutomodeSkipSet", CommandSoundGroupAutomodeSkipSet, kRuns},
    {"SoundGroupAutomodeSkipGet", CommandSoundGroupAutomodeSkipGet, kRuns},
    {"SoundGroupRestrainTarget", CommandSoundGroupRestrainTarget, kRuns},
    {"MIDIPlay", CommandMIDIPlay, kRuns},
    {"MIDIStop", CommandMIDIStop, kRuns},
    {"MovieVolumeSet", CommandMovieVolumeSet, kRuns},
    {"MovieVolumeGet", CommandMovieVolumeSet, kRuns},  // as MovieVolumeSet
    {"SoundPlayWait", CommandSoundPlayWait, kSkipped},
    {"CDNameSet", CommandCDNameSet, kSkipped},
    {"CDWait", CommandCDWait, kSkipped},
    {"SoundGroupVolumeSetToFade", CommandSoundGroupVolumeSetToFade, kSkipped},
    {"SoundGroupSilentSetToFade", CommandSoundGroupSilentSetToFade, kSkipped},
    {"MoviePlay", CommandMoviePlay, kSkipped},
    // Flow, timer, arithmetic and setting commands.
    {"Random", CommandRandom, kRuns},
    {"TimerStart", CommandTimerStart, kRuns},
    {"TimerGet", CommandTimerGet, kRuns},
    {"sin", CommandSin, kRuns},
    {"cos", CommandCos, kRuns},
    {"tan", CommandTan, kRuns},
    {"SelectTransitionSet", CommandSelectTransitionSet, kRuns},
    {"StringLength", CommandStringLength, kRuns},
    {"FlagReset", CommandFlagReset, kRuns},
    {"TextSpeedSet", CommandTextSpeedSet, kRuns},
    {"TextSpeedGet", CommandTextSpeedGet, kRuns},
    {"AutoSpeedSet", CommandAutoSpeedSet, kRuns},
    {"AutoSpeedGet", CommandAutoSpeedGet, kRuns},
    {"AutoModeCharactorWaitSet", CommandAutoModeCharactorWaitSet, kRuns},
    {"AutoModeCharactorWaitGet", CommandAutoModeCharactorWaitGet, kRuns},
    {"TransitionMode", CommandTransitionMode, kRuns},
    {"TransitionModeSet", CommandTransitionMode, kRuns},  // as TransitionMode
    {"TransitionModeGet", CommandTransitionModeGet, kRuns},
    {"TransitionSkip", CommandTransitionSkip, kRuns},
    {"TransitionSkipSet", CommandTransitionSkip, kRuns},  // as TransitionSkip
    {"TransitionSkipGet", CommandTransitionSkipGet, kRuns},
    {"FullScreenMode", CommandFullScreenMode, kRuns},
    {"FullScreenModeSet", CommandFullScreenMode, kRuns},  // as FullScreenMode
    {"FullScreenModeGet", CommandFullScreenModeGet, kRuns},
    {"TimerWait", CommandTimerWait, kSkipped},
    {"Return", CommandReturn, kSkipped},
    {"Restart", CommandRestart, kSkipped},
    {"KeyWaitFunctionSet", CommandFunctionMaskSet<&ScriptContext::key_wait_function_mask>,
     kSkipped},
    {"KeyWaitFunctionGet", CommandFunctionMaskGet<&ScriptContext::key_wait_function_mask>,
     kSkipped},
    {"SelectMode", CommandSelectMode, kSkipped},
    {"SelectPosition", CommandSelectPosition, kSkipped},
    {"SelectFunctionSet", CommandFunctionMaskSet<&ScriptContext::select_function_mask>, kSkipped},
    {"SelectFunctionGet", CommandFunctionMaskGet<&ScriptContext::select_function_mask>, kSkipped},
    {"SelectID", CommandSelectID, kSkipped},
    {"TTE", CommandTte, kSkipped},
    {"MouseSelectFunctionSet", CommandFunctionMaskSet<&ScriptContext::mouse_select_function_mask>,
     kSkipped},
    {"MouseSelectFunctionGet", CommandFunctionMaskGet<&ScriptContext::mouse_select_function_mask>,
     kSkipped},
    {"Wait", CommandWait, kSkipped},
    {"ScriptExit", CommandScriptExit, kSkipped},
    {"HistoryReset", CommandHistoryReset, kSkipped},
    {"HistorySoundGroupSet", CommandHistorySoundGroupSet, kSkipped},
    {"HistorySoundIconSet", CommandHistorySoundIconSet, kSkipped},
    {"HistorySoundNumberSet", CommandHistorySoundNumberSet, kSkipped},
    {"HistoryExitToNext", CommandHistoryExitToNext, kSkipped},
    // System service commands.
    {"MouseXPointGet", CommandMouseXPointGet, kRuns},
    {"MouseYPointGet", CommandMouseYPointGet, kRuns},
    {"MousePointSet", CommandMousePointSet, kRuns},
    {"Year", CommandYear, kRuns},
    {"Month", CommandMonth, kRuns},
    {"Day", CommandDay, kRuns},
    {"Hour", CommandHour, kRuns},
    {"Minute", CommandMinute, kRuns},
    {"Second", CommandSecond, kRuns},
    {"Millisecond", CommandMillisecond, kRuns},
    {"Week", CommandWeek, kRuns},
    {"PlayTime", CommandPlayTime, kRuns},
    {"PlayTimeReset", CommandPlayTimeReset, kRuns},
    {"NumberToString", CommandNumberToString, kRuns},
    {"CursorShow", CommandCursorShow, kRuns},
    {"CursorHide", CommandCursorHide, kRuns},
    {"CursorLoad", CommandCursorLoad, kRuns},
    {"CursorAutoHide", CommandCursorAutoHide, kRuns},
    {"Index", CommandIndex, kRuns},
    {"WindowIconChange", CommandWindowIconChange, kRuns},
    {"DebugModeCheck", CommandDebugModeCheck, kRuns},
    {"Confirmation", CommandConfirmation, kSkipped},
    {"NowScriptStateGet", CommandNowScriptStateGet, kSkipped},
    {"SystemDataWrite", CommandSystemDataWrite, kSkipped},
    {"AlreadyDataWrite", CommandAlreadyDataWrite, kSkipped},
    {"FileExtract", CommandFileExtract, kSkipped},
    {"FileExtractDialog", CommandFileExtractDialog, kSkipped},
    {"FileExistCheck", CommandFileExistCheck, kSkipped},
    {"", nullptr, kSkipped},
}};

// The one array of replacements, indexed by the same row numbers as kCommandTable, which is
// constant and cannot be changed itself. A null entry means that the table's handler applies. The
// array has kCommandCount + 1 entries like the table, so that the row given for an unknown name
// can be read and written here without leaving the array.
std::array<CommandHandler, kCommandCount + 1>& HandlerOverrides() {
  // The empty braces set every entry to null, so no command is replaced until a
  // CommandHandlerOverride exists. Being static, the array keeps its entries between calls, and
  // all callers share it.
  static std::array<CommandHandler, kCommandCount + 1> overrides{};
  return overrides;
}

}  // namespace

// The row must lie from 0 to kCommandCount, both included, because neither array access checks it.
// Any result of CommandTableFind meets this. The replacement is looked up on each call, so a
// caller that stores the returned pointer will not notice an override that begins or ends later.
CommandHandler CommandHandlerGet(int32_t row) {
  const CommandHandler stand_in = HandlerOverrides()[row];
  // For row kCommandCount without a replacement this is null, so a caller that has not ruled out
  // an unknown name must test the result before calling it.
  return stand_in != nullptr ? stand_in : kCommandTable[row].handler;
}

// Replaces the handler of one row for the lifetime of this object. The old entry is saved before
// the body overwrites it, and row_ must be declared before previous_ in the class, since members
// are initialised in declaration order and previous_ is read through row_. Only the named row
// changes: overriding "Case" leaves "MouseCase" on CommandCase, although the table gives both the
// same handler.
CommandHandlerOverride::CommandHandlerOverride(std::string_view name, CommandHandler handler)
    : row_(CommandTableFind(name)), previous_(HandlerOverrides()[row_]) {
  // A null handler does not disable the command: CommandHandlerGet takes null as no replacement
  // and falls back to the table. It does hide the replacement of an outer override until this
  // object ends.
  HandlerOverrides()[row_] = handler;
}

// Puts back what was there before, which may itself be a replacement. Overrides of one name must
// therefore end in reverse order. With A made first and B second, ending B restores A's handler
// and ending A restores null. If A ended first, the entry would become null while B still exists,
// and B's end would then bring back A's handler for good.
CommandHandlerOverride::~CommandHandlerOverride() {
  HandlerOverrides()[row_] = previous_;
}

// The span covers the end row too, so it holds kCommandCount + 1 entries and a loop over real
// commands must stop before the last. Its handlers are those of the table, whatever overrides are
// active; use CommandHandlerGet to obtain the one to call. The table is static, so the span stays
// valid for the whole run.
std::span<const CommandEntry> CommandTable() {
  return kCommandTable;
}

namespace {

// Every word the compiler reads is looked up here: open addressing at most a quarter full, so
// a word that names no command is mostly turned away at its first slot.
struct CommandSlot {
  // The full hash, not just the part that picks the slot. Hashes 5 and 2053 both start at slot 5,
  // since 2053 % 2048 is 5, but differ here, so the look-up passes on without comparing any
  // characters.
  uint32_t hash = 0;
  // Doubles as the empty mark. No real command has row kCommandCount, so a slot that still holds
  // it is free, and reading the row of a free slot directly gives the answer for an unknown name.
  int32_t row = kCommandCount;
  // A view of the name in kCommandTable, not a copy; the table outlives the index, so it stays
  // valid.
  std::string_view name;
};
constexpr size_t kCommandSlotCount = 2048;
// CommandSlotFind has no other limit on its search than meeting the name or an empty slot, so the
// index must never be full. This check also keeps the searches short: 2048 slots allow up to 512
// commands. With more than that the build stops here, and kCommandSlotCount has to grow, for
// example to 4096.
static_assert(kCommandSlotCount >= 4 * kCommandCount);

// Gives the slot that holds the name or, if it is absent, the first empty slot on its search path.
// One function serves both uses: building the index writes into the empty slot, and a look-up
// reads it as a miss. The hash must be ScriptNameHash of the same name in both cases, or the
// look-up would start from a different slot than the insertion did.
constexpr size_t CommandSlotFind(const std::array<CommandSlot, kCommandSlotCount>& slots,
                                 std::string_view name, uint32_t hash) {
  // Starts at the slot the hash picks and steps forward by one, wrapping at the end: a name whose
  // hash leads to slot 2047 goes on to slot 0 when 2047 is held by another name.
  for (size_t at = hash % kCommandSlotCount;; at = (at + 1) % kCommandSlotCount) {
    const CommandSlot& slot = slots[at];
    // An empty slot proves that the name is absent, because insertion would have used it. This
    // holds only while slots are never emptied again: clearing one in the middle of a path would
    // hide the names stored beyond it.
    if (slot.row == kCommandCount) return at;
    // The cheap tests come first, and the size test is also a precondition: ScriptNamesEqual
    // receives a single length for both names, so with unequal sizes it could read past the
    // shorter one or accept a mere prefix. Names it treats as equal must also have equal hashes,
    // otherwise they would fail here before being compared.
    if (slot.hash == hash && slot.name.size() == name.size() &&
        ScriptNamesEqual(slot.name.data(), name.data(), name.size())) {
      return at;
    }
  }
}

// Worked out at compile time: no guard on each look-up.
constexpr std::array<CommandSlot, kCommandSlotCount> kCommandSlots = [] {
  // All slots begin empty through the default row of CommandSlot. Since the result initialises a
  // constexpr variable, everything called in here, including ScriptNameHash and ScriptNamesEqual,
  // has to be usable in a constant expression, or the build fails. The loop stops before row
  // kCommandCount, so the end row never enters the index.
  std::array<CommandSlot, kCommandSlotCount> slots{};
  // The first row of a name keeps its slot.
  for (int32_t row = 0; row < kCommandCount; ++row) {
    const std::string_view name = kCommandTable[size_t(row)].name;
    const uint32_t hash = ScriptNameHash(name);
    // Rows go in by table order, and a collision moves the later one along. If two names both lead
    // to slot 700, the earlier row takes 700 and the later one 701, or the next free slot after
    // it. A look-up walks the same path and so finds either.
    CommandSlot& slot = slots[CommandSlotFind(slots, name, hash)];
    // For a name already entered, CommandSlotFind returns its filled slot and nothing is written.
    // If a name stood in rows 10 and 40, the index would keep 10, and row 40 could not be reached
    // by name.
    if (slot.row == kCommandCount) slot = {hash, row, name};
  }
  return slots;
}();

}  // namespace

// Gives the row of the name, or kCommandCount if there is no such command. Both cases are the same
// read: a hit lands on a filled slot, a miss on an empty one whose default row is kCommandCount.
// The row is a position in kCommandTable, so inserting or moving entries there changes the
// numbers, and the index follows at the next build.
int32_t CommandTableFind(std::string_view name) {
  return kCommandSlots[CommandSlotFind(kCommandSlots, name, ScriptNameHash(name))].row;
}

// Compares against the row that stands for a miss. Overrides play no part: they change what a
// known name calls, but never add a name or take one away.
bool CommandNameCheck(std::string_view name) {
  return CommandTableFind(name) != kCommandCount;
}

}  // namespace tarn

/*
 * Runs the script commands on save slots: checking, copying, deleting, retitling, saving, loading,
 * and drawing a slot's summary into a graphic layer. The display setters only store values in the
 * settings shared through SaveDataDisplayGet; CommandGraphicCreateSaveData reads them when it
 * draws, so a setter affects later draws and not a summary already on a layer. Saving writes
 * either the running context or the snapshot taken earlier. Loading only checks the slot here and
 * leaves a request in the system environment, then ends the current wait.
 */
#include "commands/save_data_commands.h"

#include <cerrno>

#include "graphics/display_device.h"
#include "graphics/graphic_layer.h"
#include "graphics/graphic_layer_manager.h"
#include "graphics/render_lock.h"
#include "graphics/sprite.h"
#include "graphics/sprite_array.h"
#include "graphics/surface_decode.h"
#include "graphics/surface_scale.h"
#include "graphics/text_layout.h"
#include "interaction/mode_icon.h"
#include "platform/cp932.h"
#include "platform/file_io.h"
#include "platform/message_box.h"
#include "platform/sync.h"
#include "savedata/save_data.h"
#include "savedata/save_data_display.h"
#include "savedata/save_date_format.h"
#include "savedata/save_folder.h"
#include "script/script_context.h"
#include "shell/game_window.h"
#include "shell/local_time.h"
#include "shell/system_environment.h"
#include "shell/window_messages.h"

namespace tarn {

namespace {

constexpr uint32_t kCapturePollMs = 10;
// With a poll each 10 ms this allows 100 polls before the load goes on without the capture.
constexpr uint32_t kCaptureWaitMaxMs = 1000;
constexpr uintptr_t kMenuRightAlign = 8;  // TPM_RIGHTALIGN
constexpr uint32_t kLoadWaitEnd = 2;
constexpr int32_t kCommentBuffer = 256;
// Takes five numbers, the first padded to four digits and the others to two, so 7 is written as
// 07.
constexpr std::string_view kDefaultDateFormat = "%4.4d/%2.2d/%2.2d %2.2d:%2.2d";
// "…", put where a clipped title stops.
constexpr std::string_view kEllipsis = "\x81\x63";

// A command called without arguments works on slot 0.
int32_t SlotArgument(ScriptArguments arguments) {
  return arguments.empty() ? 0 : arguments[0].IntegerGet();
}

std::unique_ptr<ScriptValue> Integer(bool value) {
  return ScriptValueInteger(value ? 1 : 0);
}

// The time itself is thrown away; that it could be read is the test.
bool SlotExists(int32_t slot) {
  uint64_t time = 0;
  return SaveDataTimeGet(slot, &time);
}

// A save that could not be written: the box, and another try on Retry.
template <typename Write>
void SaveWithRetry(const std::string& name, Write write) {
  while (!write()) {
    // Read first, because the calls that build the message may change errno. A failure that left
    // no error code is reported as ENOENT, so the box has a text to show.
    const int error = errno != 0 ? errno : ENOENT;
    // The loop ends when a write succeeds or on an answer other than Retry. Each retry runs the
    // whole write again, so the callable must be fit to run more than once.
    if (MessageBoxShow(kFileAccessErrorCaption,
                       FileAccessErrorText(name, error, FileErrorText(error)),
                       MessageBoxButtons::RetryCancel) != IDRETRY) {
      return;
    }
  }
}

std::unique_ptr<ScriptValue> MenuPop(ScriptArguments arguments, uint32_t message) {
  GameWindow& window = GameWindowGet();
  // Without a position the menu hangs from the top right corner of the window, aligned by its
  // right edge. Given x and y, the flag is dropped and the point is passed as it is.
  uintptr_t flags = kMenuRightAlign;
  uint32_t x = uint32_t(window.width) & 0xFFFF;
  uint32_t y = 0;
  if (arguments.size() >= 2) {
    flags = 0;
    // Cut to 16 bits so that a negative x cannot spill into y's half of the packed value: -1
    // becomes 65535.
    x = uint32_t(arguments[0].IntegerGet()) & 0xFFFF;
    y = uint32_t(arguments[1].IntegerGet()) & 0xFFFF;
  }
  // The menu runs on the UI thread; the send returns once it has closed.
  if (window.handle != kNoWindow) MessageSend(window.handle, message, flags, intptr_t(y << 16 | x));
  return nullptr;
}

// Each given value replaces one of the font's.
void FontValuesSet(SaveDisplayFont& font, ScriptArguments arguments) {
  // This order is the order of the script's arguments: slot, effect, colour. A shorter list leaves
  // the remaining values alone.
  int32_t* values[] = {&font.slot, &font.effect, &font.colour};
  for (size_t i = 0; i < arguments.size() && i < 3; ++i) *values[i] = arguments[i].IntegerGet();
}

// A -1 stands for the main font's value, field by field: slot -1, effect 2, colour -1 over a main
// font of 0, 1, 5 gives 0, 2, 5.
SaveDisplayFont FontOrMain(const SaveDisplayFont& font, const SaveDisplayFont& main) {
  return {font.slot == -1 ? main.slot : font.slot, font.effect == -1 ? main.effect : font.effect,
          font.colour == -1 ? main.colour : font.colour};
}

// With the Direct3D renderer the screen is read back by the frame clock before the load.
void ScreenCaptureWait(ScriptContext& context) {
  GameWindow& window = GameWindowGet();
  GraphicLayerManager* manager = context.layer_manager;
  // Without Direct3D or a layer manager there is nothing to ask for, and while drawing is held no
  // frame would answer the request.
  if (!Direct3DRendering() || manager == nullptr || window.drawing_held) return;
  {
    RecursiveLockGuard guard(RenderLockGet());
    manager->captureRequest = 1;
  }
  for (uint32_t waited = 0; waited < kCaptureWaitMaxMs; waited += kCapturePollMs) {
    {
      // The lock is held just for the look at the flag and is free during the sleep, so that the
      // other side can take it, do the capture and clear the request.
      RecursiveLockGuard guard(RenderLockGet());
      if (manager->captureRequest == 0) return;
    }
    if (window.drawing_held) return;
    Sleep(kCapturePollMs);
  }
}

// The slot display's steps.

std::string SaveDateText(int32_t slot) {
  SaveDataDisplaySettings& display = SaveDataDisplayGet();
  // Only an unset format is replaced, and the default then stays in the settings. An empty format
  // given by the script counts as set.
  if (!display.date_format) display.date_format = std::string(kDefaultDateFormat);
  uint64_t file_time = 0;
  LocalTime time;
  // An empty result makes the date line vanish, since TextLineAdd draws nothing for empty text.
  if (!SaveDataTimeGet(slot, &file_time) || !LocalFileTimeToLocalTime(file_time, time)) return "";
  std::vector<int32_t> values;
  for (int32_t code : display.date_codes) {
    // The codes form a list that ends at its first 0, or at the end of the array when it is full.
    if (code == 0) break;
    switch (code) {
      case 1:
        values.push_back(time.year);
        break;
      case 2:
        values.push_back(time.year % 100);
        break;
      case 3:
        values.push_back(time.month);
        break;
      case 4:
        values.push_back(time.day);
        break;
      case 11:
        // Midnight and noon both give 0 here; hour 15 gives 3.
        values.push_back(time.hour % 12);
        break;
      case 12:
        values.push_back(time.hour);
        break;
      case 13:
        values.push_back(time.minute);
        break;
      case 14:
        values.push_back(time.second);
        break;
      default:
        // An unknown code still takes up a place, so the values after it stay with their own
        // fields in the format.
        values.push_back(0);
        break;
    }
  }
  return SaveDateFormat(*display.date_format, values);
}

// The thumbnail at the setting's size; empty when it does not decode.
std::unique_ptr<Surface> ThumbnailSurface(const std::vector<uint8_t>& image) {
  const SaveDataDisplaySettings& display = SaveDataDisplayGet();
  // The result is never null: each failure returns a surface without a picture, and
  // ThumbnailSpriteAdd relies on that when it reads the size.
  auto surface = std::make_unique<Surface>();
  if (image.empty() || !SurfaceDecode(*surface, image)) return surface;
  const int32_t width = display.thumbnail_width, height = display.thumbnail_height;
  // A picture that already has the wanted size is used as decoded, without a stretch.
  if (surface->width == width && surface->height == height) return surface;
  auto stretched = std::make_unique<Surface>();
  if (!SurfaceCreate(*stretched, width, height, 32)) return std::make_unique<Surface>();
  stretched->type = kSurfaceOpaque;
  SurfaceStretchBlit(*stretched, 0, 0, width, height, *surface, 0, 0, surface->width,
                     surface->height);
  return stretched;
}

void ThumbnailSpriteAdd(GraphicLayer& layer, const std::vector<uint8_t>& image) {
  const SaveDataDisplaySettings& display = SaveDataDisplayGet();
  auto sprite = std::make_unique<Sprite>();
  sprite->ownedSurface = ThumbnailSurface(image);
  // The sprite owns the surface and is bound to it by this plain pointer, so both live equally
  // long.
  Surface* surface = sprite->ownedSurface.get();
  // One frame that covers the whole surface and never ends. Its size comes from the surface and
  // not from the settings, so a thumbnail that failed to decode does not claim pixels it lacks.
  const SpriteFrame frame{0, 0, surface->width, surface->height, kSpriteFrameForever, 0, 0, 0};
  SpriteFramesBind(*sprite, surface, display.thumbnail_x, display.thumbnail_y, 0, 0, &frame, 1);
  sprite->kind = kSpriteOwnedPicture;
  // Kept because the sprite is handed to SpriteAdd, after which the owning pointer may be empty.
  // If the layer does not accept the sprite, this pointer is not used.
  Sprite* added = sprite.get();
  if (!SpriteAdd(layer, sprite)) return;
  GraphicLayerInvalidate(layer);
  added->visible = 1;
}

void TextLineAdd(GraphicLayer& layer, const std::string& text, const SaveDisplayFont& font,
                 int32_t x, int32_t y) {
  if (text.empty()) return;
  Sprite* sprite = TextStringSpriteCreate(layer, text.c_str(), font.slot, uint32_t(font.colour), x,
                                          y, font.effect, layer.shadowColour, layer.outlineColour);
  // The sprite is shown only here, and a failed creation just leaves this line out.
  if (sprite != nullptr) sprite->visible = 1;
}

// The title laid out into the clip rectangle; where the page fills, "…" ends it.
void ClippedLineAdd(GraphicLayer& layer, const std::string& text, const SaveDisplayFont& font) {
  const SaveDataDisplaySettings& display = SaveDataDisplayGet();
  // The clip is applied by lending the layer's own text area and cursor to this one line. They are
  // saved here and put back at the end, so that later text on the layer goes on where it would
  // have.
  const SurfaceRect area = layer.textArea;
  const int32_t cursor_x = layer.cursorX, cursor_y = layer.cursorY;
  const int32_t previous_x = layer.prevCursorX, previous_y = layer.prevCursorY;
  const SurfaceRect& clip = display.comment2_clip;
  layer.textArea = clip;
  layer.cursorX = layer.prevCursorX = clip.left;
  layer.cursorY = layer.prevCursorY = clip.top;
  layer.pageFull = 0;
  const std::string& head = SystemEnvironmentGet().line_head_characters;
  for (size_t at = 0; at < text.size();) {
    // Steps by whole characters, as a CP932 character can take two bytes and half of one must not
    // be drawn.
    const size_t length = Cp932CharLength(text, at);
    const std::string character = text.substr(at, length);
    // Tested before a character is put, so the ellipsis appears only when text is left over. A
    // title whose last character fills the page ends the loop without one.
    if (layer.pageFull) {
      // Steps back to the previous cursor position to make room for the ellipsis, and clears the
      // full mark before putting it. The rest of the title is dropped.
      layer.cursorX = layer.prevCursorX;
      layer.cursorY = layer.prevCursorY;
      layer.pageFull = 0;
      TextCharPut(layer, std::string(kEllipsis).c_str(), font.slot, uint32_t(font.colour),
                  font.effect, layer.shadowColour, layer.outlineColour);
      break;
    }
    // Has to come before the put, as it decides on the line break from the character about to be
    // placed; it gets the remaining text, not just that character.
    TextLineHeadHang(layer, text.c_str() + at, head);
    TextCharPut(layer, character.c_str(), font.slot, uint32_t(font.colour), font.effect,
                layer.shadowColour, layer.outlineColour);
    at += length;
  }
  // The characters became sprites of the layer, so the whole list is shown; empty places in it are
  // passed over.
  for (int32_t i = 0; i < layer.spriteCount; ++i) {
    if (layer.sprites[i] != nullptr) layer.sprites[i]->visible = 1;
  }
  layer.textArea = area;
  layer.cursorX = cursor_x;
  layer.cursorY = cursor_y;
  layer.prevCursorX = previous_x;
  layer.prevCursorY = previous_y;
}

// The first comment line: comment 2 from the configured byte offset.
std::string FirstLineText(const std::string& comment2) {
  const int32_t start = SystemEnvironmentGet().comment_start_length;
  // The offset counts bytes, from 0 to 255. With a text of 10 bytes, offset 4 leaves the last six,
  // and an offset of 10 or more leaves an empty line.
  if (start < 0 || start >= kCommentBuffer || size_t(start) >= comment2.size()) return "";
  return comment2.substr(size_t(start));
}

bool SaveDisplayDraw(ScriptContext& context, int32_t number, int32_t slot, int32_t x, int32_t y) {
  GraphicLayerManager* manager = context.layer_manager;
  if (manager == nullptr) return false;
  // The slot is read before the render lock is taken, so that rendering does not have to wait for
  // file access.
  const std::string date = SaveDateText(slot);
  SaveDataHeaderTexts texts;
  const bool found = SaveDataCommentsGet(slot, texts);
  RecursiveLockGuard guard(RenderLockGet());
  // A deleted slot's old display goes too.
  if (GraphicLayerFind(*manager, number) != nullptr) GraphicLayerDelete(*manager, number);
  if (!found) return false;
  GraphicLayer* layer = GraphicLayerCreate(*manager, number);
  if (layer == nullptr) return false;
  const SaveDataDisplaySettings& display = SaveDataDisplayGet();
  // Each part is drawn only when its bit is set in the settings; the setters switch these bits.
  if (display.parts & kSaveDisplayThumbnail) ThumbnailSpriteAdd(*layer, texts.thumbnail);
  if (display.parts & kSaveDisplayDate) {
    TextLineAdd(*layer, date, display.font, display.date_x, display.date_y);
  }
  if (display.parts & kSaveDisplayComment1) {
    // The two names cross over: the first display line shows the header's comment2, and the second
    // shows its comment1.
    TextLineAdd(*layer, FirstLineText(texts.comment2),
                FontOrMain(display.comment1_font, display.font), display.comment1_x,
                display.comment1_y);
  }
  if ((display.parts & kSaveDisplayComment2) && !texts.comment1.empty()) {
    const SaveDisplayFont font = FontOrMain(display.comment2_font, display.font);
    // An empty clip rectangle means the title is one plain line at its own position, with no limit
    // and no ellipsis.
    if (DirtyRectEmpty(display.comment2_clip)) {
      TextLineAdd(*layer, texts.comment1, font, display.comment2_x, display.comment2_y);
    } else {
      ClippedLineAdd(*layer, texts.comment1, font);
    }
  }
  // The parts were placed relative to the layer, so moving it carries the whole summary to x, y.
  // It is shown last, when all parts are in it.
  GraphicLayerMove(*layer, x, y);
  GraphicLayerVisibleSet(*layer, 1);
  return true;
}

}  // namespace

std::unique_ptr<ScriptValue> CommandSaveDataCheck(ScriptContext&, ScriptArguments arguments) {
  return Integer(SlotExists(SlotArgument(arguments)));
}

std::unique_ptr<ScriptValue> CommandSaveDataDelete(ScriptContext&, ScriptArguments arguments) {
  const int32_t slot = SlotArgument(arguments);
  // A slot without a save is left alone, so deleting it is not treated as an error.
  if (SlotExists(slot)) SaveDataFileDelete(slot);
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandGraphicCreateSaveData(ScriptContext& context,
                                                          ScriptArguments arguments) {
  // The arguments are layer, slot, x and y. Another count returns no value at all, which differs
  // from the 0 of a slot that could not be drawn.
  if (arguments.size() != 4) return nullptr;
  SystemEnvironment& environment = SystemEnvironmentGet();
  const int32_t effect = environment.default_font_effect;
  // Text drawn for the summary should see the display font's effect as the default, so it is
  // swapped in for the draw. It is restored before the result is looked at, and so after a failed
  // draw as well.
  environment.default_font_effect = SaveDataDisplayGet().font.effect;
  const bool drawn = SaveDisplayDraw(context, arguments[0].IntegerGet(), arguments[1].IntegerGet(),
                                     arguments[2].IntegerGet(), arguments[3].IntegerGet());
  environment.default_font_effect = effect;
  return Integer(drawn);
}

std::unique_ptr<ScriptValue> CommandSaveDataCopy(ScriptContext&, ScriptArguments arguments) {
  if (arguments.size() < 2) return nullptr;
  const int32_t from = arguments[0].IntegerGet();
  // With no save in the source slot the target keeps what it has.
  if (SlotExists(from)) SaveDataFileCopy(from, arguments[1].IntegerGet());
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandSaveDataThumbnailChange(ScriptContext&,
                                                            ScriptArguments arguments) {
  // The second argument has to hold text, here the name of the new thumbnail; a number changes
  // nothing.
  if (arguments.size() < 2 || !arguments[1].HasText()) return nullptr;
  SaveDataThumbnailAppend(SaveDataFileNameMake(arguments[0].IntegerGet()), arguments[1].TextGet());
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandSaveDataCommentChange(ScriptContext&,
                                                          ScriptArguments arguments) {
  // A missing or non-text comment leaves the old one in place; an empty text is still passed on as
  // the new comment.
  if (arguments.size() < 2 || !arguments[1].HasText()) return nullptr;
  SaveDataCommentSet(arguments[0].IntegerGet(), arguments[1].TextGet());
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandSavePopMenu(ScriptContext&, ScriptArguments arguments) {
  // The three menu commands differ only in the message; position and alignment are settled in
  // MenuPop.
  return MenuPop(arguments, MsgSaveMenuPop);
}

std::unique_ptr<ScriptValue> CommandLoadPopMenu(ScriptContext&, ScriptArguments arguments) {
  return MenuPop(arguments, MsgLoadMenuPop);
}

std::unique_ptr<ScriptValue> CommandFontPopMenu(ScriptContext&, ScriptArguments arguments) {
  return MenuPop(arguments, MsgFontMenuPop);
}

std::unique_ptr<ScriptValue> CommandSaveDataSave(ScriptContext& context,
                                                 ScriptArguments arguments) {
  const int32_t slot = SlotArgument(arguments);
  const char* given = arguments.size() >= 2 ? arguments[1].TextGet() : nullptr;
  // A missing or null title is saved as an empty one.
  const std::string comment = given != nullptr ? given : "";
  const bool in_choice = context.choice_running == ChoiceRunning::Select ||
                         context.choice_running == ChoiceRunning::MouseSelect;
  const bool in_system_script =
      context.current_frame != nullptr && context.current_frame->system_script != 0;
  const std::string name = SaveDataFileNameMake(slot);
  // Only outside a choice and outside a system script is the running context the state to save,
  // and then it is written directly.
  if (!in_choice && !in_system_script) {
    SaveWithRetry(name, [&] { return SaveDataSlotWriteTitled(slot, context, comment.c_str()); });
    return nullptr;
  }
  // The state from before the menu script: its snapshot, then the new title on it.
  SaveWithRetry(SaveFolderFileName(kSnapshotFileName), [&] {
    // Cleared on each try, so that an error left by an earlier call is not shown as the reason for
    // this failure.
    errno = 0;
    if (!SaveDataImport(kSnapshotFileName, slot)) return false;
    // Has to follow the import, which fills the slot with the snapshot and its own comment. Only
    // the import decides whether the box comes up.
    SaveDataCommentSet(slot, comment);
    return true;
  });
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandSaveDataLoad(ScriptContext& context,
                                                 ScriptArguments arguments) {
  const int32_t slot = SlotArgument(arguments);
  // Reached before the icons or the screen are touched, so a negative slot has no effect at all.
  if (slot < 0) return nullptr;
  ModeIconsUpdate(context, 0, 0, 0);
  // Runs before the slot is parsed, as the screen has to be read back while it still shows the
  // scene being left.
  ScreenCaptureWait(context);
  bool missing = false;
  // The parsed data is not kept; this only finds out whether the slot can be loaded. A missing
  // save is passed over in silence, a damaged one gets a box, and in both cases no request is
  // left.
  if (SaveDataSlotParse(slot, &missing) == nullptr) {
    if (!missing) SaveDataDamagedShow(SaveDataFileNameMake(slot));
    return nullptr;
  }
  SystemEnvironment& environment = SystemEnvironmentGet();
  // The slot is stored before the request is raised, and the wait is ended last, so whoever acts
  // on the request finds its slot number ready.
  environment.load_slot = slot;
  environment.load_request = 1;
  GameWindow& window = GameWindowGet();
  window.waiters.Forward(window.handle, kLoadWaitEnd, 0, 0);
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandSaveDataDisplaySetToFont(ScriptContext&,
                                                             ScriptArguments arguments) {
  // The main font, which also supplies each value that a comment font leaves at -1.
  FontValuesSet(SaveDataDisplayGet().font, arguments);
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandSaveDataDisplaySetToComment1Font(ScriptContext&,
                                                                     ScriptArguments arguments) {
  // A -1 here makes the first comment line follow the main font, even if that is changed later,
  // because the two are combined at draw time.
  FontValuesSet(SaveDataDisplayGet().comment1_font, arguments);
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandSaveDataDisplaySetToComment2Font(ScriptContext&,
                                                                     ScriptArguments arguments) {
  FontValuesSet(SaveDataDisplayGet().comment2_font, arguments);
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandSaveDataDisplaySetToGraphic(ScriptContext&,
                                                                ScriptArguments arguments) {
  SaveDataDisplaySettings& display = SaveDataDisplayGet();
  // Switched off first, so a call without a full position is the way to hide the part. The display
  // setters for the date and the comments work the same way.
  display.parts &= ~kSaveDisplayThumbnail;
  if (arguments.size() < 2) return nullptr;
  display.parts |= kSaveDisplayThumbnail;
  display.thumbnail_x = arguments[0].IntegerGet();
  display.thumbnail_y = arguments[1].IntegerGet();
  if (arguments.size() >= 4) {
    // Sizes the thumbnail writer could not make are not taken.
    const int32_t width = arguments[2].IntegerGet(), height = arguments[3].IntegerGet();
    // A size that fails the test leaves the earlier width and height, while the new position is
    // kept. Both sides must fit before either is stored.
    if (width > 0 && height > 0 && width <= kSurfaceMaxSide && height <= kSurfaceMaxSide) {
      display.thumbnail_width = width;
      display.thumbnail_height = height;
    }
  }
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandSaveDataDisplaySetToDate(ScriptContext&,
                                                             ScriptArguments arguments) {
  SaveDataDisplaySettings& display = SaveDataDisplayGet();
  display.parts &= ~kSaveDisplayDate;
  if (arguments.size() < 2) return nullptr;
  display.parts |= kSaveDisplayDate;
  display.date_x = arguments[0].IntegerGet();
  display.date_y = arguments[1].IntegerGet();
  if (arguments.size() >= 3) {
    const char* format = arguments[2].TextGet();
    // A null text becomes an empty format. Since the format is then set, the default no longer
    // steps in.
    display.date_format = std::string(format != nullptr ? format : "");
  }
  if (arguments.size() >= 4) {
    // Cleared first so that a shorter list does not keep the tail of a longer one. Codes 3 and 4
    // alone leave 3, 4, 0 and so give month and day; codes beyond the array are dropped.
    display.date_codes.fill(0);
    for (size_t i = 3; i < arguments.size() && i - 3 < display.date_codes.size(); ++i) {
      display.date_codes[i - 3] = arguments[i].IntegerGet();
    }
  }
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandSaveDataDisplaySetToComment1(ScriptContext&,
                                                                 ScriptArguments arguments) {
  SaveDataDisplaySettings& display = SaveDataDisplayGet();
  // Without a position the line is hidden, but its old coordinates and font stay in the settings.
  display.parts &= ~kSaveDisplayComment1;
  if (arguments.size() < 2) return nullptr;
  display.parts |= kSaveDisplayComment1;
  display.comment1_x = arguments[0].IntegerGet();
  display.comment1_y = arguments[1].IntegerGet();
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandSaveDataDisplaySetToComment2(ScriptContext&,
                                                                 ScriptArguments arguments) {
  SaveDataDisplaySettings& display = SaveDataDisplayGet();
  display.parts &= ~kSaveDisplayComment2;
  if (arguments.size() < 2) return nullptr;
  display.parts |= kSaveDisplayComment2;
  display.comment2_x = arguments[0].IntegerGet();
  display.comment2_y = arguments[1].IntegerGet();
  // Reset on each call with a position, so that the two-argument form goes back to an unclipped
  // line.
  display.comment2_clip = {};
  if (arguments.size() >= 4) {
    // The first two numbers serve twice: as the line's position and as the left and top of the
    // clip. The other two are its right and bottom edges, not a width and height.
    display.comment2_clip = {arguments[0].IntegerGet(), arguments[1].IntegerGet(),
                             arguments[2].IntegerGet(), arguments[3].IntegerGet()};
  }
  return nullptr;
}

}  // namespace tarn

/*
 * Builds a save image in memory and writes it to disk. The header starts as zeros; each section is
 * appended at the end, and its offset and size are then patched into the header. SaveDataWrite
 * wraps the build in the writer lock, hides the mode icons meanwhile and reports failures through
 * errno. The slot and named forms only choose path and comment.
 */
#include <cerrno>

#include "graphics/display_device.h"
#include "graphics/graphic_layer_manager.h"
#include "graphics/graphic_layers_compose.h"
#include "graphics/render_lock.h"
#include "graphics/surface_bmp.h"
#include "graphics/surface_scale.h"
#include "interaction/mode_icon.h"
#include "platform/file_io.h"
#include "savedata/save_data.h"
#include "savedata/save_data_display.h"
#include "savedata/save_folder.h"
#include "savedata/save_text.h"
#include "savedata/save_writer_lock.h"
#include "script/script_context.h"
#include "shell/game_window.h"
#include "shell/system_environment.h"

namespace tarn {

namespace {

// Comment 1 and the window title were read into 256-byte buffers.
constexpr size_t kSaveTextMax = 255;

// The offset is taken before the text moves the position. The size includes the closing NUL, so
// "abc" gives 4 and an empty text gives 1, never 0.
SaveDataSection TextSection(SaveFileBuilder& out, std::string_view text) {
  const uint32_t offset = out.Offset();
  return {offset, out.Text(text)};
}

// The screen as it stands, stretched to the thumbnail size, as a BMP file image.
void ThumbnailWrite(SaveFileBuilder& out) {
  GameWindow& window = GameWindowGet();
  const SaveDataDisplaySettings& display = SaveDataDisplayGet();
  // Held to the end of the function, as the frame is both composed and read here.
  RecursiveLockGuard guard(RenderLockGet());
  Surface& frame = window.composed_frame;
  // With Direct3D rendering the layers are first composed into the frame in software, since the
  // thumbnail is read from the frame's own pixels.
  if (Direct3DRendering() && window.layer_manager != nullptr && frame.colourPixels != nullptr) {
    GraphicLayersCompose(*window.layer_manager, frame, {0, 0, frame.width, frame.height},
                         kLayerNumberHighest, kLayerNumberLowest, kComposeSoftware);
  }
  Surface thumbnail;
  // Returning without output leaves the section at size 0, which the parse accepts as a save
  // without a thumbnail.
  if (!SurfaceCreate(thumbnail, display.thumbnail_width, display.thumbnail_height, 32)) return;
  if (frame.colourPixels != nullptr) {
    SurfaceStretchBlit(thumbnail, 0, 0, thumbnail.width, thumbnail.height, frame, 0, 0, frame.width,
                       frame.height);
  }
  std::vector<uint8_t> image;
  if (SurfaceBmpImageGet(thumbnail, image)) out.Bytes(image);
}

// Each entry is a record count, the records, a text length and the text, the order in which
// HistoryParse reads them back.
void HistoryWrite(SaveFileBuilder& out, ScriptContext& context) {
  for (const HistoryEntryStored& entry : HistoryRingEntriesGet(context)) {
    out.U32(uint32_t(entry.char_records.size() / kHistoryCharRecordSize));
    // Dividing and multiplying again drops an incomplete last record, so that the bytes written
    // match the count before them.
    out.Bytes({entry.char_records.data(),
               entry.char_records.size() / kHistoryCharRecordSize * kHistoryCharRecordSize});
    if (entry.voice_text) {
      // Cut here as well as in Text, so the stored length agrees with the bytes written: "ab" is
      // stored with length 3.
      const std::string text = entry.voice_text->substr(0, entry.voice_text->find('\0'));
      out.U32(uint32_t(text.size() + 1));
      out.Text(text);
    } else {
      out.U32(0);
    }
  }
}

// The header lies at the start of the image, so a field offset is also the position to patch.
void SectionPut(SaveFileBuilder& out, size_t field, SaveDataSection section) {
  out.PutU32(field, section.offset);
  out.PutU32(field + 4, section.size);
}

// Each section's size is the distance the writer moved.
template <typename Write>
SaveDataSection SectionWrite(SaveFileBuilder& out, Write write) {
  // A `write` that appends nothing gives size 0 with a nonzero offset, so readers must go by the
  // size to tell whether such a section has content.
  const uint64_t start = out.Position();
  write();
  return {uint32_t(start), uint32_t(out.Position() - start)};
}

}  // namespace

// Shared by saves, appends, copies, deletions and the slot 0 rewrite of a load. It is a plain
// mutex: code that holds it must not call another function that locks it.
std::mutex& SaveWriterLockGet() {
  static std::mutex lock;
  return lock;
}

std::vector<uint8_t> SaveDataBuild(std::string_view cp932_path, ScriptContext& context,
                                   const char* comment) {
  const SystemEnvironment& environment = SystemEnvironmentGet();
  SaveFileBuilder out;
  // Fields that are never patched stay 0, which is how the parse recognises a save without an
  // index text.
  out.Zeros(kSaveHeaderSize);
  out.PutBytes(0, {reinterpret_cast<const uint8_t*>(kSaveMagic.data()), kSaveMagic.size()});
  out.PutU32(save_header::kHeaderSize, kSaveHeaderSize);
  // The argument is evaluated before the call, so the section is already appended when the header
  // is patched. The same holds for every SectionPut below.
  SectionPut(out, save_header::kComment1,
             TextSection(out, comment == nullptr ? "" : SaveTextCut(comment, kSaveTextMax)));
  if (context.index_text) {
    SectionPut(out, save_header::kComment2, TextSection(out, *context.index_text));
  }
  SectionPut(out, save_header::kWindowTitle,
             TextSection(out, SaveTextCut(GameWindowGet().TitleGet(), kSaveTextMax)));
  SectionPut(out, save_header::kThumbnail, SectionWrite(out, [&] { ThumbnailWrite(out); }));
  SectionPut(out, save_header::kState,
             SectionWrite(out, [&] { InterpreterStateWrite(out, context); }));
  SectionPut(out, save_header::kHistory, SectionWrite(out, [&] {
               if (environment.history_in_save_files) HistoryWrite(out, context);
             }));
  if (environment.select_point_save) {
    const std::string slot0 = SaveDataFileNameMake(0);
    SectionPut(out, save_header::kSelectPoint, SectionWrite(out, [&] {
                 // Without this, each save to slot 0 would embed the previous slot 0 and the
                 // nesting would deepen with every save.
                 if (cp932_path == slot0) return;
                 const FileReadResult copy = FileReadAll(slot0);
                 // When slot 0 cannot be read, the section stays empty and the save goes on.
                 if (copy.ok) out.Bytes(copy.data);
               }));
  }
  // Offsets were narrowed to 32 bits along the way, so an image larger than that would hold
  // wrapped ones; the empty result becomes EFBIG in SaveDataWrite.
  if (!out.FitsOffsets()) return {};
  return std::move(out.bytes());
}

bool SaveDataWrite(std::string_view cp932_path, ScriptContext& context, const char* comment) {
  const SystemEnvironment& environment = SystemEnvironmentGet();
  // Covers the build as well as the write, because the build reads slot 0, which another writer
  // could be replacing.
  std::lock_guard<std::mutex> writer(SaveWriterLockGet());
  // The mode icons stay out of the thumbnail.
  ModeIconsUpdate(context, 0, 0, 0);
  const std::vector<uint8_t> file = SaveDataBuild(cp932_path, context, comment);
  const int error = file.empty() ? EFBIG : FileWriteAtomic(cp932_path, file);
  // The icons come back whether or not the write succeeded.
  ModeIconsUpdate(context, environment.auto_mode, environment.read_skip_mode,
                  environment.skip_mode);
  // Set last, so that the icon update cannot overwrite the error of the write. Success sets it to
  // 0.
  errno = error;
  return error == 0;
}

bool SaveDataSlotWrite(int32_t slot, ScriptContext& context) {
  return SaveDataWrite(SaveDataFileNameMake(slot), context, nullptr);
}

bool SaveDataSlotWriteTitled(int32_t slot, ScriptContext& context, const char* comment) {
  return SaveDataWrite(SaveDataFileNameMake(slot), context, comment);
}

bool SaveDataNamedWrite(std::string_view name, ScriptContext& context, const char* comment) {
  return SaveDataWrite(SaveFolderFileName(name), context, comment);
}

}  // namespace tarn

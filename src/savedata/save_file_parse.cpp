/*
 * Checks a save image and turns it into structures, without applying anything to the running game.
 * The header step reads seven offset and size pairs and refuses any that leaves the image; the
 * full parse builds on that and then checks texts, thumbnail, interpreter state, history and the
 * embedded select-point save, which goes through the same parse again. One failed check drops the
 * whole result. The reader for slot displays takes a shorter way: it needs only a valid header and
 * copies out texts and thumbnail.
 */
#include <algorithm>
#include <array>

#include "graphics/surface.h"
#include "platform/file_io.h"
#include "savedata/save_data.h"
#include "savedata/save_text.h"
#include "shell/byte_reader.h"
#include "shell/file_system.h"

namespace tarn {

namespace {

// The 14-byte BMP file header plus the 40-byte info header; the pixels must start right after
// them.
constexpr uint32_t kBmpHeadersSize = 54;
constexpr uint32_t kBmpInfoHeaderSize = 40;
// A select-point copy holds a save, which may hold one of its own; deeper nesting is refused.
constexpr int kSelectPointDepthMax = 4;

// A section is stored as two 32-bit numbers, the offset first: comment 1 has its offset at byte 16
// and its size at byte 20.
SaveDataSection SectionAt(const std::array<uint8_t, kSaveHeaderSize>& header, size_t field) {
  return {LittleEndianU32(header, field), LittleEndianU32(header, field + 4)};
}

// The thumbnail is the 24-bit BMP the writer makes; its sizes agree with the section's.
bool ThumbnailCheck(const ByteReader& file, SaveDataSection section) {
  const uint64_t at = section.offset;
  // This test comes first because the fields read below all lie within these 54 bytes; the header
  // parse has already placed the section inside the image.
  if (section.size < kBmpHeadersSize) return false;
  const auto magic = file.U16(at);
  const auto width = file.I32(at + 18);
  const auto height = file.I32(at + 22);
  if (magic != 0x4D42 || file.U32(at + 2) != section.size || file.U32(at + 10) != kBmpHeadersSize ||
      file.U32(at + 14) != kBmpInfoHeaderSize || file.U16(at + 26) != 1 ||
      file.U16(at + 28) != 24 || file.U32(at + 30) != 0) {
    return false;
  }
  // Only positive sizes pass, so a BMP with a negative height, which means top-down rows, is
  // refused. The upper limit also bounds the product below.
  if (*width <= 0 || *height <= 0 || *width > kSurfaceMaxSide || *height > kSurfaceMaxSide) {
    return false;
  }
  // BMP rows are padded to a multiple of 4 bytes: width 81 needs 243 bytes and takes 244. An 80 by
  // 60 thumbnail has rows of 240 bytes and must be 54 + 14400 = 14454 bytes long.
  const uint64_t row = (uint64_t(*width) * 3 + 3) / 4 * 4;
  return kBmpHeadersSize + row * uint64_t(*height) == section.size;
}

// Entries follow one another and end exactly at the section's end.
bool HistoryParse(const ByteReader& file, SaveDataSection section,
                  std::vector<HistoryEntryStored>& entries) {
  // Every length is compared with end - at before `at` moves by it, so `at` never passes `end` and
  // the unsigned difference cannot wrap. An empty section gives no entries and passes.
  uint64_t at = section.offset;
  const uint64_t end = uint64_t(section.offset) + section.size;
  while (at < end) {
    HistoryEntryStored entry;
    if (end - at < 4) return false;
    const uint64_t count = *file.U32(at);
    at += 4;
    if (count > (end - at) / kHistoryCharRecordSize) return false;
    const auto records = file.Bytes(at, count * kHistoryCharRecordSize);
    entry.char_records.assign(records->begin(), records->end());
    at += count * kHistoryCharRecordSize;
    if (end - at < 4) return false;
    const uint64_t length = *file.U32(at);
    at += 4;
    if (length > end - at) return false;
    // Length 0 means the entry has no voice text. HistoryWrite counts the closing NUL, so a
    // present but empty text has length 1.
    if (length > 0) {
      entry.voice_text = SaveTextAt(file, at, length);
      if (!entry.voice_text) return false;
    }
    at += length;
    entries.push_back(std::move(entry));
  }
  return true;
}

// `depth` is 0 for the file itself and grows by one for each select-point copy inside it.
std::unique_ptr<SaveFile> ParseNested(std::vector<uint8_t> image, int depth) {
  const auto header = SaveDataHeaderParse(image);
  if (!header) return nullptr;
  auto file = std::make_unique<SaveFile>();
  file->header = *header;
  const ByteReader reader(image);
  auto text = [&](SaveDataSection section, std::string& out) {
    // An empty section is accepted and leaves the text empty.
    if (section.size == 0) return true;
    auto found = SaveTextAt(reader, section.offset, section.size);
    if (found) out = std::move(*found);
    return found.has_value();
  };
  if (!text(header->comment1, file->comment1) || !text(header->window_title, file->window_title)) {
    return nullptr;
  }
  // The index text is either absent, with both numbers 0, or present with both nonzero; half a
  // pair is refused. An empty index text still has size 1 for its NUL, which keeps it apart from
  // an absent one.
  if (header->comment2.offset != 0 || header->comment2.size != 0) {
    file->index_text.emplace();
    if (header->comment2.offset == 0 || header->comment2.size == 0 ||
        !text(header->comment2, *file->index_text)) {
      return nullptr;
    }
  }
  if (header->thumbnail.size > 0 && !ThumbnailCheck(reader, header->thumbnail)) return nullptr;
  // The state may not overlap the header. This also refuses a save without a state section, whose
  // offset is 0.
  if (header->state.offset < kSaveHeaderSize) return nullptr;
  auto state = InterpreterStateParse(image, header->state.offset, header->state.size);
  if (!state) return nullptr;
  file->state = std::move(*state);
  if (!HistoryParse(reader, header->history, file->history)) return nullptr;
  if (header->select_point.size > 0) {
    // Copies at depths 1 to 4 are parsed; a copy at depth 4 that holds a further one makes the
    // whole file fail.
    if (depth >= kSelectPointDepthMax) return nullptr;
    const auto copy = reader.Bytes(header->select_point.offset, header->select_point.size);
    // The parsed copy is thrown away, since only its validity matters here; a load later writes
    // the raw bytes out as slot 0.
    if (!ParseNested({copy->begin(), copy->end()}, depth + 1)) return nullptr;
  }
  // Moved last because the checks above still read from `image`. The result keeps it for the load,
  // which passes it to InterpreterStateRead and cuts the select-point copy from it.
  file->image = std::move(image);
  return file;
}

}  // namespace

std::optional<SaveDataHeader> SaveDataHeaderParse(std::span<const uint8_t> image) {
  if (image.size() <= kSaveHeaderSize) return std::nullopt;
  // A header that says it is shorter leaves the fields it lacks at 0.
  std::array<uint8_t, kSaveHeaderSize> bytes{};
  const uint32_t stored_size = LittleEndianU32(image, save_header::kHeaderSize);
  // With a stored size of 64, for example, bytes 64 to 71 stay 0 and the window title reads as an
  // empty section.
  std::copy_n(image.begin(), std::min(stored_size, kSaveHeaderSize), bytes.begin());
  SaveDataHeader header;
  header.header_size = LittleEndianU32(bytes, save_header::kHeaderSize);
  header.comment1 = SectionAt(bytes, save_header::kComment1);
  header.comment2 = SectionAt(bytes, save_header::kComment2);
  header.state = SectionAt(bytes, save_header::kState);
  header.history = SectionAt(bytes, save_header::kHistory);
  header.thumbnail = SectionAt(bytes, save_header::kThumbnail);
  header.select_point = SectionAt(bytes, save_header::kSelectPoint);
  header.window_title = SectionAt(bytes, save_header::kWindowTitle);
  const ByteReader reader(image);
  for (const SaveDataSection& section :
       {header.comment1, header.comment2, header.state, header.history, header.thumbnail,
        header.select_point, header.window_title}) {
    // Later code relies on this test when it uses section offsets on the image without checking
    // them again.
    if (!reader.Holds(section.offset, section.size)) return std::nullopt;
  }
  return header;
}

std::unique_ptr<SaveFile> SaveDataParse(std::vector<uint8_t> image) {
  return ParseNested(std::move(image), 0);
}

bool SaveDataHeaderRead(std::string_view cp932_path, SaveDataHeaderTexts& out, size_t capacity) {
  out = SaveDataHeaderTexts{};
  FileReadResult read = FileReadAll(cp932_path);
  if (!read.ok) return false;
  // Taken before the header is checked, so a damaged file still shows its time.
  FileTimeGet(cp932_path, nullptr, nullptr, &out.time);
  const auto header = SaveDataHeaderParse(read.data);
  if (!header) return true;
  // As into a zeroed buffer of `capacity` bytes: at most capacity - 1 bytes, up to a NUL.
  auto comment = [&](SaveDataSection section) {
    if (section.size == 0 || capacity == 0) return std::string();
    // Neither number is 0 here, so the subtraction cannot wrap. A section of 10 bytes gives 9,
    // leaving out its closing NUL; a section of 300 bytes with capacity 256 gives 255.
    const size_t count = std::min<size_t>(section.size, capacity) - 1;
    const std::string_view bytes(reinterpret_cast<const char*>(read.data.data()) + section.offset,
                                 count);
    return SaveTextCut(bytes, count);
  };
  out.comment1 = comment(header->comment1);
  if (header->window_title.size > 0) out.comment2 = comment(header->window_title);
  // Comes after the window title so that an index text replaces it.
  if (header->comment2.size > 0) out.comment2 = comment(header->comment2);
  if (header->thumbnail.size > 0) {
    const auto begin = read.data.begin() + header->thumbnail.offset;
    out.thumbnail.assign(begin, begin + header->thumbnail.size);
  }
  return true;
}

}  // namespace tarn

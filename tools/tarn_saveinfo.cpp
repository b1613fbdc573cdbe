// tarn-saveinfo FILE [--thumbnail OUT.bmp]: prints a save file's header, texts and sections,
// and whether the engine would load it. Texts are shown as UTF-8.

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/cp932.h"
#include "platform/file_io.h"
#include "savedata/save_data.h"

namespace {

using namespace tarn;

void SectionPrint(const char* name, SaveDataSection section) {
  std::printf("%-18s offset %10u  size %10u\n", name, section.offset, section.size);
}

// Save texts are CP932, so they are converted to UTF-8 before printing. The quotes make an empty
// text visible as "" and show leading or trailing spaces; quotes inside the text are not escaped.
std::string Quoted(const std::string& cp932) {
  std::string quoted(1, '"');
  quoted.append(Cp932ToUtf8(cp932));
  quoted.push_back('"');
  return quoted;
}

// Returns the exit code so that main can end with "return Usage()". A bad command line gives 2,
// while a file that cannot be read, parsed or written gives 1.
int Usage() {
  std::fprintf(stderr, "usage: tarn-saveinfo FILE [--thumbnail OUT.bmp]\n");
  return 2;
}

// The image must be the same bytes the state was parsed from: flag values are read out of it
// through flags_offset, while the other values come from the parsed state.
void StatePrint(const InterpreterStateStored& state, const std::vector<uint8_t>& image) {
  namespace f = state_field;
  const InterpreterStateDirectory& d = state.directory;
  std::printf("  directory size %u, text window layer %d, CD track %d mode %d\n", d.U32(f::kSize),
              d.I32(f::kTextWindowLayer), d.I32(f::kCdTrack), d.I32(f::kCdPlayMode));
  uint32_t set_flags = 0;
  // Flags are 4-byte words, and the bound skips an incomplete last one: a size of 10 reads words
  // at 0 and 4, which agrees with the total of 10 / 4 = 2 printed below.
  for (uint32_t i = 0; i + 4 <= state.flags_size; i += 4) {
    if (LittleEndianU32(image, state.flags_offset + i) != 0) ++set_flags;
  }
  std::printf("  flags at %llu: %u of %u not 0\n", (unsigned long long)state.flags_offset,
              set_flags, state.flags_size / 4);
  std::printf("  strings (index at %u): %zu with text\n", d.U32(f::kStringIndexOffset),
              state.strings.size());
  std::printf("  sounds at %u: %zu\n", d.U32(f::kSoundOffset), state.sounds.size());
  for (const SoundStateStored& sound : state.sounds) {
    std::printf("    id %d playing %u loop %u stream %u volume %d loop start %d %s\n", sound.id,
                sound.playing, sound.loop, sound.stream, sound.volume, sound.loop_start,
                Quoted(sound.name).c_str());
  }
  std::printf("  layers at %u: %zu\n", d.U32(f::kLayerOffset), state.layers.size());
  std::printf("  frames at %u: %zu\n", d.U32(f::kFrameOffset), state.frames.size());
  std::printf("  save enabled %u, load enabled %u, drawing stopped %u\n", d.U32(f::kSaveEnabled),
              d.U32(f::kLoadEnabled), d.U32(f::kDrawingStopped));
  if (state.voice_text) std::printf("  voice text %s\n", Quoted(*state.voice_text).c_str());
  // Entries without a name are skipped, so a printed line does not tell which position the cursor
  // has in the list.
  for (const auto& name : state.cursor_names) {
    if (name) std::printf("  cursor %s\n", Quoted(*name).c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  const char* path = nullptr;
  const char* thumbnail_out = nullptr;
  for (int i = 1; i < argc; ++i) {
    // The option counts only when a value follows it; as the last argument it falls through and is
    // handled like a file name. If it is repeated, the last value wins.
    if (std::strcmp(argv[i], "--thumbnail") == 0 && i + 1 < argc) {
      thumbnail_out = argv[++i];
    } else if (path == nullptr) {
      path = argv[i];
    } else {
      return Usage();
    }
  }
  if (path == nullptr) return Usage();
  FileReadResult read = FileReadHostPath(path);
  if (!read.ok) {
    std::fprintf(stderr, "%s: %s\n", path, std::strerror(read.error));
    return 1;
  }
  std::printf("%s: %zu bytes\n", path, read.data.size());
  // The header is parsed separately, ahead of the full parse, so that the section table is still
  // printed for a file that the full parse then rejects.
  const auto header = SaveDataHeaderParse(read.data);
  if (!header) {
    std::printf("no header: the file is 72 bytes or shorter, or a section lies outside it\n");
    return 1;
  }
  std::printf("magic              %s\n",
              std::memcmp(read.data.data(), kSaveMagic.data(), kSaveMagic.size()) == 0 ? "Tarn"
                                                                                       : "(other)");
  std::printf("header size        %u\n", header->header_size);
  SectionPrint("comment 1", header->comment1);
  SectionPrint("comment 2", header->comment2);
  SectionPrint("window title", header->window_title);
  SectionPrint("thumbnail", header->thumbnail);
  SectionPrint("interpreter state", header->state);
  SectionPrint("history", header->history);
  SectionPrint("select-point copy", header->select_point);
  // The copy has to be made before read.data is moved into the parser. The flag count, the
  // thumbnail dimensions and the thumbnail export all index into these raw bytes with file
  // offsets.
  const std::vector<uint8_t> image = read.data;
  const auto file = SaveDataParse(std::move(read.data));
  if (file == nullptr) {
    std::printf("damaged: the engine refuses to load this file\n");
    return 1;
  }
  std::printf("comment 1          %s\n", Quoted(file->comment1).c_str());
  // The second comment is optional: "(none)" means it is absent, whereas a present but empty one
  // prints as "".
  std::printf("comment 2          %s\n",
              file->index_text ? Quoted(*file->index_text).c_str() : "(none)");
  std::printf("window title       %s\n", Quoted(file->window_title).c_str());
  if (header->thumbnail.size > 0) {
    // In a BMP, the width is at byte 18 and the height at byte 22. The casts to int keep the sign,
    // since a top-down bitmap stores a negative height: 0xFFFFFE20 prints as -480.
    std::printf("thumbnail          %d x %d\n",
                int(LittleEndianU32(image, header->thumbnail.offset + 18)),
                int(LittleEndianU32(image, header->thumbnail.offset + 22)));
  }
  std::printf("interpreter state\n");
  StatePrint(file->state, image);
  std::printf("history            %zu entries\n", file->history.size());
  // Without a thumbnail in the save, nothing is written and the exit code stays 0. The size test
  // also guarantees that begin points at a real byte when it is dereferenced below.
  if (thumbnail_out != nullptr && header->thumbnail.size > 0) {
    const auto begin = image.begin() + header->thumbnail.offset;
    if (FileWriteAtomicHostPath(thumbnail_out, {&*begin, header->thumbnail.size}) != 0) {
      std::fprintf(stderr, "%s: cannot write\n", thumbnail_out);
      return 1;
    }
  }
  return 0;
}

/*
 * Takes save files through their whole life: writing a slot, reading the raw bytes back, damaging
 * or copying them, and loading them into a script context. The tests find each part of a file
 * through its offset word in the header, with the size in the word after it. Slots are files named
 * savedata.NNN in a temporary game folder. The environment and the game window are shared by the
 * whole process, so the fixture resets the parts it depends on, and it freezes the tick count so
 * that saved times are exact.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include "graphics/surface_decode.h"
#include "platform/file_io.h"
#include "platform/sync.h"
#include "savedata/save_data.h"
#include "savedata/save_data_display.h"
#include "savedata/save_folder.h"
#include "script/script_executor.h"
#include "shell/byte_reader.h"
#include "shell/game_window.h"
#include "shell/system_environment.h"
#include "sound/sound_lock.h"
#include "support/byte_builder.h"
#include "support/message_box_capture.h"
#include "support/script_test_kit.h"
#include "support/surface_pixels.h"
#include "support/temp_game_folder.h"

namespace tarn {
namespace {

using Bytes = std::vector<uint8_t>;
namespace h = save_header;

// The tick at which the clock stands still. It is far enough from 0 for a timer to have started
// 3000 ms earlier, since 0 in a timer means it was never started.
constexpr uint32_t kNow = 500000;
// A bitmap header of 54 bytes plus 80 x 60 pixels of 3 bytes: 54 + 14400 = 14454.
constexpr uint32_t kThumbnailSize = 14454;
// Directory, flags and string index: the least interpreter state.
constexpr uint32_t kStateLeast = 344 + 262144 + 524288;

uint32_t U32At(const Bytes& bytes, size_t at) {
  return LittleEndianU32(bytes, at);
}

class SaveFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TickCountFreeze(kNow);
    SystemEnvironment& environment = SystemEnvironmentGet();
    environment.select_point_save = 0;
    environment.history_in_save_files = 0;
    environment.save_folder.clear();
    environment.timers.fill(0);
    GameWindowGet().TitleSet("");
    // Without a composed frame the thumbnail does not depend on what an earlier test had drawn.
    // TearDown releases it again for the next one.
    SurfaceRelease(GameWindowGet().composed_frame);
  }
  void TearDown() override {
    TickCountFreeze(0);
    SurfaceRelease(GameWindowGet().composed_frame);
  }

  ScriptContext& context() { return *kit_.context; }
  Bytes Read(const std::string& name) {
    const std::string text = folder_.Read(name);
    return Bytes(text.begin(), text.end());
  }
  void Write(const std::string& name, const Bytes& bytes) { folder_.Write(name, bytes); }
  // Writes the slot and returns the file's bytes. A failed write is reported with EXPECT because
  // ASSERT cannot be used in a function that returns a value.
  Bytes Saved(int32_t slot) {
    EXPECT_TRUE(SaveDataSlotWrite(slot, context()));
    return Read(SaveDataFileNameMake(slot));
  }

  TempGameFolder folder_;
  ScriptTestKit kit_;
};

TEST_F(SaveFileTest, FreshSaveHasTheHeaderLayoutAndA24BitThumbnail) {
  GameWindowGet().TitleSet("Demo");
  const Bytes file = Saved(1);
  ASSERT_GT(file.size(), 72u);
  EXPECT_EQ(0, std::memcmp(file.data(), "Tarn  \0\0", 8));
  // The empty first comment is one NUL at 72, so the title starts at 73. "Demo" with its NUL takes
  // 5 bytes, which puts the thumbnail at 78 and the state at 78 + 14454 = 14532.
  const uint32_t title = 73, thumbnail = 78, state = thumbnail + kThumbnailSize;
  const uint32_t state_size = U32At(file, h::kState + 4);
  // The 8 bytes of magic and these 16 words make up the 72-byte header. After the first two words
  // they run in pairs of offset and size, and two zeros mean that the part is absent.
  const std::vector<uint32_t> header = {
      72, 0, 72,    1, 0, 0, state, state_size, state + state_size, 0, thumbnail, kThumbnailSize,
      0,  0, title, 5};
  for (size_t i = 0; i < header.size(); ++i) EXPECT_EQ(U32At(file, 8 + 4 * i), header[i]) << i;
  EXPECT_EQ(file.size(), state + state_size);
  EXPECT_EQ(std::string(file.begin() + title, file.begin() + title + 5), std::string("Demo\0", 5));
  // "BM", size, two zero words, pixels at 54; 40-byte info: 80 x 60, 1 plane, 24 bits, rest 0.
  Bytes bmp(file.begin() + thumbnail, file.begin() + thumbnail + 54);
  Bytes expected = {'B', 'M'};
  for (uint32_t word : {kThumbnailSize, 0u, 54u, 40u, 80u, 60u}) AppendU32(expected, word);
  AppendU16(expected, 1);
  AppendU16(expected, 24);
  expected.resize(54, 0);
  EXPECT_EQ(bmp, expected);
  // The least state has 65536 flags of 4 bytes and 65536 string entries of 8 bytes behind its
  // directory. Each empty cursor name adds only its NUL, hence the 2.
  EXPECT_EQ(state_size, kStateLeast + 2);  // and the two empty cursor names
  // With an index text, comment 2 follows comment 1.
  context().index_text = "chapter";
  const Bytes indexed = Saved(1);
  // "chapter" and its NUL take 8 bytes from 73 on, which moves the title to 81.
  EXPECT_EQ(U32At(indexed, h::kComment2), 73u);
  EXPECT_EQ(U32At(indexed, h::kComment2 + 4), 8u);
  EXPECT_EQ(U32At(indexed, h::kWindowTitle), 81u);
}

// The limit is 255 bytes, but a two-byte character is never split. After 254 letters the kanji
// would need bytes 255 and 256, so it is dropped whole; after 253 letters it just fits.
TEST_F(SaveFileTest, CommentAndTitleAreCutTo255BytesOnACharacterBoundary) {
  const std::string kanji = "\x8A\xBF";
  struct Case {
    std::string text;
    size_t kept;
  } cases[] = {{std::string(300, 'a'), 255},
               {std::string(254, 'a') + kanji, 254},
               {std::string(253, 'a') + kanji, 255}};
  for (const Case& c : cases) {
    GameWindowGet().TitleSet(c.text);
    ASSERT_TRUE(SaveDataSlotWriteTitled(2, context(), c.text.c_str()));
    const Bytes file = Read("savedata.002");
    // The stored size counts the closing NUL as well, so the longest text takes 256 bytes.
    EXPECT_EQ(U32At(file, h::kComment1 + 4), c.kept + 1) << c.kept;
    EXPECT_EQ(U32At(file, h::kWindowTitle + 4), c.kept + 1) << c.kept;
    SaveDataHeaderTexts texts;
    ASSERT_TRUE(SaveDataCommentsGet(2, texts));
    EXPECT_EQ(texts.comment1, c.text.substr(0, c.kept));
    EXPECT_EQ(texts.comment2, c.text.substr(0, c.kept));  // the title, as there is no index text
  }
}

TEST_F(SaveFileTest, CommentChangesAppendAndRepointAndMissingSlotsFailAtOnce) {
  ASSERT_TRUE(SaveDataSlotWriteTitled(4, context(), "old"));
  const size_t size = Read("savedata.004").size();
  ASSERT_TRUE(SaveDataCommentSet(4, "a"));
  ASSERT_TRUE(SaveDataCommentSet(4, "bc"));
  const Bytes file = Read("savedata.004");
  // Each new comment goes to the end of the file with its NUL, 2 bytes for "a" and 3 for "bc", and
  // the header is pointed at it. The earlier texts stay in the file as unused bytes, so "bc" is
  // found at size + 2.
  EXPECT_EQ(file.size(), size + 2 + 3);
  EXPECT_EQ(U32At(file, h::kComment1), size + 2);
  EXPECT_EQ(U32At(file, h::kComment1 + 4), 3u);
  ASSERT_NE(SaveDataParse(file), nullptr);
  SaveDataHeaderTexts texts;
  ASSERT_TRUE(SaveDataCommentsGet(4, texts));
  EXPECT_EQ(texts.comment1, "bc");

  const auto start = std::chrono::steady_clock::now();
  TickCountFreeze(0);
  EXPECT_FALSE(SaveDataCommentSet(42, "x"));
  // A slot that does not exist must fail without waiting or trying again, and without creating the
  // file.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_FALSE(std::filesystem::exists(folder_.path() / "savedata.042"));
  // Not a save file: the magic is checked before anything is appended.
  Write("savedata.005", Bytes(100, 'x'));
  EXPECT_FALSE(SaveDataCommentSet(5, "x"));
  EXPECT_FALSE(SaveDataThumbnailAppend("savedata.005", "none.bmp"));
  // Both calls have to leave a file that is not theirs exactly as it was, byte for byte.
  EXPECT_EQ(Read("savedata.005"), Bytes(100, 'x'));
}

TEST_F(SaveFileTest, SelectPointCopyIsEmbeddedAndComesBackAsSlotZero) {
  SystemEnvironment& environment = SystemEnvironmentGet();
  environment.select_point_save = 1;
  // Without slot 0 the copy's offset is set and its size is 0.
  const Bytes without = Saved(3);
  // An offset equal to the file's size is valid here because the copy it points to is empty.
  EXPECT_EQ(U32At(without, h::kSelectPoint), without.size());
  EXPECT_EQ(U32At(without, h::kSelectPoint + 4), 0u);

  const Bytes slot0 = Saved(0);
  EXPECT_EQ(U32At(slot0, h::kSelectPoint + 4), 0u);  // slot 0 never holds itself
  const Bytes with = Saved(3);
  const uint32_t at = U32At(with, h::kSelectPoint);
  ASSERT_EQ(U32At(with, h::kSelectPoint + 4), slot0.size());
  // The copy is the last part of the file and is slot 0 byte for byte, with its own header.
  // Offsets inside it count from `at`, not from the start of the outer file.
  EXPECT_EQ(Bytes(with.begin() + at, with.end()), slot0);
  ASSERT_NE(SaveDataParse(with), nullptr);

  // Loading deletes slot 0 and puts the copy back; a copy that does not parse refuses the file.
  Write("savedata.000", Bytes{1, 2, 3});
  // The junk just written to slot 0 proves that what is read back came from inside slot 3.
  ASSERT_TRUE(SaveDataSlotRead(3, context()));
  EXPECT_EQ(Read("savedata.000"), slot0);
  Bytes broken = with;
  // Clears the low byte of the copy's state size. For a fresh state this turns 786778 into 786688,
  // which is below the least size of 786776, so the copy fails to parse and takes the outer file
  // with it.
  broken[at + h::kState + 4] = 0;
  EXPECT_EQ(SaveDataParse(broken), nullptr);
  // Loading slot 0 itself, or a save without a copy, leaves no slot 0.
  ASSERT_TRUE(SaveDataSlotRead(0, context()));
  EXPECT_FALSE(std::filesystem::exists(folder_.path() / "savedata.000"));
}

TEST_F(SaveFileTest, DamagedFilesAreRefusedWithTheBoxBeforeAnyFrameGoes) {
  SystemEnvironmentGet().history_in_save_files = 1;
  // Gives string 3 a saved value, which the last row of the table damages and the refused load
  // must not bring in.
  context().strings[3] = "text";
  const Bytes good = Saved(1);
  const uint32_t thumbnail = U32At(good, h::kThumbnail);
  const uint32_t state = U32At(good, h::kState);
  // The word at state + 272 holds the string index's offset from the start of the file. Entries
  // are 8 bytes, offset and then size, so the size of string 3 is at index + 28.
  const uint32_t index = U32At(good, state + 272);
  using Mutation = std::function<void(Bytes&)>;
  // These helpers return closures that hold their arguments by value, so the table can keep them
  // after the helper has returned.
  auto put = [](size_t at, uint32_t value) { return [=](Bytes& b) { PutU32(b, at, value); }; };
  auto cut = [](size_t size) { return [=](Bytes& b) { b.resize(size); }; };
  const uint32_t end = uint32_t(good.size());
  // Declares a history part of 8 bytes holding only the count and a zero word. Any record the
  // count promises would lie beyond the part's end.
  auto history = [=](uint32_t count) {
    return [=](Bytes& b) {
      PutU32(b, h::kHistory + 4, 8);
      PutU32(b, end, count);
      PutU32(b, end + 4, 0);
    };
  };
  auto sound_loop = [=](Bytes& b) {
    // Two sound records, the first naming itself as the next.
    b.resize(end + 64, 0);
    PutU32(b, state + 28, end);
    PutU32(b, state + 32, 2);
    PutU32(b, end, 32);
    PutU32(b, end + 4, end);
    // The state is stretched over the 64 new bytes. Otherwise the records would already be refused
    // for lying outside it, and the loop would go untested. Following the first record's link
    // without a check would never end.
    PutU32(b, h::kState + 4, end + 64 - state);
  };
  // Several rows sit right at a limit: 71 bytes is one short of the header, 72 is the header with
  // nothing behind it, and 343 is one less than the state's directory. In the last row, "text"
  // needs 5 bytes with its NUL, so a size of 4 leaves it without an end.
  const struct {
    const char* name;
    Mutation mutate;
  } cases[] = {
      {"71 bytes", cut(71)},
      {"72 bytes", cut(72)},
      {"73 bytes", cut(73)},
      {"mid thumbnail", cut(thumbnail + 100)},
      {"state size 343", put(h::kState + 4, 343)},
      {"mid string index", cut(index + 1000)},
      {"offset 0xFFFFFFF0", put(h::kComment1, 0xFFFFFFF0)},
      {"state size 0", put(h::kState + 4, 0)},
      {"state inside the header", put(h::kState, 40)},
      {"self-pointing record", sound_loop},
      {"history count 0x0924924A", history(0x0924924A)},
      {"history past its end", history(1)},
      {"thumbnail sizes disagree", put(thumbnail + 18, 81)},
      {"string without its NUL", put(index + 3 * 8 + 4, 4)},
  };
  for (const auto& c : cases) {
    Bytes damaged = good;
    c.mutate(damaged);
    Write("savedata.009", damaged);
    // The parser is asked directly first. The run loop below then shows what a player would get
    // from the same bytes.
    EXPECT_EQ(SaveDataParse(damaged), nullptr) << c.name;

    // The run loop: the box, the request dropped, and the frame runs on.
    CompiledScript script;
    ASSERT_TRUE(ScriptCompileText("Flag[7] = 5", script));
    ScriptFrame* frame = ScriptFramePush(context());
    frame->script = script;
    // Flag 7 becomes 5 only if the frame runs after the refusal, and "kept" survives only if
    // nothing from the file, where string 3 is "text", was put into the context.
    context().flags[7] = 0;
    context().strings[3] = "kept";
    SystemEnvironment& environment = SystemEnvironmentGet();
    environment.load_slot = 9;
    // The load is only requested here. ScriptFrameListRun acts on it and must clear it, even when
    // the file is refused.
    environment.load_request = 1;
    MessageBoxCapture boxes;
    EXPECT_TRUE(ScriptFrameListRun(context()));
    ASSERT_EQ(boxes.Boxes().size(), 1u) << c.name;
    EXPECT_EQ(boxes.Boxes()[0].caption, "Save Data Error");
    EXPECT_EQ(boxes.Boxes()[0].text,
              "filename:savedata.009\nThe save data is damaged and was not loaded.");
    EXPECT_EQ(environment.load_request, 0);
    EXPECT_EQ(context().flags[7], 5) << c.name;
    EXPECT_EQ(context().strings[3], "kept") << c.name;
  }
}

TEST_F(SaveFileTest, LoadOfAMissingSlotIsDroppedAndTheScriptGoesOn) {
  CompiledScript script;
  ASSERT_TRUE(ScriptCompileText("Flag[7] = 5", script));
  ScriptFramePush(context())->script = script;
  SystemEnvironment& environment = SystemEnvironmentGet();
  environment.load_slot = 12;
  environment.load_request = 1;
  MessageBoxCapture boxes;
  EXPECT_TRUE(ScriptFrameListRun(context()));
  // Unlike a damaged file, a slot that does not exist is passed over without a box.
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_EQ(environment.load_request, 0);
  EXPECT_EQ(context().flags[7], 5);
}

TEST_F(SaveFileTest, FailedWritesLeaveTheOldFileWhole) {
  ASSERT_TRUE(SaveDataSlotWriteTitled(6, context(), "old"));
  const Bytes old = Read("savedata.006");
  // A file-size limit below the file's size: the write fails with EFBIG and nothing changes.
  const pid_t child = fork();
  if (child == 0) {
    const rlimit limit{100000, 100000};
    setrlimit(RLIMIT_FSIZE, &limit);
    const bool written = SaveDataSlotWriteTitled(6, context(), "new");
    // _exit skips destructors and exit handlers, so the child does not clean up the temporary
    // folder that the parent still uses.
    _exit(!written && errno == EFBIG ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A process that exceeds the limit is killed by SIGXFSZ unless the signal is ignored or handled.
  // WIFEXITED rejects that outcome, so the write has to have failed with an error instead.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(Read("savedata.006"), old);
  // The failed write must also take its temporary file away with it.
  for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos);
  }
  // A crash before the rename.
  FileWriteAtomicFailBeforeRename(true);
  EXPECT_FALSE(SaveDataSlotWriteTitled(6, context(), "new"));
  // Changing only a comment is held to the same rule as a full save, so it must not touch the old
  // file either.
  EXPECT_FALSE(SaveDataCommentSet(6, "new"));
  FileWriteAtomicFailBeforeRename(false);
  EXPECT_EQ(Read("savedata.006"), old);
}

TEST_F(SaveFileTest, LoadRestoresTheStateAndSavingAgainGivesTheSameFile) {
  SystemEnvironment& environment = SystemEnvironmentGet();
  ScriptContext& c = context();
  // The first and last elements are used so that an array saved one element short would be
  // noticed. An empty string 0 must also stay distinct from a string that has no value.
  c.flags[0] = -1;
  c.flags[65535] = 7;
  c.strings[0] = "";
  c.strings[65535] = "last";
  c.index_text = "chapter 1";
  c.cd_track = 3;
  c.pending_voice_text = "v01.ogg\tv02.ogg";
  c.key_wait_icon_shown = 1;
  c.select_transition_type = 5;
  environment.save_enabled = 1;
  // A timer holds the tick at which it was started, so this one has been running for 3000 ms when
  // the save is made.
  environment.timers[2] = kNow - 3000;
  environment.timers[3] = kNow;
  environment.select_settings[11] = 44;
  environment.silenced_sounds = {8};
  {
    SoundLockGuard guard(SoundLock());
    SoundObject* sound = c.sound_manager.SoundCreate(8);
    sound->NameSet("bgm.ogg");
    sound->loop = 1;
    sound->playing = 1;
    // The fade is still under way when the slot is saved. The file keeps its target of 300, not
    // the volume of the moment.
    sound->FadeStart(300, 1000, SoundFadeEnd::None);
  }
  GameWindowGet().TitleSet("Scene");
  const Bytes first = Saved(1);

  // Every value is changed before the load, so a check can pass only if the file brought the value
  // back. String 9 was not in the save and has to disappear.
  c.flags.fill(0);
  c.strings[0].reset();
  c.strings[65535].reset();
  c.strings[9] = "gone";
  c.index_text.reset();
  c.cd_track = 0;
  c.pending_voice_text.clear();
  environment.save_enabled = 0;
  environment.timers.fill(0);
  GameWindowGet().TitleSet("Other");
  // Loading 10 seconds later shows that timers are stored as elapsed time and counted back from
  // the new tick.
  TickCountFreeze(kNow + 10000);
  ASSERT_TRUE(SaveDataSlotRead(1, c));

  EXPECT_EQ(c.flags[0], -1);
  EXPECT_EQ(c.flags[65535], 7);
  EXPECT_EQ(c.strings[0], "");
  EXPECT_EQ(c.strings[65535], "last");
  EXPECT_FALSE(c.strings[9].has_value());
  EXPECT_EQ(c.index_text, "chapter 1");
  EXPECT_EQ(c.cd_track, 3);
  EXPECT_EQ(c.pending_voice_text, "v01.ogg\tv02.ogg");
  EXPECT_EQ(c.select_transition_type, 5);
  EXPECT_EQ(environment.save_enabled, 1);
  EXPECT_EQ(environment.select_settings[11], 44);
  EXPECT_EQ(GameWindowGet().TitleGet(), "Scene");
  // Never started stays so; one started 3000 ms before the save reads 3000 ms after the load;
  // one started at the very moment of the save still reads as started.
  EXPECT_EQ(environment.timers[0], 0u);
  EXPECT_EQ(kNow + 10000 - environment.timers[2], 3000u);
  // An elapsed time of 0 would look like a timer that was never started, so it is kept as 1 and
  // the timer comes back as 509999.
  EXPECT_EQ(environment.timers[3], kNow + 10000 - 1);
  {
    SoundLockGuard guard(SoundLock());
    ASSERT_EQ(c.sound_manager.Sounds().size(), 1u);
    const SoundObject& sound = *c.sound_manager.Sounds().front();
    EXPECT_EQ(sound.id, 8);
    EXPECT_EQ(sound.name, "bgm.ogg");
    EXPECT_EQ(sound.volume, 300);  // the fade target
    EXPECT_EQ(sound.playing, 1);   // silenced: kept playing without being started
  }
  const Bytes second = Saved(2);
  // The two files agree although they were saved at different ticks and in different slots, so
  // neither the clock nor the slot number is part of the content. Timer 3 has run for 1 ms by now,
  // which is also what the first file holds for it.
  EXPECT_EQ(second, first);
  // SetUp does not reset this list, so it has to be emptied here or sound 8 would stay silenced in
  // later tests.
  environment.silenced_sounds.clear();
}

TEST_F(SaveFileTest, ThumbnailQuadrantsKeepTheirExactColours) {
  const uint32_t colours[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  std::vector<uint32_t> pixels(640 * 480);
  for (int y = 0; y < 480; ++y) {
    // The lower half adds 2 and the right half adds 1, so pixel (400, 300) takes colour 3, white.
    for (int x = 0; x < 640; ++x) pixels[y * 640 + x] = colours[(y >= 240) * 2 + (x >= 320)];
  }
  GameWindow& window = GameWindowGet();
  SurfaceFill(window.composed_frame, 640, 480, pixels);
  const Bytes file = Saved(1);
  const uint32_t at = U32At(file, h::kThumbnail);
  Surface thumbnail;
  ASSERT_TRUE(SurfaceDecode(thumbnail, {file.data() + at, U32At(file, h::kThumbnail + 4)}));
  ASSERT_EQ(thumbnail.width, 80);
  ASSERT_EQ(thumbnail.height, 60);
  // Both directions shrink by 8, so the borders at 320 and 240 fall exactly on 40 and 30. Each
  // thumbnail pixel covers one block of a single colour, and averaging cannot mix two of them. The
  // mask leaves the top byte out of the comparison.
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 80; ++x) {
      ASSERT_EQ(thumbnail.Row(thumbnail.colourPixels, y)[x] & 0xFFFFFF,
                colours[(y >= 30) * 2 + (x >= 40)])
          << x << "," << y;
    }
  }
}

TEST_F(SaveFileTest, HeaderReadsRacingWritesNeverSeeATornFile) {
  // The slot must exist before the writer starts, because the reading loop expects its very first
  // read to succeed.
  ASSERT_TRUE(SaveDataSlotWriteTitled(7, context(), "0"));
  std::atomic<bool> done = false;
  std::thread writer([&] {
    for (int i = 1; i <= 500; ++i) {
      const std::string comment = std::to_string(i);
      // Odd rounds replace the whole save and even rounds change only the comment, so readers race
      // against both ways of writing.
      if (i % 2) {
        SaveDataSlotWriteTitled(7, context(), comment.c_str());
      } else {
        SaveDataCommentSet(7, comment);
      }
    }
    done = true;
  });
  int reads = 0;
  // The second condition forces at least one read even if the writer finishes before this loop
  // starts.
  while (!done || reads == 0) {
    const FileReadResult read = FileReadAll("savedata.007");
    ASSERT_TRUE(read.ok);
    ASSERT_NE(SaveDataParse(read.data), nullptr);
    SaveDataHeaderTexts texts;
    ASSERT_TRUE(SaveDataCommentsGet(7, texts));
    ASSERT_FALSE(texts.comment1.empty());
    ++reads;
  }
  writer.join();
}

TEST_F(SaveFileTest, CopiesKeepTheSourceTimeAndTheToolShowsTheLayout) {
  GameWindowGet().TitleSet("Tool");
  ASSERT_TRUE(SaveDataSlotWriteTitled(1, context(), "title"));
  const auto source = folder_.path() / "savedata.001";
  // 1000 hours back is far enough that a copy stamped with the current time would stand out. Whole
  // seconds leave no fraction that could be lost when the time is set.
  const auto old_time = std::chrono::floor<std::chrono::seconds>(
      std::filesystem::file_time_type::clock::now() - std::chrono::hours(1000));
  std::filesystem::last_write_time(source, old_time);
  ASSERT_TRUE(SaveDataFileCopy(1, 2));
  EXPECT_EQ(Read("savedata.002"), Read("savedata.001"));
  EXPECT_EQ(std::filesystem::last_write_time(folder_.path() / "savedata.002"),
            std::filesystem::last_write_time(source));
  ASSERT_TRUE(SaveDataImport("savedata.001", 3));
  EXPECT_EQ(std::filesystem::last_write_time(folder_.path() / "savedata.003"),
            std::filesystem::last_write_time(source));
  // Slot 50 does not exist, so there is nothing to copy. In the same way, the second delete of
  // slot 3 fails because the first one removed it.
  EXPECT_FALSE(SaveDataFileCopy(50, 51));
  ASSERT_TRUE(SaveDataFileDelete(3));
  EXPECT_FALSE(SaveDataFileDelete(3));

  const std::string tool = std::string(TARN_BINARY_DIR) + "/tools/tarn-saveinfo";
  // Both names are relative, so the tool has to run with the game folder as its current directory,
  // which it inherits from the test.
  const std::string command = tool + " savedata.001 --thumbnail thumb.bmp";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[4096];
  // The output is read to its end before pclose, so the tool cannot block on a full pipe, and
  // pclose then gives its exit status.
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0);
  // The numbers follow from the texts: "title" with its NUL is 6 bytes at 72, "Tool" takes the 5
  // bytes from 78, and the thumbnail starts at 83.
  for (const char* line : {"comment 1          offset         72  size          6",
                           "thumbnail          offset         83  size      14454",
                           "window title       \"Tool\"", "thumbnail          80 x 60"}) {
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  }
  EXPECT_EQ(Read("thumb.bmp").size(), kThumbnailSize);
}

}  // namespace
}  // namespace tarn

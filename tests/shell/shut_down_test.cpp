// How the `tarn` program ends: the files it writes on the way out, and a clean end of the
// optimised program, whose GL libraries the sanitizers' builds never unload.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "savedata/read_text_store.h"
#include "savedata/save_data.h"
#include "support/tarn_process.h"
#include "support/temp_game_folder.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;

// File events in the game folder and in the folder of the instance lock, in the order they came.
class FileEventLog {
 public:
  FileEventLog(const fs::path& game, const fs::path& runtime) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    game_ = inotify_add_watch(fd_, game.c_str(), IN_MOVED_TO | IN_CLOSE_NOWRITE);
    runtime_ = inotify_add_watch(fd_, runtime.c_str(), IN_CLOSE_WRITE);
  }
  ~FileEventLog() { close(fd_); }

  // "moved NAME", "read NAME" (closed after reading) and "closed NAME" (the lock folder).
  const std::vector<std::string>& Events() {
    alignas(inotify_event) char buffer[8192];
    for (ssize_t got; (got = read(fd_, buffer, sizeof buffer)) > 0;) {
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->len > 0) {
          const char* kind = event->wd == runtime_              ? "closed "
                             : (event->mask & IN_MOVED_TO) != 0 ? "moved "
                                                                : "read ";
          events_.push_back(kind + std::string(event->name));
        }
        at += ssize_t(sizeof(inotify_event) + event->len);
      }
    }
    return events_;
  }

  void WaitFor(const std::string& event) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // One read per look: each read may grow the list and move it.
    for (;;) {
      const std::vector<std::string>& events = Events();
      if (std::find(events.begin(), events.end(), event) != events.end() ||
          std::chrono::steady_clock::now() >= deadline) {
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

 private:
  int fd_ = -1;
  int game_ = -1;
  int runtime_ = -1;
  std::vector<std::string> events_;
};

fs::path RuntimeFolderMake(const TempGameFolder& folder) {
  const fs::path runtime = folder.path().parent_path() / "runtime";
  fs::create_directories(runtime);
  return runtime;
}

void LockTakenWait(const TarnProcess& tarn) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!tarn.HoldsFile("TarnSystemRunning") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

void DemoCopy(const fs::path& to) {
  for (const auto& entry : fs::directory_iterator(fs::path(TARN_BINARY_DIR) / "examples/demo")) {
    fs::copy_file(entry.path(), to / entry.path().filename());
  }
}

// Whole: it loads (when it was written at all), and no temporary file of an interrupted write is
// left beside it.
void FilesWholeExpect(const TempGameFolder& folder) {
  ReadTextStore store;
  const std::string bytes = folder.Read("Already.dat");
  if (!bytes.empty()) {
    const std::span data(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    EXPECT_EQ(ReadTextStoreLoad(store, data), AlreadyDataParse::Loaded);
  }
  for (const auto& entry : fs::directory_iterator(folder.path())) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
  }
}

struct EndCase {
  const char* name;
  const char* script;
  bool term_signal;
};

class OrderlyEndTest : public testing::TestWithParam<EndCase> {};

// However the game ends, "Already.dat" is written once, before the instance lock is let go.
TEST_P(OrderlyEndTest, WritesAlreadyDataOnceBeforeTheLockGoes) {
  TempGameFolder folder;
  DemoCopy(folder.path());
  folder.Write("start.tns", GetParam().script);
  // Left by a write that a kill cut short: the start clears it.
  folder.Write("Already.dat.tmp-99999-0", "half");
  const fs::path runtime = RuntimeFolderMake(folder);
  FileEventLog log(folder.path(), runtime);
  TarnProcess tarn({folder.path().string()}, {"XDG_RUNTIME_DIR=" + runtime.string()});
  if (GetParam().term_signal) {
    // Once the script is read, there is something to write.
    log.WaitFor("read start.tns");
    kill(tarn.pid(), SIGTERM);
  }
  ASSERT_EQ(tarn.Wait(), 0) << tarn.Stderr();
  EXPECT_EQ(tarn.Stderr().find("messagebox"), std::string::npos) << tarn.Stderr();
  std::vector<std::string> seen;
  for (const std::string& event : log.Events()) {
    if (event == "moved Already.dat" || event.starts_with("closed tarn-")) seen.push_back(event);
  }
  ASSERT_EQ(seen.size(), 2u) << testing::PrintToString(seen);
  EXPECT_EQ(seen[0], "moved Already.dat");
  EXPECT_TRUE(seen[1].starts_with("closed tarn-")) << seen[1];
  FilesWholeExpect(folder);
}

INSTANTIATE_TEST_SUITE_P(Ends, OrderlyEndTest,
                         testing::Values(EndCase{"ScriptEnds", "start\n", false},
                                         EndCase{"TermSignal", "start\nScriptJump(start)\n", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A save folder that stops being writable during the game: each file's box comes once at the end.
TEST(ShutDownTest, UnwritableSaveFolderGivesOneSetOfBoxes) {
  TempGameFolder folder;
  DemoCopy(folder.path());
  folder.Write("default.ini", "SaveDataDirectory=save\n");
  folder.Write("start.tns", "start\nScriptJump(start)\n");
  fs::create_directory(folder.path() / "save");
  FileEventLog log(folder.path(), RuntimeFolderMake(folder));
  TarnProcess tarn({folder.path().string()});
  log.WaitFor("read start.tns");
  fs::rename(folder.path() / "save", folder.path() / "save.gone");
  folder.Write("save", "a file where the folder was");
  kill(tarn.pid(), SIGTERM);
  ASSERT_EQ(tarn.Wait(), 0) << tarn.Stderr();
  const std::string err = tarn.Stderr();
  EXPECT_EQ(Count(err, "messagebox\tFile Access Error\tfilename:save\\\\System.dat"), 1u) << err;
  EXPECT_EQ(Count(err, "messagebox\tFile Access Error\tfilename:save\\\\Already.dat"), 1u) << err;
}

struct TermCase {
  const char* name;
  const char* video_driver;
  int after_lock_ms;
};

class OptimisedEndTest : public testing::TestWithParam<TermCase> {};

// SIGTERM at several moments of the sample game: during start-up, while the first page prints,
// and in the click wait at its end. Each ends with status 0 and whole files.
TEST_P(OptimisedEndTest, TermSignalEndsWithStatusZero) {
  const std::string binary = TarnReleaseBinary();
  ASSERT_TRUE(fs::exists(binary)) << binary << " is missing: `make release` builds it";
  const TermCase& c = GetParam();
  std::unique_ptr<XServer> server;
  std::vector<std::string> env{std::string("SDL_VIDEODRIVER=") + c.video_driver};
  if (std::string(c.video_driver) == "x11") {
    server = std::make_unique<XServer>();
    if (server->display().empty()) GTEST_SKIP() << "no Xvfb";
    env.push_back("DISPLAY=" + server->display());
    env.push_back("TARN_MESSAGEBOX");
  }
  TempGameFolder folder;
  DemoCopy(folder.path());
  TarnProcess tarn({folder.path().string()}, env, 0, binary);
  // Before the lock the signal could come before the program watches for it at all.
  LockTakenWait(tarn);
  std::this_thread::sleep_for(std::chrono::milliseconds(c.after_lock_ms));
  kill(tarn.pid(), SIGTERM);
  const int status = tarn.Wait();
  if (server != nullptr && !server->Running()) GTEST_SKIP() << "the X server was lost";
  ASSERT_EQ(status, 0) << tarn.Stderr();
  FilesWholeExpect(folder);
}

INSTANTIATE_TEST_SUITE_P(Moments, OptimisedEndTest,
                         testing::Values(TermCase{"OffscreenStartUp", "offscreen", 0},
                                         TermCase{"OffscreenPrinting", "offscreen", 300},
                                         TermCase{"OffscreenClickWait", "offscreen", 4000},
                                         TermCase{"X11StartUp", "x11", 0},
                                         TermCase{"X11Printing", "x11", 300},
                                         TermCase{"X11ClickWait", "x11", 4000}),
                         [](const auto& info) { return std::string(info.param.name); });

// A game that saves slot 1 again and again (slot 0 is the choice's, gone at every end): the
// signal comes during one of its saves, which the end lets finish or leaves unmade; the slot
// always loads.
TEST(ShutDownTest, TermSignalDuringASaveLeavesTheSlotWhole) {
  const std::string binary = TarnReleaseBinary();
  ASSERT_TRUE(fs::exists(binary)) << binary << " is missing: `make release` builds it";
  for (int after_ms : {0, 15, 150}) {
    SCOPED_TRACE(after_ms);
    TempGameFolder folder;
    DemoCopy(folder.path());
    folder.Write("start.tns",
                 "SaveEnableMode(1)\nGraphicLoad(0, \"back.bmp\")\nagain\n"
                 "SaveDataSave(1, \"comment\")\nScriptJump(again)\n");
    FileEventLog log(folder.path(), RuntimeFolderMake(folder));
    TarnProcess tarn({folder.path().string()}, {"SDL_VIDEODRIVER=offscreen"}, 0, binary);
    log.WaitFor("moved savedata.001");
    std::this_thread::sleep_for(std::chrono::milliseconds(after_ms));
    kill(tarn.pid(), SIGTERM);
    ASSERT_EQ(tarn.Wait(), 0) << tarn.Stderr();
    const std::string bytes = folder.Read("savedata.001");
    ASSERT_FALSE(bytes.empty());
    EXPECT_NE(SaveDataParse(std::vector<uint8_t>(bytes.begin(), bytes.end())), nullptr);
    FilesWholeExpect(folder);
  }
}

}  // namespace
}  // namespace tarn

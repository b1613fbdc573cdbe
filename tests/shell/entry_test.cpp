// The `tarn` program from start to end, as a child process.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "support/archive_writer.h"
#include "support/image_files.h"
#include "support/tarn_process.h"
#include "support/temp_game_folder.h"

namespace tarn {
namespace {

constexpr const char* kLoaderBox = "messagebox\tFile Access Error\tfilename:start.tns";
// "２重起動 Error" / "同一アプリケーションが既に起動されています"
constexpr const char* kSecondInstanceBox =
    "messagebox\t\xEF\xBC\x92\xE9\x87\x8D\xE8\xB5\xB7\xE5\x8B\x95 Error\t"
    "\xE5\x90\x8C\xE4\xB8\x80\xE3\x82\xA2\xE3\x83\x97\xE3\x83\xAA\xE3\x82\xB1\xE3\x83\xBC\xE3\x82"
    "\xB7\xE3\x83\xA7\xE3\x83\xB3\xE3\x81\x8C\xE6\x97\xA2\xE3\x81\xAB\xE8\xB5\xB7\xE5\x8B\x95\xE3"
    "\x81\x95\xE3\x82\x8C\xE3\x81\xA6\xE3\x81\x84\xE3\x81\xBE\xE3\x81\x99\tok\tok";

TEST(EntryTest, FolderWithoutStartScriptShowsTheLoaderBoxAndEndsInOrder) {
  TempGameFolder folder;
  TarnProcess tarn({folder.path().string()});
  ASSERT_EQ(tarn.Wait(), 0) << tarn.Stderr();
  EXPECT_NE(tarn.Stderr().find(kLoaderBox), std::string::npos) << tarn.Stderr();
}

TEST(EntryTest, SystemConfigWordInAnyCaseOpensTheDialog) {
  TempGameFolder folder;
  TarnProcess tarn({folder.path().string(), "-SystemConfig"}, {"TARN_DIALOG=1002,1"});
  ASSERT_EQ(tarn.Wait(), 0) << tarn.Stderr();
  const std::string err = tarn.Stderr();
  EXPECT_NE(err.find("dialog\tSYSTEM CONFIG\t1\n"), std::string::npos) << err;
  // The game goes on to start after the dialog.
  EXPECT_NE(err.find(kLoaderBox), std::string::npos) << err;
}

// The first instance waits in the settings dialog (shown through ImGui), holding the lock;
// a second start on the same folder shows the box and ends; SIGTERM then ends the first.
TEST(EntryTest, SecondInstanceOnOneFolderEndsAndTermSignalEndsTheFirst) {
  TempGameFolder folder;
  TarnProcess first({folder.path().string(), "-systemconfig"});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!first.HoldsFile("TarnSystemRunning") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(first.HoldsFile("TarnSystemRunning")) << first.Stderr();

  TarnProcess second({folder.path().string()});
  ASSERT_EQ(second.Wait(), 0) << second.Stderr();
  EXPECT_NE(second.Stderr().find(kSecondInstanceBox), std::string::npos) << second.Stderr();
  EXPECT_EQ(second.Stderr().find(kLoaderBox), std::string::npos) << second.Stderr();

  TempGameFolder other;
  TarnProcess elsewhere({other.path().string()});
  ASSERT_EQ(elsewhere.Wait(), 0) << elsewhere.Stderr();
  EXPECT_NE(elsewhere.Stderr().find(kLoaderBox), std::string::npos) << elsewhere.Stderr();

  kill(first.pid(), SIGTERM);
  ASSERT_EQ(first.Wait(), 0) << first.Stderr();
  EXPECT_NE(first.Stderr().find("dialog\tSYSTEM CONFIG\t2\n"), std::string::npos);
  // Ended during start-up: the game never started.
  EXPECT_EQ(first.Stderr().find(kLoaderBox), std::string::npos) << first.Stderr();
}

// What `make run` plays: it starts without any box and runs until it is ended.
TEST(EntryTest, DemoGameRunsWithoutABoxUntilTheTermSignal) {
  TempGameFolder folder;
  const std::filesystem::path demo = std::filesystem::path(TARN_BINARY_DIR) / "examples/demo";
  for (const auto& entry : std::filesystem::directory_iterator(demo)) {
    std::filesystem::copy_file(entry.path(), folder.path() / entry.path().filename());
  }
  TarnProcess tarn({folder.path().string()});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!tarn.HoldsFile("TarnSystemRunning") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  kill(tarn.pid(), SIGTERM);
  ASSERT_EQ(tarn.Wait(), 0) << tarn.Stderr();
  EXPECT_EQ(tarn.Stderr().find("messagebox"), std::string::npos) << tarn.Stderr();
}

TEST(EntryTest, TermSignalWhileTheScriptRunsEndsInOrder) {
  TempGameFolder folder;
  folder.Write("start.tns", "start\nScriptJump(start)\n");
  TarnProcess tarn({folder.path().string()});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!tarn.HoldsFile("TarnSystemRunning") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(tarn.pid(), SIGTERM);
  ASSERT_EQ(tarn.Wait(), 0) << tarn.Stderr();
  EXPECT_EQ(tarn.Stderr().find(kLoaderBox), std::string::npos) << tarn.Stderr();
}

// On a real display the missing "system.tng" box (a child process of SDL's) blocks the GameThread.
// SIGTERM then ends the loop; the thread does not stop within its second, so the files are written
// and the process ends at once, without destroying what that thread may still use.
TEST(EntryTest, ThreadThatDoesNotStopIsLeftAndTheProcessEnds) {
  TempGameFolder folder;
  // A fresh server now and then refuses its first client, and a server ended from outside (a
  // busy machine shared with other runs) breaks every connection: such a start is tried again on
  // a server of its own.
  for (int attempt = 0; attempt < 3; ++attempt) {
    XServer server;
    if (server.display().empty()) GTEST_SKIP() << "no Xvfb";
    const std::vector<std::string> env{"SDL_VIDEODRIVER=x11", "DISPLAY=" + server.display(),
                                       "TARN_MESSAGEBOX"};
    TarnProcess tarn({folder.path().string()}, env);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The box's process stays; short-lived children (a tried helper program) do not count.
    bool box_up = false;
    pid_t box = -1;
    while (!box_up && std::chrono::steady_clock::now() < deadline && server.Running() &&
           tarn.Stderr().find("tarn: no display") == std::string::npos) {
      box = tarn.ChildFind("tarn");
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      box_up = box > 0 && tarn.ChildFind("tarn") == box;
    }
    if (!box_up &&
        (!server.Running() || tarn.Stderr().find("tarn: no display") != std::string::npos)) {
      continue;
    }
    ASSERT_TRUE(box_up) << tarn.Stderr();
    kill(tarn.pid(), SIGTERM);
    const int status = tarn.Wait();
    // The box's process outlives the program and would keep the test's output open.
    kill(box, SIGKILL);
    if (!server.Running()) continue;
    ASSERT_EQ(status, 0) << tarn.Stderr();
    EXPECT_NE(tarn.Stderr().find("game thread did not end"), std::string::npos) << tarn.Stderr();
    return;
  }
  GTEST_SKIP() << "the X server refused or lost every start";
}

// Broken game folders end with the loader's box, never silently, never by a crash or by memory:
// in the test build and in the optimised program as a reader runs it, which must not take the
// memory that an oversized file declares.
TEST(EntryTest, BrokenStartScriptsEndWithTheirBox) {
  namespace fs = std::filesystem;
  const std::string optimised = TarnReleaseBinary();
  ASSERT_TRUE(fs::exists(optimised)) << optimised << " is missing: `make release` builds it";
  struct Case {
    const char* name;
    void (*plant)(const TempGameFolder& folder);
    const char* box;
  };
  const Case cases[] = {
      {"sparse 4 GiB script",
       [](const TempGameFolder& folder) {
         std::ofstream huge(folder.path() / "start.tns", std::ios::binary);
         huge.seekp((std::streamoff{1} << 32) - 1);
         huge.put('x');
       },
       "messagebox\tFile Access Error\tfilename:start.tns\\nerrorcode:1b"},
      // Its colour plane would take 269 MB.
      {"424 KB picture of 8200 x 8200",
       [](const TempGameFolder& folder) {
         folder.Write("huge.png", PngBlankFile(8200, 8200));
         folder.Write("start.tns", "GraphicLoad(0, \"huge.png\")\n");
       },
       "graphic too large"},
      {"compiled script cut to four bytes",
       [](const TempGameFolder& folder) { folder.Write("start.tns", std::string("TNS\0", 4)); },
       "messagebox\tScript Convert Error"},
      {"empty archive entry",
       [](const TempGameFolder& folder) {
         folder.Write("bs01.dat", ArchiveBuild({{"start.tns", {}}}));
       },
       "messagebox\tScript Convert Error"},
      {"script that is a link out of the folder",
       [](const TempGameFolder& folder) {
         folder.Write("../outside.tns", "start\n");
         fs::create_symlink(folder.path().parent_path() / "outside.tns",
                            folder.path() / "start.tns");
       },
       "messagebox\tFile Access Error\tfilename:start.tns\\nerrorcode:1001\\n\\nerrorcomment:"
       "a link leads out of the game folder"},
  };
  constexpr uint64_t kMemoryCeiling = 300ull << 20;
  for (const Case& c : cases) {
    for (const std::string& binary : {std::string(), optimised}) {
      SCOPED_TRACE(std::string(c.name) + (binary.empty() ? "" : ", optimised"));
      TempGameFolder folder;
      c.plant(folder);
      TarnProcess tarn({folder.path().string()}, {}, 0, binary);
      ASSERT_EQ(tarn.Wait(), 0) << tarn.Stderr();
      EXPECT_NE(tarn.Stderr().find(c.box), std::string::npos) << tarn.Stderr();
      // The sanitizers' own memory would hide what the program takes.
      if (!binary.empty()) {
        EXPECT_LT(tarn.PeakResidentBytes(), kMemoryCeiling);
      }
    }
  }
}

}  // namespace
}  // namespace tarn

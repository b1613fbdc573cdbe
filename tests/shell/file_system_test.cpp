/*
 * Checks file and folder lookups, folder creation and file times against a small real folder tree.
 * The fixture builds the tree afresh for each test, and the tests name it with backslashes and in
 * other letter case, so each lookup has to map such names onto the real ones. Paths that climb out
 * through ".." must be refused even where the target exists. The time tests turn file times and
 * the clock into calendar fields.
 */
#include "shell/file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>

#include "shell/local_time.h"
#include "support/temp_game_folder.h"

namespace tarn {
namespace {

class FileSystemTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_.Write("Data/Image.PNG", "png");
    folder_.Write("Data/Sub/x.txt", "x");
    // Really exists beside the game folder, so a lookup of "..\\outside.txt" that fails shows a
    // refusal and not a missing file.
    folder_.Write("../outside.txt", "outside");
  }
  TempGameFolder folder_;
};

TEST_F(FileSystemTest, FileExistsTakesNamesAndWildcards) {
  EXPECT_TRUE(FileExists("data\\image.png"));
  EXPECT_TRUE(FileExists("data\\*.png"));
  EXPECT_TRUE(FileExists("DATA\\im?ge.*"));
  EXPECT_FALSE(FileExists("*.*"));  // only a folder at the top
  EXPECT_TRUE(FileExists("data\\*.*"));
  EXPECT_FALSE(FileExists("data\\s*"));  // matches only a folder
  EXPECT_FALSE(FileExists("data"));
  EXPECT_FALSE(FileExists("data\\*.bmp"));
  EXPECT_FALSE(FileExists("..\\outside.txt"));
  EXPECT_FALSE(FileExists("..\\*.txt"));
}

TEST_F(FileSystemTest, DirectoryExistsWithOrWithoutFinalBackslash) {
  for (const char* name : {"data", "DATA\\sub"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(DirectoryExists(name));
    EXPECT_TRUE(DirectoryExists(std::string(name) + "\\"));
  }
  // A file, a missing name, the parent folder and the empty name all fail, and a final backslash
  // does not change that.
  for (const char* name : {"data\\image.png", "missing", "..", ""}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(DirectoryExists(name));
    EXPECT_FALSE(DirectoryExists(std::string(name) + "\\"));
  }
}

TEST_F(FileSystemTest, DirectoryTreeCreateMakesEveryMissingFolder) {
  EXPECT_TRUE(DirectoryTreeCreate("save\\slots\\deep\\"));
  EXPECT_TRUE(std::filesystem::is_directory("save/slots/deep"));
  EXPECT_TRUE(DirectoryTreeCreate("SAVE\\slots"));  // exists already
  EXPECT_TRUE(DirectoryTreeCreate("data\\New"));
  EXPECT_TRUE(std::filesystem::is_directory("Data/New"));  // into the existing "Data"
  // A file stands where a parent folder would be needed, so the tree cannot be made.
  EXPECT_FALSE(DirectoryTreeCreate("data\\image.png\\x\\"));
  EXPECT_FALSE(DirectoryTreeCreate("..\\escape\\"));
  EXPECT_FALSE(std::filesystem::exists(folder_.path().parent_path() / "escape"));
}

TEST_F(FileSystemTest, FileTimeGetGivesLocalTimes) {
  // POSIX counts TZ offsets westward, so "JST-9" is nine hours ahead of UTC and 03:04 becomes
  // 12:04. tzset makes the C library take up the new value.
  setenv("TZ", "JST-9", 1);
  tzset();
  // 2020-01-02 03:04:05.678 UTC.
  const timespec times[2] = {{1577934245, 678000000}, {1577934245, 678000000}};
  ASSERT_EQ(utimensat(AT_FDCWD, "Data/Image.PNG", times, 0), 0);
  // Creation time cannot be set through utimensat, so it is only checked to be non-zero below.
  uint64_t creation = 1, access = 1, write = 1;
  ASSERT_TRUE(FileTimeGet("data\\image.png", &creation, &access, &write));
  LocalTime local;
  ASSERT_TRUE(LocalFileTimeToLocalTime(write, local));
  EXPECT_EQ(local.year, 2020);
  EXPECT_EQ(local.month, 1);
  EXPECT_EQ(local.day, 2);
  EXPECT_EQ(local.hour, 12);  // nine hours east
  EXPECT_EQ(local.minute, 4);
  EXPECT_EQ(local.second, 5);
  EXPECT_EQ(local.millisecond, 678);
  EXPECT_EQ(local.weekday, 4);  // a Thursday
  EXPECT_EQ(access, write);
  EXPECT_NE(creation, 0u);
  EXPECT_TRUE(FileTimeGet("data\\image.png", nullptr, nullptr, nullptr));

  // The three variables still hold times from the call above, so an OR of zero proves that the
  // failed call cleared each of them.
  EXPECT_FALSE(FileTimeGet("missing", &creation, &access, &write));
  EXPECT_EQ(creation | access | write, 0u);
  EXPECT_FALSE(FileTimeGet("data", nullptr, nullptr, &write));
  EXPECT_FALSE(FileTimeGet("..\\outside.txt", nullptr, nullptr, &write));
}

TEST(LocalTimeTest, NowIsACalendarTime) {
  LocalTime now;
  ASSERT_TRUE(LocalTimeGet(now));
  EXPECT_GE(now.year, 2024);
  EXPECT_TRUE(now.month >= 1 && now.month <= 12);
  EXPECT_TRUE(now.day >= 1 && now.day <= 31);
  EXPECT_TRUE(now.hour >= 0 && now.hour <= 23);
  EXPECT_TRUE(now.millisecond >= 0 && now.millisecond <= 999);
  EXPECT_TRUE(now.weekday >= 0 && now.weekday <= 6);
}

}  // namespace
}  // namespace tarn

#include "platform/game_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_game_folder.h"

namespace tarn {
namespace {

class GamePathTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_.Write("Data/Image.PNG", "png");
    folder_.Write("Data/Sub Dir/File.txt", "txt");
    folder_.Write("\xE7\x94\xBB\xE5\x83\x8F/\xE3\x82\xBD.txt", "so");  // 画像/ソ.txt in UTF-8
    folder_.Write("\x83\x8A\x83\x58\x83\x67.txt", "raw");  // リスト.txt left as CP932 bytes
    folder_.Write("\xEF\xBC\xA1.txt", "fullwidth");        // Ａ.txt
    folder_.Write("twin.txt", "lower");
    folder_.Write("TWIN.txt", "upper");
    folder_.Write("../outside.txt", "outside");
  }
  TempGameFolder folder_;
};

TEST_F(GamePathTest, ResolvesPerComponentWithoutRegardToCase) {
  struct Case {
    const char* name;
    std::optional<std::string> path;
  };
  const Case cases[] = {
      {"data\\image.png", "Data/Image.PNG"},
      {"DATA/IMAGE.png", "Data/Image.PNG"},
      {".\\Data\\\\Image.PNG", "Data/Image.PNG"},
      {"data\\SUB DIR\\file.TXT", "Data/Sub Dir/File.txt"},
      {"data", "Data"},
      {"data\\", "Data"},
      // 画像\ソ.txt: the second byte of ソ is 0x5C and must not split the name.
      {"\x89\xE6\x91\x9C\\\x83\x5C.TXT", "\xE7\x94\xBB\xE5\x83\x8F/\xE3\x82\xBD.txt"},
      {"\x83\x8A\x83\x58\x83\x67.TXT", "\x83\x8A\x83\x58\x83\x67.txt"},
      {"\x82\x81.txt", "\xEF\xBC\xA1.txt"},  // full-width ａ finds Ａ
      {"twin.txt", "twin.txt"},              // the exact name wins over its twin
      {"Twin.txt", "TWIN.txt"},              // otherwise the first in byte order
      {"missing.txt", std::nullopt},
      {"data\\image.png\\x", std::nullopt},
      {"", std::nullopt},
      // Names that leave the folder are refused even when the file is there.
      {"..\\outside.txt", std::nullopt},
      {"data\\..\\..\\outside.txt", std::nullopt},
      {"data\\..\\data\\image.png", std::nullopt},
      {"\\outside.txt", std::nullopt},
      {"/etc/passwd", std::nullopt},
      {"\\\\server\\share", std::nullopt},
      {"C:\\Windows", std::nullopt},
      {"c:outside.txt", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GamePathResolve(c.name), c.path);
  }
}

TEST_F(GamePathTest, RefusalsAreToldFromMissingFiles) {
  for (const char* name : {"..\\outside.txt", "data\\..\\data\\image.png", "\\outside.txt",
                           "/etc/passwd", "C:\\Windows", "c:outside.txt", ".."}) {
    EXPECT_TRUE(GamePathRefused(name)) << name;
  }
  for (const char* name : {"missing.txt", "", ".\\", "data\\image.png", "a..b.txt", "...",
                           "\x89\xE6\x91\x9C\\\x83\x5C.TXT"}) {
    EXPECT_FALSE(GamePathRefused(name)) << name;
  }
}

TEST_F(GamePathTest, ForCreateMatchesExistingFoldersAndKeepsTheNewTail) {
  EXPECT_EQ(GamePathForCreate("data\\NEW\\Save.dat"), "Data/NEW/Save.dat");
  EXPECT_EQ(GamePathForCreate("data\\image.png"), "Data/Image.PNG");
  EXPECT_EQ(GamePathForCreate("\x83\x5C.dat"), "\xE3\x82\xBD.dat");
  EXPECT_EQ(GamePathForCreate("..\\outside.txt"), std::nullopt);
  EXPECT_EQ(GamePathForCreate("C:\\x"), std::nullopt);
}

// Links are followed only while they stay in the folder: a script, a picture or a save folder
// that is a link to somewhere else is not there for the engine.
TEST_F(GamePathTest, LinksLeadingOutAreRefusedAndLinksInsideWork) {
  namespace fs = std::filesystem;
  const fs::path outside = folder_.path().parent_path();
  fs::create_directory(outside / "elsewhere");
  fs::create_symlink(outside / "outside.txt", folder_.path() / "start.tns");
  fs::create_symlink("../outside.txt", folder_.path() / "back.png");
  fs::create_directory_symlink(outside / "elsewhere", folder_.path() / "save");
  fs::create_symlink("Data/Image.PNG", folder_.path() / "inside.png");
  fs::create_symlink(folder_.path() / "Data", folder_.path() / "absolute");
  EXPECT_EQ(GamePathResolve("start.tns"), std::nullopt);
  EXPECT_EQ(GamePathResolve("BACK.PNG"), std::nullopt);
  EXPECT_EQ(GamePathForCreate("save\\Already.dat"), std::nullopt);
  EXPECT_TRUE(GamePathMatch("*.tns").empty());
  EXPECT_EQ(GamePathResolve("inside.png"), "inside.png");
  EXPECT_EQ(GamePathResolve("absolute\\image.png"), "absolute/Image.PNG");
  EXPECT_EQ(GamePathForCreate("absolute\\new.dat"), "absolute/new.dat");
  EXPECT_EQ(GamePathMatch("*.png"), (std::vector<std::string>{"inside.png"}));
}

}  // namespace
}  // namespace tarn

/*
 * Reads the sources of each listed folder line by line and fails on a quoted include whose path
 * starts with a folder forbidden to it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tarn {
namespace {

// The folders a subsystem's sources must never include from.
struct Floor {
  const char* folder;
  // The closing slash keeps a folder name from matching a longer one that begins alike.
  std::vector<std::string> forbidden;
};

TEST(IncludeFloorsTest, LowerFoldersIncludeNothingFromAbove) {
  const Floor floors[] = {
      {"platform",
       {"shell/", "script/", "graphics/", "transitions/", "sound/", "interaction/", "savedata/",
        "commands/", "resources/"}},
      {"script", {"commands/", "interaction/"}},
      {"shell", {"commands/"}},
      {"graphics", {"commands/"}},
      {"transitions", {"commands/"}},
      {"sound", {"commands/"}},
      {"interaction", {"commands/"}},
      {"savedata", {"commands/"}},
  };
  for (const Floor& floor : floors) {
    const std::filesystem::path folder =
        std::filesystem::path(TARN_SOURCE_DIR) / "src" / floor.folder;
    // Stops here on a missing folder, since directory_iterator would throw on it.
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      std::ifstream file(entry.path());
      std::string line;
      while (std::getline(file, line)) {
        if (line.rfind("#include \"", 0) != 0) continue;
        for (const std::string& above : floor.forbidden) {
          // The quote before the name ties the match to the start of the path: "commands/a.h"
          // fails, "support/commands/a.h" passes.
          EXPECT_EQ(line.find("\"" + above), std::string::npos)
              << entry.path().filename().string() << ": " << line;
        }
      }
    }
  }
}

}  // namespace
}  // namespace tarn

/*
 * Tests the table of script commands: its size and closing row, its lookup, the interrupt flags,
 * and its agreement with a golden text file. The lookup gives a row number, and kCommandCount for
 * an unknown name. That is also the index of the empty closing row, so the tests can index the
 * table with any lookup result.
 */
#include "script/command_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "script/command_table.h"
#include "script/script_executor.h"
#include "support/script_test_kit.h"

namespace tarn {
namespace {

TEST(CommandTableTest, HasEveryNameOnceAndEndsWithTheEmptyRow) {
  const std::span<const CommandEntry> table = CommandTable();
  // Asserted first, because the loop and the checks of the closing row index the table up to
  // kCommandCount.
  ASSERT_EQ(table.size(), static_cast<size_t>(kCommandCount) + 1);
  std::set<std::string> names;
  for (int32_t row = 0; row < kCommandCount; ++row) {
    ASSERT_NE(table[row].name[0], '\0');
    ASSERT_NE(table[row].handler, nullptr);
    names.insert(table[row].name);
  }
  // The set keeps one copy of a repeated name, so a duplicate would lower this count.
  EXPECT_EQ(names.size(), 308u);
  EXPECT_STREQ(table[kCommandCount].name, "");
  EXPECT_EQ(table[kCommandCount].handler, nullptr);
}

// "If" and "if" are both found, each in a row with its own spelling, while "IF" is not.
TEST(CommandTableTest, LookupIsExactAndCaseSensitive) {
  struct Case {
    const char* name;
    bool found;
  };
  const Case cases[] = {
      {"If", true},       {"if", true}, {"IF", false}, {"StrOut", true}, {"StrOu", false},
      {"StrOutX", false}, {"=", true},  {"", false},   {"Snow", true},   {"MovieVolumeGet", true},
      {"strout", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CommandNameCheck(c.name), c.found);
    const int32_t row = CommandTableFind(c.name);
    // The empty name counts as unknown too, although the closing row bears it.
    EXPECT_EQ(row == kCommandCount, !c.found);
    EXPECT_STREQ(CommandTable()[row].name, c.found ? c.name : "");
  }
}

TEST(CommandTableTest, InterruptFlagsFollowTheFamilies) {
  struct Case {
    const char* name;
    CommandFlag flag;
  };
  const Case cases[] = {
      {"=", CommandFlag::RunsInInterrupt},
      {"ScriptJump", CommandFlag::SkippedInInterrupt},
      {"GraphicLoad", CommandFlag::RunsInInterrupt},
      {"KeyWait", CommandFlag::SkippedInInterrupt},
      {"MovieVolumeGet", CommandFlag::RunsInInterrupt},
      {"MoviePlay", CommandFlag::SkippedInInterrupt},
      {"SaveDataCheck", CommandFlag::RunsInInterrupt},
      {"Confirmation", CommandFlag::SkippedInInterrupt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CommandTable()[CommandTableFind(c.name)].flag, c.flag);
  }
}

// Every name with its flag, and the names that share a handler, against the documented list:
// a misspelt, missing or extra name fails here.
TEST(CommandTableTest, NamesAndFlagsMatchTheGoldenList) {
  std::ifstream file(TARN_SOURCE_DIR "/tests/commands/golden/command_names.txt");
  ASSERT_TRUE(file) << "golden list missing";
  std::map<std::string, CommandFlag> expected;
  std::string line;
  // A line holds a flag number, a name, and any further names that share its handler, parted by
  // spaces.
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    int flag = 0;
    words >> flag;
    std::string first;
    words >> first;
    const int32_t first_row = CommandTableFind(first);
    // At the end of the line the extraction fails without touching the string. Clearing it first
    // leaves it empty, which ends the loop; otherwise the last name would come round again.
    for (std::string name = first; !name.empty(); name.clear(), words >> name) {
      SCOPED_TRACE(name);
      expected.emplace(name,
                       flag == 1 ? CommandFlag::RunsInInterrupt : CommandFlag::SkippedInInterrupt);
      const int32_t row = CommandTableFind(name);
      ASSERT_NE(row, kCommandCount) << "not in the table";
      EXPECT_EQ(CommandTable()[row].handler, CommandTable()[first_row].handler)
          << "shares its handler with " << first;
    }
  }
  // A name listed twice is stored once and leaves this count short. The lines above showed that
  // every listed name is in the table; the loop below shows the reverse.
  ASSERT_EQ(expected.size(), size_t(kCommandCount));
  for (int32_t row = 0; row < kCommandCount; ++row) {
    const auto found = expected.find(CommandTable()[row].name);
    ASSERT_NE(found, expected.end()) << CommandTable()[row].name << " is not a documented name";
    EXPECT_EQ(CommandTable()[row].flag, found->second) << CommandTable()[row].name;
  }
}

}  // namespace
}  // namespace tarn

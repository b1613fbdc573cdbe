#include "script/command_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tarn {
namespace {

TEST(CommandTableTest, HasEveryNameOnceAndEndsWithTheEmptyRow) {
  const std::span<const CommandEntry> table = CommandTable();
  ASSERT_EQ(table.size(), static_cast<size_t>(kCommandCount) + 1);
  std::set<std::string> names;
  for (int32_t row = 0; row < kCommandCount; ++row) {
    ASSERT_NE(table[row].name[0], '\0');
    ASSERT_NE(table[row].handler, nullptr);
    names.insert(table[row].name);
  }
  EXPECT_EQ(names.size(), 308u);
  EXPECT_STREQ(table[kCommandCount].name, "");
  EXPECT_EQ(table[kCommandCount].handler, nullptr);
}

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

}  // namespace
}  // namespace tarn

#include "script/script_cache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <string>

#include "platform/cp932.h"
#include "script/script_context.h"
#include "script/script_file.h"
#include "support/script_test_kit.h"
#include "support/temp_game_folder.h"

namespace tarn {
namespace {

class ScriptCacheTest : public testing::Test {
 protected:
  void SetUp() override { ScriptCacheClear(); }
  void TearDown() override { ScriptCacheClear(); }

  // Script text whose file looks as if written `age` seconds ago.
  void Write(const std::string& name, const std::string& text, time_t age) {
    folder.Write(name, std::string_view(text));
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = std::time(nullptr) - age;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ASSERT_EQ(utimensat(AT_FDCWD, (folder.path() / name).c_str(), times, 0), 0);
  }

  int32_t CodeCountOf(const std::string& name) {
    ScriptFrame frame;
    EXPECT_TRUE(ScriptFileLoad(frame, name));
    return frame.CodeCount();
  }

  TempGameFolder folder;
  ScriptTestKit kit;
};

TEST_F(ScriptCacheTest, ASettledFileIsCompiledOnceAndAnEditedOneAgain) {
  Write("a.txt", "Wait(1)\n", 60);
  const int32_t one = CodeCountOf("a.txt");
  // Same size and time: the kept script answers (the bytes are not read again).
  Write("a.txt", "Wait(2)\n", 60);
  ScriptFrame frame;
  ASSERT_TRUE(ScriptFileLoad(frame, "a.txt"));
  EXPECT_EQ(frame.CodeCount(), one);
  // Another size: compiled again.
  Write("a.txt", "Wait(1)\nWait(2)\n", 60);
  EXPECT_GT(CodeCountOf("a.txt"), one);
}

TEST_F(ScriptCacheTest, AFreshFileIsReadAtEveryLoad) {
  Write("b.txt", "Wait(1)\n", 0);
  const int32_t one = CodeCountOf("b.txt");
  Write("b.txt", "Wait(1)\nWait(3)\n", 0);
  EXPECT_GT(CodeCountOf("b.txt"), one);
}

TEST_F(ScriptCacheTest, EachFrameHasItsOwnCopyOfTheScript) {
  Write("c.txt", "Wait(7)\n", 60);
  ScriptFrame first, second;
  ASSERT_TRUE(ScriptFileLoad(first, "c.txt"));
  ASSERT_TRUE(ScriptFileLoad(second, "c.txt"));
  ASSERT_FALSE(first.script.Pool().empty());
  first.script.PoolIntegerSet(0, -1);
  EXPECT_NE(second.script.Pool(), first.script.Pool());
  EXPECT_EQ(first.label_index, second.label_index);
}

TEST_F(ScriptCacheTest, TheLabelIndexKeepsEachLabelsFirstWord) {
  CompiledScript script;
  script.pool = {'a', 0, 'b', 0};
  script.tokens.resize(3);
  script.tokens[0].kind = ScriptTokenKind::StringLiteral;  // not a label
  script.tokens[0].name = 0;
  script.tokens[1].kind = ScriptTokenKind::Word;
  script.tokens[1].name = 0;
  script.tokens[2].kind = ScriptTokenKind::Word;
  script.tokens[2].name = 0;
  const ScriptLabelIndex index = ScriptLabelIndexBuild(script);
  ASSERT_EQ(index.size(), 1u);
  EXPECT_EQ(index.at("a"), 1);
}

}  // namespace
}  // namespace tarn

#include "script/script_cache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <string>

#include "platform/cp932.h"
#include "script/script_context.h"
#include "script/script_executor.h"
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

// A kept script of one literal (5) and one value cell: `record` records them, `give` stores
// the stand-in result into the literal or the cell.
struct SharedScript {
  TnsBuilder b;
  uint32_t record = b.Command("StringLength");
  uint32_t give = b.Command("Random");
  uint32_t literal = b.IntegerLiteral(5);
  uint32_t cell = b.ValueCell();
};

TEST_F(ScriptCacheTest, AFramesWritesAreItsOwn) {
  CommandHandlerOverride record{"StringLength", ScriptTestKit::Record};
  CommandHandlerOverride give{"Random", ScriptTestKit::Give};
  enum Target { None, Literal, Cell };
  for (Target target : {None, Literal, Cell}) {
    SCOPED_TRACE(target);
    ScriptCacheClear();
    SharedScript s;
    s.b.Instruction(s.record, {s.literal});
    if (target != None) {
      s.b.Statement(target == Literal ? s.literal : s.cell);
      s.b.Instruction(s.give, {});
    }
    s.b.Instruction(s.record, {s.literal, s.cell});
    const std::vector<uint8_t> file = s.b.File();
    Write("shared.tns", std::string(file.begin(), file.end()), 60);
    ScriptFrame held;
    ASSERT_TRUE(ScriptFileLoad(held, "shared.tns"));
    for (int call = 0; call < 2; ++call) {
      ScriptTestKit::records.clear();
      ScriptTestKit::give = IntegerValue(9);
      ScriptFrame& frame = *ScriptFramePush(*kit.context);
      ASSERT_TRUE(ScriptFileLoad(frame, "shared.tns"));
      ScriptExecute(*kit.context);
      // Every call starts from the kept script, whatever the call before it wrote.
      ASSERT_EQ(ScriptTestKit::records.size(), 2u);
      EXPECT_EQ(ScriptTestKit::records[0][0].integer, 5);
      EXPECT_EQ(ScriptTestKit::records[1][0].integer, target == Literal ? 9 : 5);
      EXPECT_EQ(ScriptTestKit::records[1][1].has_integer, target == Cell);
      ScriptFrameRemove(*kit.context, &frame);
    }
    // Nor does a frame of the same script that lives alongside see the writes.
    int32_t number = 0;
    ASSERT_TRUE(held.PoolIntegerGet(s.b.ValueOffset(s.literal), number));
    EXPECT_EQ(number, 5);
    EXPECT_EQ(held.TokenAt(s.cell)->kind, ScriptTokenKind::ValueCell);
  }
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

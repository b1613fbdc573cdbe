#include "script/frame_script.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/cp932.h"
#include "support/script_test_kit.h"
#include "support/tns_builder.h"

namespace tarn {
namespace {

TEST(FrameScriptTest, CellsLieApartUnlessABrokenFileOverlapsThem) {
  CompiledScript compiled;
  ASSERT_TRUE(ScriptCompileText(
      Utf8ToCp932("scene\nFlag[Flag[1] + 1] = Random(3) + 1\nIf(Flag[2] = 1) {\n  Wait(1)\n}\n"
                  "String[0] = \"text\"\nScriptJump(scene)\n"),
      compiled));
  EXPECT_TRUE(ScriptCellsApart(compiled));

  struct Case {
    const char* name;
    int32_t shift;  // where a second token's integer starts, from the literal's cell
    uint32_t kind;
    bool apart;
  };
  const Case cases[] = {
      {"a word's slot in the cell", 1, 1, false}, {"a word's slot on the cell", 0, 1, true},
      {"a text in the cell", 3, 5, false},        {"a name in the cell", 2, 6, false},
      {"a text after the cell", 4, 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TnsBuilder b;
    b.Command("Wait");
    const uint32_t literal = b.IntegerLiteral(0x41414141);  // no NUL: a text would run on
    b.StringLiteral("tail");
    const uint32_t at = b.ValueOffset(literal) + uint32_t(c.shift);
    // A StringLiteral's text is its value, a FlagArray's its name.
    b.Raw(c.kind, c.kind == 6 ? at : 0, c.kind == 6 ? 0 : at, 0);
    EXPECT_EQ(ScriptCellsApart(b.Script()), c.apart);
  }
}

// A literal (7) and a value cell, kept and shared by two frames' scripts.
struct Shared {
  Shared(CompiledScript script, bool apart) {
    auto kept = std::make_shared<const CompiledScript>(std::move(script));
    writer = FrameScript(kept, apart);
    reader = FrameScript(kept, apart);
  }
  FrameScript writer, reader;
};

TEST(FrameScriptTest, WritesReadBackInTheWriterOnlyAndGoIntoItsPoolBytes) {
  TnsBuilder b;
  const uint32_t literal = b.IntegerLiteral(7);
  const uint32_t cell = b.ValueCell();
  const uint32_t offset = b.ValueOffset(literal);
  for (bool apart : {true, false}) {
    SCOPED_TRACE(apart);
    Shared s(b.Script(), apart);
    s.writer.PoolIntegerSet(offset, -2);
    s.writer.TokenWrite(cell)->kind = ScriptTokenKind::ValueCellInteger;
    int32_t number = 0;
    ASSERT_TRUE(s.writer.PoolIntegerGet(offset, number));
    EXPECT_EQ(number, -2);
    EXPECT_EQ(s.writer.TokenAt(cell)->kind, ScriptTokenKind::ValueCellInteger);
    // A copy of the writer goes on from its writes, apart from it.
    FrameScript copy = s.writer;
    copy.PoolIntegerSet(offset, 3);
    ASSERT_TRUE(s.writer.PoolIntegerGet(offset, number));
    EXPECT_EQ(number, -2);
    const std::vector<uint8_t> bytes = s.writer.PoolBytes();
    std::memcpy(&number, bytes.data() + offset, sizeof number);
    EXPECT_EQ(number, -2);
    ASSERT_TRUE(s.reader.PoolIntegerGet(offset, number));
    EXPECT_EQ(number, 7);
    EXPECT_EQ(s.reader.TokenAt(cell)->kind, ScriptTokenKind::ValueCell);
    const auto& pool = b.Script().pool;
    EXPECT_EQ(s.reader.PoolBytes(), std::vector<uint8_t>(pool.begin(), pool.end()));
  }
}

// In a broken file whose literal lies inside a text, a write changes the text, as a write
// into the pool itself would: in the writer only.
TEST(FrameScriptTest, AWriteIntoATextIsSeenInThatText) {
  TnsBuilder b;
  const uint32_t text = b.StringLiteral("abcdefg");
  const uint32_t offset = b.ValueOffset(text) + 2;
  b.Raw(4, 0, offset, 0);  // a literal over "cdef"
  FrameScript reader = b.Script();
  ASSERT_FALSE(ScriptCellsApart(b.Script()));
  FrameScript writer = reader;
  writer.PoolIntegerSet(offset, 0x00585858);  // "XXX" and a NUL
  EXPECT_STREQ(writer.PoolTextAt(b.ValueOffset(text)), "abXXX");
  EXPECT_STREQ(reader.PoolTextAt(b.ValueOffset(text)), "abcdefg");
}

}  // namespace
}  // namespace tarn

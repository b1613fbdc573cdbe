#include "shell/text_scan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

namespace tarn {
namespace {

TEST(TextScanTest, DbcsCharFindSkipsSecondBytes) {
  const char text[] = "\x83\x5C\\x";  // ソ (second byte 0x5C), then a real backslash
  EXPECT_EQ(DbcsCharFind(text, '\\'), text + 2);
  EXPECT_EQ(DbcsCharFind(text, 'x'), text + 3);
  EXPECT_EQ(DbcsCharFind(text, 'z'), nullptr);
  EXPECT_EQ(DbcsCharFind("", 'a'), nullptr);
  EXPECT_EQ(DbcsCharFind("abc", '\0'), nullptr);
  // A lead byte just before the end does not carry the scan past the NUL.
  const char tail[] = "a\x82";
  EXPECT_EQ(DbcsCharFind(tail, '\x82'), tail + 1);
}

TEST(TextScanTest, StringFieldGet) {
  struct Case {
    std::string_view text;
    char separator;
    int32_t index;
    std::optional<std::string> field;
  };
  const Case cases[] = {
      {"a.wav\tb.ogg\tc.wav", '\t', 0, "a.wav"},
      {"a.wav\tb.ogg\tc.wav", '\t', 2, "c.wav"},
      {"a\t\tc", '\t', 1, ""},  // empty between two separators
      {"a\tb", '\t', 2, std::nullopt},
      {"a\t", '\t', 1, std::nullopt},
      {"", '\t', 0, std::nullopt},
      {"a\tb", '\t', -1, "a"},
      {"\x83\x5C\\x", '\\', 0, "\x83\x5C"},  // a second byte 0x5C does not separate
      {"\x83\x5C\\x", '\\', 1, "x"},
      {"ab\x82", '\x82', 1, std::nullopt},  // a lone lead byte at the end is a byte
      {std::string_view("a\0\tb", 4), '\t', 1, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " #" + std::to_string(c.index));
    EXPECT_EQ(StringFieldGet(c.text, c.separator, c.index), c.field);
  }
}

TEST(TextScanTest, StringWordGetReadsCommandLines) {
  struct Case {
    const char* text;
    int32_t number;
    const char* word;
    int32_t count;
  };
  const Case cases[] = {
      {"tarn \"My Game\" -systemconfig", 2, "My Game", 3},
      {"tarn \"My Game\" -systemconfig", 3, "-systemconfig", 3},
      {"   a   b  ", 2, "b", 2},
      {"a\"b c\"d e", 1, "ab cd", 2},
      {"a \"\" b", 2, "", 3},
      {"a b", 3, "", 2},
      {"a b", 0, "", 2},
      {"", 1, "", 0},
      {"x \x83\x5C\x83\x41", 2, "\x83\x5C\x83\x41", 2},
      {"x \x82", 2, "\x82", 2},  // a lead byte before the end
      {"\"unclosed quote", 1, "unclosed quote", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " #" + std::to_string(c.number));
    char output[64];
    int32_t count = -1;
    EXPECT_EQ(StringWordGet(c.text, c.number, output, sizeof output, &count),
              int32_t(std::strlen(c.word) + 1));
    EXPECT_STREQ(output, c.word);
    EXPECT_EQ(count, c.count);
  }
}

TEST(TextScanTest, StringWordGetNeverWritesPastTheCapacity) {
  char output[4] = {'#', '#', '#', '#'};
  EXPECT_EQ(StringWordGet("abcdef", 1, output, 4), 4);
  EXPECT_STREQ(output, "abc");
  // Never half a double-byte character.
  EXPECT_EQ(StringWordGet("a\x83\x41", 1, output, 3), 2);
  EXPECT_STREQ(output, "a");
  int32_t count = 0;
  EXPECT_EQ(StringWordGet("a b c", 1, nullptr, 0, &count), 0);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(StringWordGet(nullptr, 1, output, sizeof output, &count), -1);
  EXPECT_EQ(count, 0);
}

}  // namespace
}  // namespace tarn

#include "platform/cp932.h"

#include <gtest/gtest.h>

#include <string>

namespace tarn {
namespace {

TEST(Cp932Test, StepperNeverStepsOverTheEnd) {
  // "Aア\x82" : one byte, two bytes, then a lead byte just before the NUL.
  const char text[] = "A\x83\x41\x82";
  const char* p = text;
  EXPECT_EQ(Cp932CharLength(p), 1u);
  p = Cp932CharNext(p);
  EXPECT_EQ(Cp932CharLength(p), 2u);
  p = Cp932CharNext(p);
  EXPECT_EQ(Cp932CharLength(p), 1u);
  p = Cp932CharNext(p);
  EXPECT_EQ(p, text + 4);
  EXPECT_EQ(Cp932CharLength(p), 0u);
  EXPECT_EQ(Cp932CharNext(p), p);

  const std::string_view sized(
      "\x83\x41"
      "\xB1"
      "\x82",
      4);  // ア, half-width ｱ, a lone lead byte
  EXPECT_EQ(Cp932CharLength(sized, 0), 2u);
  EXPECT_EQ(Cp932CharLength(sized, 2), 1u);
  EXPECT_EQ(Cp932CharLength(sized, 3), 1u);
  EXPECT_EQ(Cp932CharLength(sized, 4), 0u);
  // A lead byte before an embedded NUL does not take the NUL along either.
  EXPECT_EQ(Cp932CharLength(std::string_view("\x82\0x", 3), 0), 1u);
  // The lead-byte table is fixed: 0x80, 0xA0 and 0xFD..0xFF are single bytes.
  EXPECT_FALSE(Cp932IsLeadByte(0x80));
  EXPECT_TRUE(Cp932IsLeadByte(0x81));
  EXPECT_TRUE(Cp932IsLeadByte(0x9F));
  EXPECT_FALSE(Cp932IsLeadByte(0xA0));
  EXPECT_TRUE(Cp932IsLeadByte(0xE0));
  EXPECT_TRUE(Cp932IsLeadByte(0xFC));
  EXPECT_FALSE(Cp932IsLeadByte(0xFD));
}

struct Mapping {
  const char* cp932;
  char32_t unicode;
};

// Characters that only the Windows code page has, and the ones Shift-JIS maps differently.
constexpr Mapping kMappings[] = {
    {"\x5C", U'\\'},          // stays a backslash, not a yen sign
    {"\x7E", U'~'},           //
    {"\xA1", 0xFF61},         // half-width katakana
    {"\xB1", 0xFF71},         //
    {"\xDF", 0xFF9F},         //
    {"\x87\x40", 0x2460},     // NEC special: circled one
    {"\x87\x94", 0x2211},     // NEC special: n-ary summation
    {"\xFA\x40", 0x2170},     // IBM extension: small roman numeral one
    {"\x81\x60", 0xFF5E},     // wave dash as full-width tilde
    {"\x81\x5F", U'\uFF3C'},  // full-width reverse solidus
    {"\x82\xA0", 0x3042},     // hiragana a
    {"\x88\x9F", 0x4E9C},     // first level-1 kanji
};

TEST(Cp932Test, ConvertsWindowsCharactersBothWays) {
  for (const Mapping& m : kMappings) {
    SCOPED_TRACE(m.cp932);
    const std::u32string utf32 = Cp932ToUtf32(m.cp932);
    ASSERT_EQ(utf32.size(), 1u);
    EXPECT_EQ(utf32[0], m.unicode);
    const std::string utf8 = Cp932ToUtf8(m.cp932);
    EXPECT_EQ(Utf8ToCp932(utf8), m.cp932);
    const std::string_view bytes(m.cp932);
    const uint16_t code = bytes.size() == 2 ? uint16_t(uint8_t(bytes[0]) << 8 | uint8_t(bytes[1]))
                                            : uint8_t(bytes[0]);
    EXPECT_EQ(Cp932CodeToUnicode(code), m.unicode);
  }
}

TEST(Cp932Test, BadInputIsReplacedNotDropped) {
  // A lead byte at the end, and an unassigned double-byte code inside a text.
  EXPECT_EQ(Cp932ToUtf32("A\x82"), U"A\uFFFD");
  EXPECT_EQ(Cp932ToUtf8("\x85\x40Z"), "\xEF\xBF\xBDZ");
  EXPECT_EQ(Cp932CodeToUnicode(0x8540), 0u);
  // A lead byte followed by a byte that cannot be a trail byte loses only itself.
  EXPECT_EQ(Cp932ToUtf8(std::string_view("\x82\x0A"
                                         "b",
                                         3)),
            "\xEF\xBF\xBD\nb");
  // Embedded NULs survive a sized conversion.
  EXPECT_EQ(Cp932ToUtf8(std::string_view("a\0b", 3)), std::string("a\0b", 3));
  // No CP932 form, and broken UTF-8: a question mark each.
  EXPECT_EQ(Utf8ToCp932("x\xC3\xA9y"), "x?y");
  EXPECT_EQ(Utf8ToCp932("\xFF\xE3\x81"), "??");
  EXPECT_EQ(Cp932ToUtf8(""), "");
}

TEST(Cp932Test, DuplicateCodesConvertToOneForm) {
  // NEC-selected and IBM forms of one kanji both read; writing gives the IBM form, as Windows does.
  EXPECT_EQ(Cp932ToUtf32("\xED\x40"), U"\u7E8A");
  EXPECT_EQ(Cp932ToUtf32("\xFA\x5C"), U"\u7E8A");
  EXPECT_EQ(Utf8ToCp932("\xE7\xBA\x8A"), "\xFA\x5C");
}

}  // namespace
}  // namespace tarn

#include "script/script_converter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "script/script_executor.h"
#include "script/script_file.h"
#include "support/script_test_kit.h"
#include "support/temp_game_folder.h"

namespace tarn {
namespace {

// A converter that answers by script name: "convert.txt" gets new text, "null.txt" a success
// without a block, "refuse.txt" a failure that still hands over a block.
constexpr char kConverterSource[] = R"(
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
static void* Block(const char* text) {
  uint32_t size = (uint32_t)strlen(text);
  uint8_t* block = malloc(4 + size);
  memcpy(block, &size, 4);
  memcpy(block + 4, text, size);
  return block;
}
uint8_t ScriptPreConvert(const char* name, const uint8_t* data, uint32_t size, uint32_t reserved,
                         void** handle) {
  (void)data; (void)size;
  if (reserved != 0 || *handle != 0) return 0;
  if (strcmp(name, "convert.txt") == 0) { *handle = Block("Flag[2] = 4"); return 1; }
  if (strcmp(name, "null.txt") == 0) return 1;
  *handle = Block("Flag[2] = 99");
  return 0;
}
)";

TEST(ScriptConverterTest, ConvertedTextReplacesTheFileOnlyWhenHandedOver) {
  TempGameFolder folder;
  folder.Write("conv.c", kConverterSource);
  if (std::system("cc -shared -fPIC -o Text2tns.so conv.c 2>/dev/null") != 0) {
    GTEST_SKIP() << "no C compiler to build the converter";
  }
  ScriptTestKit kit;
  ScriptConverterLoad();
  struct Case {
    const char* name;
    int32_t flag;
  };
  for (const Case& c : {Case{"convert.txt", 4}, Case{"null.txt", 3}, Case{"refuse.txt", 3}}) {
    SCOPED_TRACE(c.name);
    folder.Write(c.name, "Flag[2] = 3");
    kit.context->flags[2] = 0;
    ScriptFileCall(*kit.context, c.name);
    ScriptFrameListRun(*kit.context);
    EXPECT_EQ(kit.context->flags[2], c.flag);
  }
  ScriptConverterUnload();

  // Without the library the file is compiled as it stands.
  ScriptFileCall(*kit.context, "convert.txt");
  ScriptFrameListRun(*kit.context);
  EXPECT_EQ(kit.context->flags[2], 3);
}

}  // namespace
}  // namespace tarn

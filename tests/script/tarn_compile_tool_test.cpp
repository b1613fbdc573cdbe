/*
 * Runs the tarn-compile program as a child process and compares what it leaves on disk and prints
 * with what ScriptCompileText gives in this process for the same bytes. The tool gets bare file
 * names, so the test needs the temporary folder to be the current directory while the commands
 * run. The compiled file is read back and compared part by part, then the listing, and last comes
 * a script that must be refused.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/cp932.h"
#include "platform/file_io.h"
#include "script/compiled_script.h"
#include "script/compiled_script_file.h"
#include "script/script_compiler.h"
#include "script/script_compiler_listing.h"
#include "support/script_test_kit.h"
#include "support/temp_game_folder.h"

namespace tarn {
namespace {

const std::string kTool = std::string(TARN_BINARY_DIR) + "/tools/tarn-compile";

// Appends whatever fread delivers until it returns 0, so output longer than the 4096-byte buffer
// is kept whole. A pipe that cannot be opened gives an empty string, and the exit status from
// pclose is dropped, so a caller notices a failed command only by its text.
std::string CommandOutput(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// The tool's ".tns" file reads back as the compiler's own output, and its listing is the
// compiler's listing in UTF-8.
TEST(TarnCompileToolTest, WritesTheCompiledScriptAndListsIt) {
  TempGameFolder folder;
  const std::string text = Utf8ToCp932(
      "開始 Flag[1] = Random(3) + 1 If(Flag[1] = 2) { StrOut(\"二\") } else { ScriptJump(開始) }");
  folder.Write("start.txt", text);
  CompiledScript expected;
  ASSERT_TRUE(ScriptCompileText(text, expected));

  ASSERT_EQ(std::system((kTool + " start.txt 2>/dev/null").c_str()), 0);
  FileReadResult file = FileReadHostPath("start.tns");
  ASSERT_TRUE(file.ok);
  CompiledScript read;
  ASSERT_TRUE(CompiledScriptFileRead(file.data, read));
  EXPECT_EQ(read.code, expected.code);
  // This has to stop the test on a mismatch, because the loop below uses one index for both lists.
  ASSERT_EQ(read.tokens.size(), expected.tokens.size());
  for (size_t i = 0; i < read.tokens.size(); ++i) {
    EXPECT_EQ(read.tokens[i].kind, expected.tokens[i].kind) << i;
    EXPECT_EQ(read.tokens[i].name, expected.tokens[i].name) << i;
    EXPECT_EQ(read.tokens[i].value, expected.tokens[i].value) << i;
    EXPECT_EQ(read.tokens[i].extra, expected.tokens[i].extra) << i;
  }
  EXPECT_EQ(read.pool, expected.pool);
  EXPECT_EQ(read.value_cell_count, expected.value_cell_count);

  EXPECT_EQ(CommandOutput(kTool + " --list start.txt 2>/dev/null"),
            Cp932ToUtf8(ScriptListingWrite(expected)));
  // A text that fails its checks writes nothing.
  folder.Write("broken.txt", "Wait(1");
  EXPECT_NE(std::system((kTool + " broken.txt 2>/dev/null").c_str()), 0);
  EXPECT_FALSE(FileReadHostPath("broken.tns").ok);
}

}  // namespace
}  // namespace tarn

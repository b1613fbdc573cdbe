/*
 * Runs the save file dialog on scripted answers and checks which names it accepts and in what form
 * they come back. Each row sets TARN_DIALOG, resets the dialog queue to take it up, and prepares
 * the message box answers before the call.
 */
#include "platform/save_file_dialog.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "platform/dialog.h"
#include "support/message_box_capture.h"
#include "support/temp_game_folder.h"

namespace tarn {
namespace {

struct Case {
  const char* what;
  const char* dialog_answer;
  const char* box_answers;
  bool chosen;
  // Answers are typed in UTF-8 but the name is returned in CP932: the kanji bytes E5 B1 B1 come
  // back as 8E 52. A character that CP932 lacks makes the dialog refuse the name.
  const char* name;  // CP932 when chosen
};

TEST(SaveFileDialogTest, TheAnswerIsCheckedAsATypedName) {
  TempGameFolder folder;
  folder.Write("old.txt", std::string_view("old"));
  folder.Write("locked.txt", std::string_view("locked"));
  // Mode 0444 removes write permission, so this file is refused without an overwrite question.
  chmod((folder.path() / "locked.txt").c_str(), 0444);
  const Case cases[] = {
      {"a new name", "name=Out\\new.txt", "", true, "Out\\new.txt"},
      {"over an existing file, yes", "name=old.txt", "yes", true, "old.txt"},
      {"over an existing file, no", "name=old.txt", "no", false, ""},
      {"a read-only file", "name=locked.txt", "", false, ""},
      {"out of the game folder", "name=..\\x.txt", "", false, ""},
      {"an absolute path", "name=/tmp/x.txt", "", false, ""},
      {"no CP932 form", "name=\xed\x95\x9c.txt", "", false, ""},
      {"a kanji name", "name=\xe5\xb1\xb1.txt", "", true, "\x8e\x52.txt"},
      {"cancelled", "close", "", false, ""},
      {"no answer", "", "", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setenv("TARN_DIALOG", c.dialog_answer, 1);
    DialogQueueReset();
    MessageBoxCapture boxes(c.box_answers);
    SaveFileDialogRecord record;
    record.title = "\x83\x74\x83\x40\x83\x43\x83\x8b";
    record.file_name = "start.txt";
    EXPECT_EQ(SaveFileDialogRun(record), c.chosen);
    if (c.chosen) {
      EXPECT_EQ(record.file_name, c.name);
      EXPECT_FALSE(record.host_path.empty());
    }
  }
  unsetenv("TARN_DIALOG");
  DialogQueueReset();
}

}  // namespace
}  // namespace tarn

#include "platform/message_box.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <sstream>
#include <thread>
#include <vector>

namespace tarn {
namespace {

void QueueSet(const char* words) {
  setenv("TARN_MESSAGEBOX", words, 1);
  MessageBoxQueueReset();
}

TEST(MessageBoxTest, QueueAnswersWordByWordThenSafeDefaults) {
  QueueSet("yes, RETRY ,bogus,,retry,ok");
  struct Case {
    MessageBoxButtons buttons;
    int answer;
  };
  const Case cases[] = {
      {MessageBoxButtons::YesNo, IDYES},
      {MessageBoxButtons::AbortRetryIgnore, IDRETRY},
      {MessageBoxButtons::OkCancel, IDCANCEL},  // not a word of any box
      {MessageBoxButtons::YesNo, IDNO},         // empty word
      {MessageBoxButtons::YesNo, IDNO},         // "retry" is not a button of this box
      {MessageBoxButtons::Ok, IDOK},
      // The queue is empty: every set gives its safe answer.
      {MessageBoxButtons::Ok, IDOK},
      {MessageBoxButtons::OkCancel, IDCANCEL},
      {MessageBoxButtons::YesNo, IDNO},
      {MessageBoxButtons::RetryCancel, IDCANCEL},
      {MessageBoxButtons::AbortRetryIgnore, IDIGNORE},
  };
  testing::internal::CaptureStderr();
  for (const Case& c : cases) EXPECT_EQ(MessageBoxShow("c", "t", c.buttons), c.answer);
  testing::internal::GetCapturedStderr();

  // A reset reads the variable again from its start.
  QueueSet("abort");
  testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBoxShow("c", "t", MessageBoxButtons::AbortRetryIgnore), IDABORT);
  testing::internal::GetCapturedStderr();
}

TEST(MessageBoxTest, StderrLineIsUtf8WithEscapes) {
  QueueSet("");
  // "エラー" in CP932, and a text with every character that must be escaped.
  testing::internal::CaptureStderr();
  MessageBoxShow("\x83\x47\x83\x89\x81\x5B", "a\\b\tc\r\nd\ne", MessageBoxButtons::YesNo);
  MessageBoxShow("File Access Error", "", MessageBoxButtons::AbortRetryIgnore,
                 MessageBoxIcon::Error);
  EXPECT_EQ(
      testing::internal::GetCapturedStderr(),
      "messagebox\t\xE3\x82\xA8\xE3\x83\xA9\xE3\x83\xBC\ta\\\\b\\tc\\nd\\ne\tyesno\tno\tnone\n"
      "messagebox\tFile Access Error\t\tabortretryignore\tignore\terror\n");
}

TEST(MessageBoxTest, TheIconIsTheLastFieldOfTheLine) {
  QueueSet("");
  const struct {
    MessageBoxIcon icon;
    const char* word;
  } cases[] = {{MessageBoxIcon::Error, "error"},
               {MessageBoxIcon::Warning, "warning"},
               {MessageBoxIcon::Information, "information"},
               {MessageBoxIcon::Question, "question"}};
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    MessageBoxShow("c", "t", MessageBoxButtons::Ok, c.icon);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string("messagebox\tc\tt\tok\tok\t") + c.word + "\n");
  }
}

TEST(MessageBoxTest, NeverBlocksWhenSetOrWithoutAReachableDisplay) {
  // Even with a display named, a set variable answers from the queue at once.
  setenv("DISPLAY", ":4711", 1);
  unsetenv("SDL_VIDEODRIVER");
  QueueSet("");
  testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBoxShow("c", "t", MessageBoxButtons::OkCancel), IDCANCEL);
  testing::internal::GetCapturedStderr();
  // Unset, with a display that cannot be reached: the failed box gives the safe answer.
  unsetenv("TARN_MESSAGEBOX");
  MessageBoxQueueReset();
  testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBoxShow("c", "t", MessageBoxButtons::YesNo), IDNO);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "messagebox\tc\tt\tyesno\tno\tnone\n");
  // Unset with no display: the safe answer too.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  MessageBoxQueueReset();
  testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBoxShow("c", "t", MessageBoxButtons::RetryCancel), IDCANCEL);
  testing::internal::GetCapturedStderr();
}

TEST(MessageBoxTest, BoxesFromManyThreadsTakeEachWordOnceAndWriteWholeLines) {
  constexpr int kThreads = 8, kBoxes = 25, kQueued = 60;
  std::string words;
  for (int i = 0; i < kQueued; ++i) words += i ? ",ok" : "ok";
  QueueSet(words.c_str());
  std::atomic<int> oks = 0;
  testing::internal::CaptureStderr();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kBoxes; ++i) {
        if (MessageBoxShow("caption", "text", MessageBoxButtons::OkCancel) == IDOK) ++oks;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::istringstream lines(testing::internal::GetCapturedStderr());
  EXPECT_EQ(oks, kQueued);
  int ok_lines = 0, cancel_lines = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line == "messagebox\tcaption\ttext\tokcancel\tok\tnone") {
      ++ok_lines;
    } else {
      EXPECT_EQ(line, "messagebox\tcaption\ttext\tokcancel\tcancel\tnone");
      ++cancel_lines;
    }
  }
  EXPECT_EQ(ok_lines, kQueued);
  EXPECT_EQ(cancel_lines, kThreads * kBoxes - kQueued);
}

}  // namespace
}  // namespace tarn

// The sample game played from start to end: the engine's entry function runs on this thread as
// the UI thread, and a reader thread looks at the text window and clicks through the test seam.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/sample_game_kit.h"

namespace tarn {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How far glyphs (ruby included) came to the frame of the text window's panel.
constexpr int32_t kPanelFrame = 2;
std::atomic<int32_t> glyphs_nearest_frame = INT32_MAX;

// The characters the text window shows, as UTF-8, noting how near the panel's frame they came.
std::string ShownText() {
  return SampleGame::ShownText([](const GraphicLayer& layer, const Sprite& sprite) {
    const int32_t room =
        std::min(sprite.y, layer.image.height - (sprite.y + sprite.height)) - kPanelFrame;
    if (room < glyphs_nearest_frame) glyphs_nearest_frame = room;
  });
}

// On the text window's second line, where a choice's first item stands.
void Click() {
  SampleGame::Click(320, 430);
}

TEST(SampleGameTest, ClickingThroughThePagesAndTheChoiceEndsAtTheConfirmation) {
  SampleGame game;
  ASSERT_TRUE(std::filesystem::exists(game.folder().path() / "start.tns"));

  std::vector<std::string> pages;
  const int code = game.Play([&] {
    // A pause inside a page is the same page seen again later, longer.
    const auto page_note = [&](const std::string& text) {
      if (!pages.empty() && text.rfind(pages.back(), 0) == 0) {
        pages.back() = text;
      } else {
        pages.push_back(text);
      }
    };
    // A page is waiting for the click when its text stops growing.
    std::string last;
    std::string last_shown;
    auto since = Clock::now();
    while (!game.Over()) {
      std::this_thread::sleep_for(milliseconds(20));
      const std::string text = ShownText();
      if (text != last) {
        last = text;
        if (!text.empty()) last_shown = text;
        since = Clock::now();
        continue;
      }
      if (text.empty() || Clock::now() - since < milliseconds(800)) continue;
      page_note(text);
      Click();
      since = Clock::now();
    }
    // The last page ends the game by itself, perhaps before it was seen standing.
    if (!last_shown.empty()) page_note(last_shown);
  });

  EXPECT_EQ(code, 0);
  ASSERT_EQ(pages.size(), 5u);
  EXPECT_EQ(pages[0].rfind("Welcome to tarn", 0), 0u) << pages[0];
  EXPECT_NE(pages[0].find("and a click turns the page."), std::string::npos) << pages[0];
  // The choice: the question with its items, then the first item's own line.
  EXPECT_EQ(pages[1].rfind("Which way?", 0), 0u) << pages[1];
  EXPECT_EQ(pages[2], "Which way?You climb towards the light.");
  // Page two: the ruby reading first after its base, the hung full stop, the coloured words.
  EXPECT_EQ(pages[3].rfind("漢字かんじには", 0), 0u) << pages[3];
  EXPECT_NE(pages[3].find("二十三字。句点"), std::string::npos) << pages[3];
  EXPECT_NE(pages[3].find("色も変えられます。"), std::string::npos) << pages[3];
  // Page three: the date and the play time as text.
  EXPECT_EQ(pages[4].rfind("今日は", 0), 0u) << pages[4];
  EXPECT_NE(pages[4].find("プレイ時間は"), std::string::npos) << pages[4];
  // No glyph, the ruby over the first line neither, reaches into the panel's frame.
  EXPECT_GE(glyphs_nearest_frame, 0);
}

}  // namespace
}  // namespace tarn

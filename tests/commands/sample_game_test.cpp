// The sample game played from start to end in either renderer: the engine's entry function runs
// on this thread as the UI thread, and a reader thread looks at the text window, compares the
// frame on screen with the software composition, and clicks through the test seam, paging back
// through the history once on the way.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "graphics/display_device.h"
#include "graphics/display_test_window.h"
#include "graphics/frame_clock.h"
#include "graphics/graphic_layer_manager.h"
#include "graphics/graphic_layers_compose.h"
#include "graphics/render_lock.h"
#include "platform/edit_control.h"
#include "platform/presenter.h"
#include "platform/ui_test_seam.h"
#include "platform/window_system.h"
#include "savedata/system_data.h"
#include "shell/game_window.h"
#include "shell/system_environment.h"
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

// The first glyph of the text window: the viewer draws pages with glyphs of its own.
const Sprite* FirstGlyph() {
  GameWindow& window = GameWindowGet();
  RecursiveLockGuard guard(RenderLockGet());
  GraphicLayer* layer = window.layer_manager == nullptr
                            ? nullptr
                            : GraphicLayerFind(*window.layer_manager, kTextWindowLayer);
  for (int32_t i = 0; layer != nullptr && i < layer->spriteCount; ++i) {
    const Sprite* sprite = layer->sprites[size_t(i)].get();
    if (sprite != nullptr && sprite->kind == kSpriteRenderedText) return sprite;
  }
  return nullptr;
}

// Does `act` until `done` holds, again every half second when `again` (false after ten seconds).
bool Until(const std::function<void()>& act, const std::function<bool()>& done, bool again = true) {
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  for (bool first = true; Clock::now() < deadline; first = false) {
    if (first || again) act();
    for (int i = 0; i < 25; ++i) {
      if (done()) return true;
      std::this_thread::sleep_for(milliseconds(20));
    }
  }
  return false;
}

constexpr const char* kAfterChoice = "Which way?You climb towards the light.";

// In the wait after the choice: the History button above the panel opens the viewer on the page
// on screen, Left steps back to page one, and a right click comes back to the wait. Each input is
// given once, to a waiting viewer: a second Left would step past page one, and a click the viewer
// did not take would turn the page behind it.
std::string HistoryVisit() {
  const Sprite* on_screen = FirstGlyph();
  const WindowHandle handle = GameWindowGet().handle;
  if (!Until([] { SampleGame::Click(440, 364); }, [&] { return FirstGlyph() != on_screen; },
             false)) {
    return "the viewer did not open";
  }
  if (!Until([] {}, [] { return ShownText() == kAfterChoice && SampleGame::Waiting(); }, false)) {
    return "the viewer opened on " + ShownText();
  }
  const auto left = [&] {
    TestKeyPush(handle, "Left", true);
    TestKeyPush(handle, "Left", false);
    TestEventFence();
  };
  if (!Until(
          left, [] { return ShownText().rfind("Welcome", 0) == 0 && SampleGame::Waiting(); },
          false)) {
    return "Left showed " + ShownText();
  }
  const auto right_click = [&] {
    TestMouseButtonPush(handle, 3, 320, 240, true);
    TestMouseButtonPush(handle, 3, 320, 240, false);
    TestEventFence();
  };
  if (!Until(
          right_click, [&] { return FirstGlyph() == on_screen; }, false)) {
    return "the right click did not come back";
  }
  return ShownText();
}

// The name prompt's box has the keyboard focus: the name goes in as typed text, and the click
// comes once the box holds it.
void NameType() {
  const WindowHandle game = GameWindowGet().handle;
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while ((WindowFocusGet() == kNoWindow || WindowFocusGet() == game) && Clock::now() < deadline) {
    std::this_thread::sleep_for(milliseconds(10));
  }
  TestTextInputPush(game, "山田");
  while (EditControlTextGet(WindowFocusGet()) != "\x8e\x52\x93\x63" && Clock::now() < deadline) {
    std::this_thread::sleep_for(milliseconds(10));
  }
}

// Presents the whole window now and compares what the renderer in use drew with the software
// composition of the same layers, which is the GDI frame: the largest channel difference, or
// nothing when presentation is held. A moving layer is drawn filtered at its fractional place
// in Direct3D and at the whole pixel in software, so for the comparison it stands at that pixel.
std::optional<int> FrameDifference(bool& direct3d) {
  GameWindow& window = GameWindowGet();
  RecursiveLockGuard guard(RenderLockGet());
  if (window.layer_manager == nullptr) return std::nullopt;
  GraphicLayerManager& manager = *window.layer_manager;
  struct Place {
    GraphicLayer* layer;
    double x, y;
  };
  std::vector<Place> moving;
  for (GraphicLayer* layer = manager.first; layer != nullptr; layer = layer->next) {
    if (layer->moveMode == 0) continue;
    moving.push_back({layer, layer->x, layer->y});
    layer->x = std::trunc(layer->x);
    layer->y = std::trunc(layer->y);
  }
  DirtyRectAll(manager);
  PresenterReadBackSet(true);
  const bool presented = WindowUpdate(window);
  PresenterReadBackSet(false);
  direct3d = Direct3DRendering();
  Surface software;
  const bool composed =
      presented && SurfaceCreate(software, window.width, window.height, 32) &&
      GraphicLayersCompose(manager, software, {0, 0, software.width, software.height},
                           kLayerNumberHighest, kLayerNumberLowest, kComposeSoftware);
  for (const Place& place : moving) {
    place.layer->x = place.x;
    place.layer->y = place.y;
  }
  if (!composed) return std::nullopt;
  std::vector<uint32_t> rows;
  for (int32_t y = 0; y < software.height; ++y) {
    const uint32_t* row = software.Row(software.colourPixels, y);
    rows.insert(rows.end(), row, row + software.width);
  }
  return ChannelDifference(PresenterLastFrame().pixels, rows);
}

constexpr uint32_t kRendererGdi = 0;
constexpr uint32_t kRendererDirect3D = 1;

class SampleGameTest : public testing::TestWithParam<uint32_t> {};

TEST_P(SampleGameTest, ClickingThroughThePagesAndTheChoiceEndsAtTheConfirmation) {
  SampleGame game;
  ASSERT_TRUE(std::filesystem::exists(game.folder().path() / "start.tns"));
  // The reader's renderer is kept in "System.dat", as the configuration dialog leaves it.
  SystemEnvironment configured;
  SystemEnvironmentInitialize(configured, nullptr);
  configured.configured_renderer = GetParam();
  game.folder().Write("System.dat", SystemDataBuild(configured, 0));

  std::vector<int> differences;
  bool direct3d_throughout = true;
  std::vector<std::string> pages;
  std::string history_visit;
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
    bool named = false;
    std::string compared;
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
      if (text == kAfterChoice && history_visit.empty()) {
        history_visit = HistoryVisit();
        since = Clock::now();
        continue;
      }
      page_note(text);
      // The name prompt's box is drawn over the picture, not composed: that page is not compared.
      const bool prompt = text.rfind("What is your name?", 0) == 0;
      // Each page once: after the last one the game goes on by itself.
      bool direct3d = false;
      if (text != compared && !prompt) {
        compared = text;
        if (const std::optional<int> difference = FrameDifference(direct3d)) {
          differences.push_back(*difference);
          direct3d_throughout = direct3d_throughout && direct3d;
        }
      }
      // Typed once: a slow game may show the prompt again after the click.
      if (prompt && !named) {
        NameType();
        named = true;
      }
      Click();
      since = Clock::now();
    }
    // The last page ends the game by itself, perhaps before it was seen standing.
    if (!last_shown.empty()) page_note(last_shown);
  });

  EXPECT_EQ(code, 0);
  EXPECT_EQ(history_visit, kAfterChoice);
  std::string seen;
  for (const std::string& page : pages) seen += page + "\n";
  ASSERT_EQ(pages.size(), 6u) << seen;
  EXPECT_EQ(pages[0], "What is your name? Type it, then click.");
  // Page one greets the typed name.
  EXPECT_EQ(pages[1].rfind("Welcome to tarn, 山田.", 0), 0u) << pages[1];
  EXPECT_NE(pages[1].find("and a click turns the page."), std::string::npos) << pages[1];
  // The choice: the question with its items, then the first item's own line.
  EXPECT_EQ(pages[2].rfind("Which way?", 0), 0u) << pages[2];
  EXPECT_EQ(pages[3], "Which way?You climb towards the light.");
  // Page two: the ruby reading first after its base, the hung full stop, the coloured words.
  EXPECT_EQ(pages[4].rfind("漢字かんじには", 0), 0u) << pages[4];
  EXPECT_NE(pages[4].find("二十三字。句点"), std::string::npos) << pages[4];
  EXPECT_NE(pages[4].find("色も変えられます。"), std::string::npos) << pages[4];
  // Page three: the date and the play time as text.
  EXPECT_EQ(pages[5].rfind("今日は", 0), 0u) << pages[5];
  EXPECT_NE(pages[5].find("プレイ時間は"), std::string::npos) << pages[5];
  // No glyph, the ruby over the first line neither, reaches into the panel's frame.
  EXPECT_GE(glyphs_nearest_frame, 0);
  // Every page that waited for its click, the choice included, looked as the software
  // composition does, within the rounding of GL blending.
  EXPECT_GE(differences.size(), 4u);
  for (size_t i = 0; i < differences.size(); ++i) EXPECT_LE(differences[i], 2) << "page " << i;
  EXPECT_EQ(direct3d_throughout, GetParam() == kRendererDirect3D);
}

INSTANTIATE_TEST_SUITE_P(Renderers, SampleGameTest,
                         testing::Values(kRendererGdi, kRendererDirect3D),
                         [](const testing::TestParamInfo<uint32_t>& info) {
                           return std::string(info.param == kRendererGdi ? "Gdi" : "Direct3D");
                         });

}  // namespace
}  // namespace tarn

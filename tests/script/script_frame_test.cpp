/*
 * Checks the linked stack of script frames in the context: what a pushed frame takes from the one
 * below, how removal repairs the links, and what a clear leaves in place. first_frame is the
 * bottom and current_frame the top; below and above join neighbours both ways and have to agree
 * after each change.
 */
#include "script/script_frame.h"

#include <gtest/gtest.h>

#include <memory>

#include "script/script_context.h"

namespace tarn {
namespace {

TEST(ScriptFrameTest, PushTakesThePoliciesOfTheFrameBelow) {
  auto context = std::make_unique<ScriptContext>();
  ScriptFrame* bottom = ScriptFramePush(*context);
  bottom->wait_skip_policy = 2;
  bottom->sub_menu_allowed = 1;
  bottom->system_script = 1;
  // Set so that a copy would show: pending belongs to one frame and must start at 0 in the next.
  bottom->pending = 1;
  ScriptFrame* top = ScriptFramePush(*context);
  EXPECT_EQ(context->first_frame, bottom);
  EXPECT_EQ(context->current_frame, top);
  EXPECT_EQ(top->below, bottom);
  EXPECT_EQ(bottom->above, top);
  EXPECT_EQ(top->wait_skip_policy, 2);
  EXPECT_EQ(top->sub_menu_allowed, 1);
  EXPECT_EQ(top->system_script, 1);
  EXPECT_EQ(top->pending, 0);
}

TEST(ScriptFrameTest, RemoveRelinksFromAnyPlace) {
  auto context = std::make_unique<ScriptContext>();
  ScriptFrame* a = ScriptFramePush(*context);
  ScriptFrame* b = ScriptFramePush(*context);
  ScriptFrame* c = ScriptFramePush(*context);
  // Never pushed, so it is in no list; removal must refuse it, and null as well, without touching
  // the links.
  ScriptFrame stranger;
  EXPECT_FALSE(ScriptFrameRemove(*context, &stranger));
  EXPECT_FALSE(ScriptFrameRemove(*context, nullptr));

  ASSERT_TRUE(ScriptFrameRemove(*context, b));  // the middle one
  // Both neighbours of the removed frame must be joined, one link in each direction.
  EXPECT_EQ(a->above, c);
  EXPECT_EQ(c->below, a);
  ASSERT_TRUE(ScriptFrameRemove(*context, a));  // the first one
  EXPECT_EQ(context->first_frame, c);
  EXPECT_EQ(c->below, nullptr);
  ASSERT_TRUE(ScriptFrameRemove(*context, c));  // the last one
  // With the last frame gone both ends must become null, or the next push would link to a removed
  // frame.
  EXPECT_EQ(context->first_frame, nullptr);
  EXPECT_EQ(context->current_frame, nullptr);
}

TEST(ScriptFrameTest, ClearKeepsTheStoresReadMarks) {
  // The frame only points to these marks and does not own them.
  uint8_t marks[4] = {};
  ScriptFrame frame;
  frame.script_name = "a.tns";
  CompiledScript script;
  script.code = {1, 2, 3, 4};
  frame.script = script;
  frame.value_cells.resize(2);
  // Fields get values other than their defaults first, so a reset that misses one is noticed.
  frame.pc = 3;
  frame.output_positions[5] = 7;
  frame.select_id = 9;
  frame.read_marks = marks;
  ScriptFrameClear(frame);
  EXPECT_TRUE(frame.script_name.empty());
  EXPECT_EQ(frame.CodeCount(), 0);
  EXPECT_EQ(frame.ValueCellCount(), 0);
  EXPECT_EQ(frame.pc, 0);
  EXPECT_EQ(frame.output_positions[5], 0);
  EXPECT_EQ(frame.select_id, 0);
  // The pointer itself must survive, so marks made later still reach the shared array.
  EXPECT_EQ(frame.read_marks, marks);
}

}  // namespace
}  // namespace tarn

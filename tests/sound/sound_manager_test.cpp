/*
 * Checks how sound groups and sound objects get their volumes, fades, silence and deletion, mostly
 * by ticking a manager by hand. A fade is a step per millisecond that each tick multiplies by its
 * elapsed time; the tick that reaches the target leaves the fade open, and the following one
 * closes it and runs its end action. That is why many tests tick once more than the duration
 * needs. Sounds marked for deletion stay in the list until a purge, which creating a sound also
 * runs. The last test uses the real timer thread, so it waits and reads under the sound lock.
 */
#include "sound/sound_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "sound/play_sound_object.h"
#include "sound/sound_lock.h"
#include "sound/sound_system.h"
#include "sound/sound_timer_thread.h"

namespace tarn {
namespace {

// The manager is ticked by hand in steps of 10 ms; the process's timer thread never sees it.
// Without a device the sounds are PlaySound objects, which keep their volumes and flags.
class SoundManagerTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(SoundModeGet(), kSoundModePlaySound); }

  void Ticks(int count, uint32_t ms = 10) {
    for (int i = 0; i < count; ++i) manager.Tick(ms);
  }
  SoundObject* Create(int32_t id) {
    SoundObject* sound = manager.SoundCreate(id);
    // Takes the manager off the timer thread after each creation. If that thread ticked it as
    // well, the exact tick counts in these tests would no longer hold.
    SoundTimerUnregister(&manager);
    return sound;
  }
  // The probe is not in the manager's list; its id alone decides which groups apply to the given
  // volume.
  int32_t Heard(int32_t id, int32_t volume) {
    PlaySoundObject probe;
    probe.id = id;
    return manager.EffectiveVolumeGet(probe, volume);
  }
  // Dereferences without a check, so it is for valid group numbers, 0 to 33.
  const SoundGroup& G(int32_t g) { return *manager.Group(g); }

  SoundManager manager;
};

TEST_F(SoundManagerTest, GroupRanges) {
  // The bounds are given in reverse and stored in order.
  EXPECT_TRUE(manager.GroupRangeSet(0, 20, 10));
  EXPECT_EQ(G(0).range_low, 10);
  EXPECT_EQ(G(0).range_high, 20);
  EXPECT_FALSE(manager.GroupRangeSet(34, 1, 2));
  EXPECT_FALSE(manager.GroupRangeSet(-1, 1, 2));
  // 0,0 is unset and holds not even id 0; 0..1 holds it.
  EXPECT_FALSE(manager.GroupContains(0, 1));
  manager.GroupRangeSet(2, 0, 1);
  EXPECT_TRUE(manager.GroupContains(0, 2));
  EXPECT_FALSE(manager.GroupContains(0, 34));
  manager.GroupRangeSet(5, -10, -20);
  EXPECT_TRUE(manager.GroupContains(-15, 5));
}

TEST_F(SoundManagerTest, GroupScalingSilenceAndClamping) {
  manager.GroupRangeSet(3, 100, 200);
  manager.GroupRangeSet(7, 150, 300);
  manager.GroupVolumeSet(3, 500);
  manager.GroupVolumeSet(7, 800);
  struct Case {
    int32_t id, volume, heard;
  };
  // Id 150 is in both groups, so their volumes multiply: 1000 x 500/1000 x 800/1000 = 400. Ids 120
  // and 250 are in one group each, and 400 is in none and keeps its own volume.
  for (Case c : {Case{150, 1000, 400}, Case{150, 500, 200}, Case{120, 1000, 500},
                 Case{250, 1000, 800}, Case{400, 1000, 1000}, Case{150, 0, 0},
                 // Volumes from scripts outside 0..1000 are heard within it.
                 Case{400, 5000, 1000}, Case{400, -300, 0}}) {
    EXPECT_EQ(Heard(c.id, c.volume), c.heard) << c.id << " " << c.volume;
  }
  // A group volume out of range acts as the nearest limit: 2500 neither amplifies nor differs from
  // 1000, and -10 gives silence.
  manager.GroupVolumeSet(3, 2500);
  EXPECT_EQ(Heard(120, 1000), 1000);
  manager.GroupVolumeSet(3, -10);
  EXPECT_EQ(Heard(120, 1000), 0);
  manager.GroupVolumeSet(3, 500);

  // A silent group silences whatever the volumes.
  EXPECT_EQ(manager.GroupSilentSet(7, 1), 1);
  EXPECT_EQ(Heard(150, 1000), 0);
  EXPECT_EQ(Heard(250, 1000), 0);
  EXPECT_EQ(Heard(120, 1000), 500);
  EXPECT_EQ(manager.GroupSilentSet(7, 0), 0);
  EXPECT_EQ(Heard(150, 1000), 400);

  // Numbers outside 0..33.
  EXPECT_EQ(manager.GroupVolumeSet(34, 10), 1000);
  EXPECT_EQ(manager.GroupVolumeGet(-1), 1000);
  EXPECT_EQ(manager.GroupSilentSet(34, 1), 0);
  EXPECT_EQ(manager.GroupSilentGet(34), 0);
  EXPECT_EQ(manager.GroupVolumeSetToFade(40, 10, 100), 1000);
}

TEST_F(SoundManagerTest, AutomodeSkipFlags) {
  // Low and high are equal, so the range holds id 10 alone, and id 11 is the check that the flags
  // do not spill over.
  manager.GroupRangeSet(1, 10, 10);
  struct Case {
    uint32_t flags;
    bool wait, mute;
  };
  // The flags are not independent bits: 1 gives both effects, yet 3, which contains it, only
  // mutes, and 4 waits without muting.
  for (Case c :
       {Case{0, false, false}, Case{1, true, true}, Case{2, false, true}, Case{3, false, true},
        Case{4, true, false}, Case{5, true, false}, Case{6, true, true}, Case{7, true, true}}) {
    EXPECT_EQ(manager.GroupAutomodeSkipSet(1, c.flags), c.flags);
    EXPECT_EQ(manager.AutoModeWaitCheck(10), c.wait) << c.flags;
    EXPECT_EQ(manager.SkipMuteCheck(10), c.mute) << c.flags;
    EXPECT_FALSE(manager.AutoModeWaitCheck(11));
  }
  EXPECT_EQ(manager.GroupAutomodeSkipSet(34, 1), 0u);
}

TEST_F(SoundManagerTest, GroupFadeArrivesThenEndsOnTheNextTick) {
  manager.GroupVolumeSet(4, 0);
  manager.GroupVolumeSetToFade(4, 1000, 1000);
  // 1000 units in 1000 ms is 1 per ms, or 10 per tick, so 99 ticks give 990 and the hundredth
  // arrives.
  EXPECT_DOUBLE_EQ(G(4).fade_step, 1.0);
  Ticks(99);
  EXPECT_EQ(G(4).volume, 990);
  Ticks(1);
  EXPECT_EQ(G(4).volume, 1000);
  // The target is reached but the fade is still open; the next tick clears the step.
  EXPECT_NE(G(4).fade_step, 0.0);
  Ticks(1);
  EXPECT_EQ(G(4).fade_step, 0.0);
  EXPECT_EQ(G(4).volume, 1000);
}

TEST_F(SoundManagerTest, SlowFadesMoveAndEnd) {
  // 0.05 per ms: half a unit per tick, lost if each tick truncated the volume.
  manager.GroupVolumeSet(4, 0);
  manager.GroupVolumeSetToFade(4, 1000, 20000);
  Ticks(2);
  EXPECT_EQ(G(4).volume, 1);
  Ticks(998);
  EXPECT_EQ(G(4).volume, 500);
  Ticks(1000);
  EXPECT_EQ(G(4).volume, 1000);
  Ticks(1);
  EXPECT_EQ(G(4).fade_step, 0.0);

  // A slow sound fade out runs its end action.
  SoundObject* sound = Create(9);
  // Set by hand, since the sound was created but not played, and the end action needs something to
  // stop.
  sound->playing = 1;
  sound->volume = 30;
  // 30 units in 20000 ms is 0.015 per tick: 15 are left after 1000 ticks and none after 2000. The
  // remaining ticks leave room for the end action.
  sound->FadeStart(0, 20000, SoundFadeEnd::Stop);
  Ticks(1000);
  EXPECT_NEAR(sound->volume, 15, 1);
  Ticks(1010);
  EXPECT_EQ(sound->volume, 0);
  EXPECT_EQ(sound->playing, 0);
  EXPECT_EQ(sound->fade_step, 0.0);
}

TEST_F(SoundManagerTest, FadesOfNoTimeOrNoDistanceEndAtOnce) {
  EXPECT_EQ(manager.GroupVolumeSetToFade(4, 300, 0), 300);
  EXPECT_EQ(G(4).volume, 300);
  EXPECT_EQ(G(4).fade_step, 0.0);
  // A negative duration counts as none.
  manager.GroupVolumeSetToFade(4, 200, -50);
  EXPECT_EQ(G(4).volume, 200);

  EXPECT_EQ(manager.GroupSilentSetToFade(5, 1, 0), 1);
  EXPECT_EQ(G(5).silent, 1);
  // Silence is a flag of its own and leaves the volume alone, so lifting it needs no stored level.
  EXPECT_EQ(G(5).volume, 1000);
  EXPECT_EQ(manager.GroupSilentSetToFade(5, 0, 0), 0);
  EXPECT_EQ(G(5).silent, 0);
  EXPECT_EQ(G(5).volume, 1000);

  // A group already at 0 faded to silence is silent at once.
  manager.GroupVolumeSet(6, 0);
  manager.GroupSilentSetToFade(6, 1, 500);
  EXPECT_EQ(G(6).silent, 1);
  EXPECT_EQ(G(6).fade_step, 0.0);

  SoundObject* stopped = Create(1);
  stopped->playing = 1;
  stopped->volume = 700;
  stopped->FadeStart(0, 0, SoundFadeEnd::Stop);
  EXPECT_EQ(stopped->volume, 0);
  EXPECT_EQ(stopped->playing, 0);
  // A sound already silent faded out to be deleted goes with the next purge.
  SoundObject* deleted = Create(2);
  deleted->volume = 0;
  deleted->FadeStart(0, 1000, SoundFadeEnd::Delete);
  manager.Purge();
  EXPECT_EQ(manager.SoundFind(2), nullptr);
  EXPECT_NE(manager.SoundFind(1), nullptr);
}

TEST_F(SoundManagerTest, FadeToSilenceAndBack) {
  manager.GroupVolumeSet(8, 800);
  EXPECT_EQ(manager.GroupSilentSetToFade(8, 1, 800), 1);
  Ticks(80);
  // The level is down to 0 but the silent flag is not set yet. The next tick sets it and puts the
  // volume back to 800, the level to return to later.
  EXPECT_EQ(G(8).volume, 0);
  EXPECT_EQ(G(8).silent, 0);
  Ticks(1);
  EXPECT_EQ(G(8).silent, 1);
  EXPECT_EQ(G(8).volume, 800);

  // The way back clears the flag at once and starts the volume from 0, so the sound rises instead
  // of jumping to 800.
  EXPECT_EQ(manager.GroupSilentSetToFade(8, 0, 800), 0);
  EXPECT_EQ(G(8).silent, 0);
  EXPECT_EQ(G(8).volume, 0);
  Ticks(40);
  EXPECT_EQ(G(8).volume, 400);
  Ticks(41);
  EXPECT_EQ(G(8).volume, 800);
  EXPECT_EQ(G(8).fade_step, 0.0);

  // Asked again halfway, the fade keeps the level it returns to.
  manager.GroupSilentSetToFade(8, 1, 800);
  Ticks(40);
  // The volume is 400 by now, but the level kept for the return must remain 800. Going from 400 to
  // 0 in 400 ms takes 40 ticks and one more to end, so 50 are enough.
  manager.GroupSilentSetToFade(8, 1, 400);
  Ticks(50);
  EXPECT_EQ(G(8).silent, 1);
  EXPECT_EQ(G(8).volume, 800);
}

TEST_F(SoundManagerTest, SettingAGroupDuringAFadeToSilenceTakesItsEndState) {
  manager.GroupVolumeSet(8, 800);
  manager.GroupSilentSetToFade(8, 1, 800);
  Ticks(20);
  // The fade is cut short as if it had finished: the group is silent, and the new volume replaces
  // the level it would have returned to.
  EXPECT_EQ(manager.GroupVolumeSet(8, 600), 600);
  EXPECT_EQ(G(8).silent, 1);
  EXPECT_EQ(G(8).volume, 600);
  EXPECT_EQ(G(8).fade_step, 0.0);

  manager.GroupVolumeSet(9, 800);
  manager.GroupSilentSetToFade(9, 1, 800);
  Ticks(20);
  // Twenty ticks brought the volume down to 600; clearing the silence restores 800, the level from
  // before the fade.
  EXPECT_EQ(manager.GroupSilentSet(9, 0), 0);
  EXPECT_EQ(G(9).silent, 0);
  EXPECT_EQ(G(9).volume, 800);

  // A silent group takes a faded volume at once.
  manager.GroupSilentSet(10, 1);
  manager.GroupVolumeSetToFade(10, 300, 1000);
  EXPECT_EQ(G(10).volume, 300);
  EXPECT_EQ(G(10).fade_step, 0.0);
}

TEST_F(SoundManagerTest, SoundListOrderAndDeletion) {
  Create(5)->name = "a";
  Create(1)->name = "b";
  Create(5)->name = "c";
  Create(3)->name = "d";
  std::string order;
  for (auto& sound : manager.Sounds()) order += sound->name;
  // The list is sorted by id, and equal ids keep their order of creation, so "a" comes before "c".
  EXPECT_EQ(order, "bdac");
  EXPECT_EQ(manager.SoundFind(5)->name, "a");
  EXPECT_EQ(manager.SoundFind(4), nullptr);
  // Removes the first sound with this id and leaves the second. Below, deleting an id that does
  // not exist also reports success.
  EXPECT_TRUE(manager.SoundDelete(5));
  EXPECT_EQ(manager.SoundFind(5)->name, "c");
  EXPECT_TRUE(manager.SoundDelete(42));
  manager.Clear();
  EXPECT_TRUE(manager.Sounds().empty());
}

TEST_F(SoundManagerTest, SoundFadeEndsStopOrDelete) {
  SoundObject* stop = Create(1);
  stop->playing = 1;
  stop->volume = 500;
  stop->FadeStart(0, 100, SoundFadeEnd::Stop);
  SoundObject* del = Create(2);
  del->playing = 1;
  del->volume = 500;
  del->FadeStart(0, 100, SoundFadeEnd::Delete);
  SoundObject* rise = Create(3);
  rise->volume = 0;
  rise->FadeStart(1000, 100, SoundFadeEnd::None);
  // 500 units in 100 ms is 50 per tick, so ten ticks reach 0 while the sound still counts as
  // playing. The eleventh stops it.
  Ticks(10);
  EXPECT_EQ(stop->volume, 0);
  EXPECT_EQ(stop->playing, 1);
  EXPECT_EQ(rise->volume, 1000);
  Ticks(1);
  EXPECT_EQ(stop->playing, 0);
  EXPECT_EQ(del->playing, 0);
  // Marked but still in the list, so `del` can be read here. It must not be used after the next
  // creation, whose purge frees the sound.
  EXPECT_EQ(del->delete_after_fade, 1);
  EXPECT_EQ(rise->fade_step, 0.0);
  // A one-only sound goes once it has stopped (without a device it never plays).
  Create(5)->delete_when_ended = 1;
  // Both are deleted by the next creation's purge.
  Create(4);
  EXPECT_EQ(manager.SoundFind(2), nullptr);
  EXPECT_EQ(manager.SoundFind(5), nullptr);
  // A sound whose fade ended in Stop is kept and can still be found.
  EXPECT_NE(manager.SoundFind(1), nullptr);
}

TEST_F(SoundManagerTest, ReplayPendingPlaysOnTheNextTick) {
  SoundObject* sound = Create(0);
  sound->replay_pending = 1;
  Ticks(1);
  EXPECT_EQ(sound->replay_pending, 0);
  EXPECT_EQ(sound->playing, 1);
  EXPECT_EQ(sound->loop, 0);
}

TEST_F(SoundManagerTest, TickIsNeededOnlyWhileAFadeAReplayOrARestrainRuns) {
  EXPECT_FALSE(manager.TickNeeded());
  manager.GroupVolumeSetToFade(4, 0, 100);
  EXPECT_TRUE(manager.TickNeeded());
  // Ten ticks for the 100 ms and one to close the fade; until that last one the manager still asks
  // for ticks.
  Ticks(11);
  EXPECT_FALSE(manager.TickNeeded());

  SoundObject* sound = Create(0);
  sound->FadeStart(0, 100, SoundFadeEnd::Stop);
  EXPECT_TRUE(manager.TickNeeded());
  Ticks(11);
  EXPECT_FALSE(manager.TickNeeded());
  sound->replay_pending = 1;
  EXPECT_TRUE(manager.TickNeeded());
  Ticks(1);
  EXPECT_FALSE(manager.TickNeeded());

  // A restrain with no voice and its groups at full volume has nothing to do; a group it left
  // lowered is to be raised again.
  manager.RestrainTargetSet(300, 2, 3);
  EXPECT_FALSE(manager.TickNeeded());
  // Group 3 is one of the two restrain targets, and at 300 it is below full volume.
  manager.GroupVolumeSet(3, 300);
  EXPECT_TRUE(manager.TickNeeded());
}

TEST_F(SoundManagerTest, HistoryGroupsAndRestrainTargetsAreStored) {
  // The array is longer than the 34 groups: the count is cut to 34 and the rest is dropped.
  const int32_t groups[40] = {1, 2, 3};
  manager.HistorySoundGroupSet(groups);
  EXPECT_EQ(manager.history_group_count, 34);
  EXPECT_EQ(manager.history_groups[2], 3);
  // Group 50 does not exist but is stored as given; this call does not check it.
  manager.RestrainTargetSet(300, 2, 50);
  EXPECT_EQ(manager.restrain_volume, 300);
  EXPECT_EQ(manager.restrain_group_b, 50);
}

}  // namespace
}  // namespace tarn

namespace tarn {
namespace {

// Eleven managers compete for ten slots, each with a 50 ms fade that ends only if the timer thread
// ticks it. The loops poll until the awaited fade has ended, up to one shared deadline of 30
// seconds, so a slow machine delays the test and a missing tick fails it.
TEST(SoundTimerThread, TicksTheManagersOfItsTenSlots) {
  std::array<SoundManager, 11> managers;
  for (SoundManager& manager : managers) {
    SoundTimerRegister(&manager, 1);
    manager.GroupVolumeSetToFade(0, 0, 50);
  }
  SoundTimerRegister(&managers[0], 1);  // holds its slot already
  auto fade_ended = [&](SoundManager& manager) {
    // The timer thread changes the fade under this lock, so the step is read under it too.
    SoundLockGuard guard(SoundLock());
    return manager.Group(0)->fade_step == 0.0;
  };
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!fade_ended(managers[9]) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(fade_ended(managers[i])) << i;
  EXPECT_EQ(managers[9].GroupVolumeGet(0), 0);
  // The eleventh finds no slot until one is given up.
  EXPECT_FALSE(fade_ended(managers[10]));
  // One call has to free the slot even though this manager was registered twice; a second slot
  // taken above would have left the eleventh without room.
  SoundTimerUnregister(&managers[0]);
  SoundTimerRegister(&managers[10], 1);
  while (!fade_ended(managers[10]) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(fade_ended(managers[10]));
}

}  // namespace
}  // namespace tarn

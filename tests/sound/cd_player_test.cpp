/*
 * Tests the CD player through the lines its worker writes to stderr and through the state kept in
 * the shared player object. The fixture starts the worker and brings that object to a known state,
 * and LinesOf gathers what the worker prints while requests run. One test stops the worker to see
 * requests run into their timeout. The drive test needs no worker and looks up discs in a mount
 * table given as text.
 */
#include "sound/cd_player.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace tarn {
namespace {

class CdPlayerTest : public ::testing::Test {
 protected:
  // Silence is cleared in the field itself, so no request goes out for it. The stop and mode 0
  // then wipe the track and mode left by an earlier test.
  void SetUp() override {
    ASSERT_TRUE(CdPlayerStart());
    CdPlayerGet().silent = 0;
    CdStop();
    CdPlayModeSet(0);
  }
  void TearDown() override { CdPlayerShutdown(); }

  // The worker's lines while `requests` run; each request is acknowledged before it returns.
  template <typename F>
  static std::string LinesOf(F&& requests) {
    ::testing::internal::CaptureStderr();
    requests();
    return ::testing::internal::GetCapturedStderr();
  }
};

// A play of the track already requested is dropped whole: the third call asks for mode 0, yet the
// mode stays 1 and a single line comes out.
TEST_F(CdPlayerTest, RepeatedPlayIsNoRequestAndKeepsTheMode) {
  EXPECT_EQ(LinesOf([] {
              CdPlay(5, 1);
              CdPlay(5, 1);
              CdPlay(5, 0);
            }),
            "cdaudio\tplay\t5\t1\n");
  EXPECT_EQ(CdPlayModeGet(), 1u);
  // Silence is not waited for: the next request shows it was taken.
  const std::string paused = LinesOf([] {
    CdSilentSet(1);
    CdPlay(6, 0);
  });
  EXPECT_NE(paused.find("cdaudio\tpause\n"), std::string::npos) << paused;
  EXPECT_NE(paused.find("cdaudio\tplay\t6\t0\n"), std::string::npos) << paused;
  // Written directly because CdSilentSet(0) would itself stop this track, whose mode is 0, and
  // spoil the exact match below.
  CdPlayerGet().silent = 0;
  EXPECT_EQ(LinesOf([] { CdStop(); }), "cdaudio\tstop\n");
  EXPECT_EQ(CdPlayerGet().requested_track, 0);
  // Nothing plays: the stop is still taken and answered.
  EXPECT_EQ(LinesOf([] { CdStopReset(); }), "cdaudio\tstop\n");
}

// When silence ends, a track in mode 1 is asked for again, while one in mode 0 is stopped and
// forgotten.
TEST_F(CdPlayerTest, SilenceOffRequestsARepeatedTrackAgainAndStopsAnyOther) {
  struct Case {
    uint32_t mode;
    int32_t track_after;
    std::string line;
  };
  for (const Case& c : {Case{1, 5, "cdaudio\tplay\t5\t1\n"}, Case{0, 0, "cdaudio\tstop\n"}}) {
    CdStop();
    CdPlay(5, c.mode);
    CdSilentSet(1);
    const std::string lines = LinesOf([] { CdSilentSet(0); });
    // Searched for rather than compared whole: the request for silence is not waited for, so its
    // pause line may still fall into this capture.
    EXPECT_NE(lines.find(c.line), std::string::npos) << lines;
    EXPECT_EQ(CdPlayerGet().requested_track, c.track_after) << c.mode;
  }
}

// Time runs on between the calls, so bounds are checked, not exact values. Arguments 0 and 3 give
// 0.
TEST_F(CdPlayerTest, ElapsedCountsFromTheTrackStart) {
  CdPlay(3, 0);
  const uint32_t elapsed = CdElapsedGet(2);
  EXPECT_LT(elapsed, 1000u);
  EXPECT_GE(CdElapsedGet(1), elapsed);
  EXPECT_EQ(CdElapsedGet(3), 0u);
  EXPECT_EQ(CdElapsedGet(0), 0u);
}

// Without the worker a request waits out its acknowledgement, then counts from the request.
TEST_F(CdPlayerTest, WithoutTheWorkerRequestsWaitTheirTimeOut) {
  CdPlayerShutdown();
  const auto before = std::chrono::steady_clock::now();
  // Still answers true and records track and mode, though nobody acknowledges the request.
  EXPECT_TRUE(CdPlay(7, 1));
  const auto waited = std::chrono::steady_clock::now() - before;
  // Ten milliseconds of slack for the precision of the timed wait.
  EXPECT_GE(waited, std::chrono::milliseconds(kCdAcknowledgeTimeoutMs - 10));
  EXPECT_LT(CdElapsedGet(2), 500u);
  EXPECT_EQ(CdPlayerGet().requested_track, 7);
  EXPECT_EQ(CdPlayModeGet(), 1u);
}

// Without labels, a disc's name can come only from its mount point.
std::string NoLabel(const std::string&) {
  return {};
}

// The disc's name must begin with the name sought, in any case. SAMPLE therefore fits, but a name
// longer than the disc's own does not.
TEST(CdDrive, FoundByTheBeginningOfItsNameInAnyCase) {
  const std::vector<CdVolume> volumes = CdVolumesParse(
      "/dev/sda1 / ext4 rw 0 0\n"
      "/dev/sr0 /media/cdrom/SAMPLE_GAME_DISC1 iso9660 ro 0 0\n"
      "/dev/sr1 /media/cdrom/Sample_Game_Disc2 udf ro 0 0\n",
      NoLabel);
  ASSERT_TRUE(CdDriveSet("/media/cdrom/SAMPLE_GAME_DISC1", volumes));
  struct Case {
    std::string name;
    bool found;
    std::string root;
  };
  for (const Case& c :
       {Case{"sample_game_disc2", true, "/media/cdrom/Sample_Game_Disc2"},
        Case{"SAMPLE", true, "/media/cdrom/SAMPLE_GAME_DISC1"},
        Case{"Sample_Game_Disc3", false, "/media/cdrom/SAMPLE_GAME_DISC1"},
        Case{"SAMPLE_GAME_DISC1_AND_MORE", false, "/media/cdrom/SAMPLE_GAME_DISC1"}}) {
    // A successful search moves the current drive, so it is set back for each case. A failed one
    // must leave it on disc 1.
    ASSERT_TRUE(CdDriveSet("/media/cdrom/SAMPLE_GAME_DISC1", volumes));
    EXPECT_EQ(CdDriveFindByName(c.name, volumes), c.found) << c.name;
    EXPECT_EQ(CdDriveRootGet(), c.root) << c.name;
  }
  EXPECT_FALSE(CdDriveFindByName("SAMPLE", {}));
  // The ext4 root is in the mount table but does not count as a disc.
  EXPECT_FALSE(CdDriveSet("/", volumes));
  EXPECT_FALSE(CdAudioStop());
}

}  // namespace
}  // namespace tarn

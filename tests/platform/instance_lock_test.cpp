/*
 * Checks that a named lock has one holder at a time and that different names never block each
 * other. The locks are files in the folder named by XDG_RUNTIME_DIR, which the fixture points at a
 * fresh temporary folder before each test, so locks held elsewhere cannot interfere.
 */
#include "platform/instance_lock.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "support/temp_game_folder.h"

namespace tarn {
namespace {

class InstanceLockTest : public testing::Test {
 protected:
  void SetUp() override { setenv("XDG_RUNTIME_DIR", folder_.path().c_str(), 1); }
  TempGameFolder folder_;
};

TEST_F(InstanceLockTest, SecondHolderOfOneNameIsRefusedUntilRelease) {
  InstanceLock first, second;
  ASSERT_TRUE(first.Acquire("TarnSystemRunning-_home_reader_game"));
  // Refused although both objects live in one process: the lock belongs to the object, not to the
  // process.
  EXPECT_FALSE(second.Acquire("TarnSystemRunning-_home_reader_game"));
  first.Release();
  EXPECT_TRUE(second.Acquire("TarnSystemRunning-_home_reader_game"));
  // The lock file is in the runtime folder.
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
    ++files;
  }
  EXPECT_EQ(files, 1u);
}

TEST_F(InstanceLockTest, NamesThatLookAlikeNeverShareALock) {
  // At over 900 characters these exceed the usual 255-byte limit of a file name and differ only at
  // the end, so simply cutting them would make them collide.
  const std::string long_name = "TarnSystemRunning-" + std::string(900, 'x');
  // Pairs such as a/b and a%2Fb would meet in one file if the slash were escaped but the percent
  // sign were not.
  const std::string names[] = {"a/b",           "a%2Fb",         "a_b",    "a.b",
                               "a%2Eb",         "../a",          "",       "\x83\x5C",
                               long_name + "1", long_name + "2", long_name};
  InstanceLock locks[std::size(names)];
  for (size_t i = 0; i < std::size(names); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(locks[i].Acquire(names[i]));
  }
  // The first locks are all still held, so each name must now be refused to a new object.
  for (size_t i = 0; i < std::size(names); ++i) {
    SCOPED_TRACE(i);
    InstanceLock again;
    EXPECT_FALSE(again.Acquire(names[i]));
  }
}

}  // namespace
}  // namespace tarn

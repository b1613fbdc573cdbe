/*
 * Runs a file read or write in rounds of tries, with a question to the player between rounds, and
 * moves a file that cannot be used out of the way. The error of the last try picks both the
 * waiting and the text of the box.
 */
#include "savedata/file_access_retry.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/file_io.h"
#include "platform/game_path.h"
#include "platform/message_box.h"
#include "platform/sync.h"

namespace tarn {

namespace {

constexpr int kTries = 10;
constexpr uint32_t kRetryMs = 100;

}  // namespace

int FileAccessWithRetries(const std::string& cp932_path, bool give_up_at_once,
                          MessageBoxButtons buttons, const std::function<int()>& attempt) {
  for (;;) {
    int error = 0;
    for (int i = 0; i < kTries; ++i) {
      error = attempt();
      if (error == 0 || give_up_at_once) return error;
      // A full disk or a missing folder stays so: the box at once.
      if (!FileErrorMayPass(error)) break;
      // The tenth failure waits too, so a full round takes about a second before the box.
      Sleep(kRetryMs);
    }
    if (FileAccessErrorAsk(cp932_path, error, FileErrorText(error) + "\n", buttons,
                           MessageBoxIcon::Warning) != IDRETRY) {
      return error;
    }
  }
}

bool UnusableFileKeep(const std::string& cp932_path) {
  const std::optional<std::string> host_path = GamePathResolve(cp932_path);
  // A path that resolves to nothing leaves nothing to rename.
  if (!host_path) return true;
  std::error_code error;
  std::filesystem::rename(*host_path, *host_path + ".bad", error);
  return !error;
}

}  // namespace tarn

#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace tarn {

// The `tarn` binary run as a child process, its stderr kept in a file.
class TarnProcess {
 public:
  // env: "NAME=value" entries added to (or replacing in) the test's environment.
  TarnProcess(const std::vector<std::string>& args, const std::vector<std::string>& env = {});
  ~TarnProcess();
  TarnProcess(const TarnProcess&) = delete;
  TarnProcess& operator=(const TarnProcess&) = delete;

  pid_t pid() const { return pid_; }
  // The exit status, or -1 when it did not end within the time (it is then killed).
  int Wait(int timeout_ms = 60000);
  std::string Stderr() const;
  // Whether the process holds an open file whose path contains `part`.
  bool HoldsFile(const std::string& part) const;

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  std::string stderr_path_;
};

}  // namespace tarn

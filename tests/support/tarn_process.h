#pragma once

#include <sys/types.h>

#include <cstdint>

#include <string>
#include <vector>

namespace tarn {

// The `tarn` binary run as a child process, its stderr kept in a file.
class TarnProcess {
 public:
  // env: "NAME=value" entries added to (or replacing in) the test's environment; a bare "NAME"
  // removes that variable. A file size limit above 0 is set on the child (files written past it
  // fail with EFBIG, as on a full disk).
  // binary: the program to run, the test build's own by default.
  TarnProcess(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
              uint64_t file_size_limit = 0, const std::string& binary = {});
  ~TarnProcess();
  TarnProcess(const TarnProcess&) = delete;
  TarnProcess& operator=(const TarnProcess&) = delete;

  pid_t pid() const { return pid_; }
  // The exit status, or -1 when it did not end within the time (it is then killed).
  int Wait(int timeout_ms = 60000);
  std::string Stderr() const;
  // The most memory the process held resident at once, known once Wait has reaped it (else 0).
  uint64_t PeakResidentBytes() const { return peak_resident_bytes_; }
  // Whether the process holds an open file whose path contains `part`.
  bool HoldsFile(const std::string& part) const;
  // The pid of a child process of that command name, or -1 (SDL shows message boxes on X11
  // from a fork of the process itself, "tarn").
  pid_t ChildFind(const std::string& command) const;

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  uint64_t peak_resident_bytes_ = 0;
  std::string stderr_path_;
};

// The optimised program without sanitizers (`make release`; TARN_RELEASE_BINARY overrides):
// faults that the sanitizers' builds hide show there.
std::string TarnReleaseBinary();

// An X server of its own (Xvfb on a display it picks) while the object lives.
class XServer {
 public:
  XServer();
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  // ":N", or empty when no server could be started (no Xvfb installed).
  const std::string& display() const { return display_; }
  // Whether the server still runs: one ended from outside takes its clients' connections along.
  bool Running();

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace tarn

/*
 * Starts child programs with fork and exec and looks after them by pid. TarnProcess builds the
 * child's environment before the fork, sends its stderr to a temporary file, and looks into /proc
 * while it runs; Wait or the destructor reaps it. XServer learns its display number through a
 * pipe. Both destructors stop a child that has not been reaped yet.
 */
#include "support/tarn_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace tarn {

std::string TarnReleaseBinary() {
  const char* chosen = std::getenv("TARN_RELEASE_BINARY");
  if (chosen != nullptr && *chosen != '\0') return chosen;
  return std::string(TARN_SOURCE_DIR) + "/build-release/tarn";
}

TarnProcess::TarnProcess(const std::vector<std::string>& args, const std::vector<std::string>& env,
                         uint64_t file_size_limit, const std::string& binary_path) {
  char path[] = "/tmp/tarn-stderr-XXXXXX";
  const int fd = mkstemp(path);
  stderr_path_ = path;
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const std::string& added : env) {
      // Names are compared up to the equals sign; a bare name has none, so it is compared whole.
      // With HOME=/a inherited, both HOME=/b and HOME drop the old entry, and only the first is
      // added below.
      replaced |= entry.substr(0, entry.find('=')) == added.substr(0, added.find('='));
    }
    if (!replaced) environment.push_back(entry);
  }
  for (const std::string& added : env) {
    if (added.find('=') != std::string::npos) environment.push_back(added);
  }
  const std::string binary =
      binary_path.empty() ? std::string(TARN_BINARY_DIR) + "/tarn" : binary_path;
  pid_ = fork();
  if (pid_ == 0) {
    dup2(fd, 2);
    if (file_size_limit > 0) {
      // Without this the signal would end the child at the limit; an ignored signal stays ignored
      // across execve, so writes fail instead.
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{file_size_limit, file_size_limit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::vector<char*> argv{const_cast<char*>(binary.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    execve(binary.c_str(), argv.data(), envp.data());
    // Reached only when execve failed; _exit skips the parent's exit handlers copied by the fork.
    _exit(127);
  }
  close(fd);
}

TarnProcess::~TarnProcess() {
  if (!reaped_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  std::filesystem::remove(stderr_path_);
}

int TarnProcess::Wait(int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    int status = 0;
    rusage usage{};
    if (wait4(pid_, &status, WNOHANG, &usage) == pid_) {
      reaped_ = true;
      // Linux gives ru_maxrss in units of 1024 bytes.
      peak_resident_bytes_ = uint64_t(usage.ru_maxrss) * 1024;
      // Death by a signal maps as in a shell: SIGSEGV, 11, gives 139.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      reaped_ = true;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::string TarnProcess::Stderr() const {
  std::ifstream in(stderr_path_);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool TarnProcess::HoldsFile(const std::string& part) const {
  std::error_code error;
  const std::filesystem::path folder = "/proc/" + std::to_string(pid_) + "/fd";
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const auto target = std::filesystem::read_symlink(entry.path(), error);
    // A descriptor closed since the listing gives an error and is skipped.
    if (!error && target.string().find(part) != std::string::npos) return true;
  }
  return false;
}

pid_t TarnProcess::ChildFind(const std::string& command) const {
  std::error_code error;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid_) + "/task";
  // Each thread lists only the children it forked itself, so every task is searched.
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream children(task.path() / "children");
    std::string child;
    while (children >> child) {
      std::ifstream comm("/proc/" + child + "/comm");
      std::string name;
      // The kernel keeps at most 15 characters of the name here, so a longer command never
      // matches.
      if (std::getline(comm, name) && name == command) return pid_t(std::stol(child));
    }
  }
  return -1;
}

XServer::XServer() {
  int pipe_fds[2];
  if (access("/usr/bin/Xvfb", X_OK) != 0 || pipe(pipe_fds) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    close(pipe_fds[0]);
    const int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, 2);
    const std::string fd = std::to_string(pipe_fds[1]);
    // -noreset: otherwise the server resets whenever its last client leaves, and on a busy
    // machine a client that connects during the reset is dropped.
    execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24",
          "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  // With the parent's write end closed, the read below ends if the server dies before giving a
  // number.
  close(pipe_fds[1]);
  char number[16] = {};
  const ssize_t got = read(pipe_fds[0], number, sizeof number - 1);
  close(pipe_fds[0]);
  // Drops the newline after the number: 99 and a newline, 3 bytes, gives :99.
  if (got > 0) display_ = ":" + std::string(number, size_t(got) - (number[got - 1] == '\n'));
}

bool XServer::Running() {
  // Once reaped the pid may be reused, so it is forgotten and the destructor will not signal it.
  if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == pid_) pid_ = -1;
  return pid_ > 0;
}

XServer::~XServer() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

}  // namespace tarn

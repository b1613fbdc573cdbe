// The engine waiting for a click, run headless as the tarn program on a copy of the sample
// game: once with a start script that shows one line of text and waits (nothing animates), once
// as the sample game itself at its first wait (a cloud scrolls, petals fall, the caret of the
// name box blinks). Each measures 5 s of the wait and reports the CPU time of all the program's
// threads per second of wall time, in percent of one core, and their wake-ups (voluntary
// context switches) per second, both read from /proc.

#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

constexpr auto kMeasured = std::chrono::seconds(5);
constexpr auto kSettleStep = milliseconds(500);
constexpr int kSettleStepsMax = 60;
// Below this share of a core over one settle step the program has reached its wait.
constexpr double kSettledPercent = 3.0;
// The sample game plays a 3 s opening movie, then animates for ever: it is given this long.
constexpr auto kSampleGameStart = std::chrono::seconds(8);

constexpr const char* kQuietScript =
    "GraphicLoad(0, \"back.bmp\")\n"
    "GraphicLoad(10, \"window.bmp\", 24, 380)\n"
    "DefaultFontSet(0, \"\", 24, 400, 24, 26)\n"
    "TextWindowSet(10, 10, 20, 586, 99)\n"
    "StrOut(\"Waiting for a click.\")\n"
    "KeyWait()\n";

struct Usage {
  uint64_t cpu_ns = 0;
  uint64_t wakeups = 0;
};

uint64_t FieldOf(const fs::path& status, const std::string& name) {
  std::ifstream in(status);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(name, 0) == 0) return std::strtoull(line.c_str() + name.size(), nullptr, 10);
  }
  return 0;
}

Usage UsageOf(pid_t pid) {
  Usage usage;
  std::error_code error;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream schedstat(task.path() / "schedstat");
    uint64_t run_ns = 0;
    if (schedstat >> run_ns) usage.cpu_ns += run_ns;
    usage.wakeups += FieldOf(task.path() / "status", "voluntary_ctxt_switches:");
  }
  return usage;
}

fs::path BuildFolder() {
  return fs::read_symlink("/proc/self/exe").parent_path();
}

class Game {
 public:
  explicit Game(bool quiet) {
    char name[] = "/tmp/tarn-idle-XXXXXX";
    folder_ = mkdtemp(name);
    fs::copy(BuildFolder() / "examples" / "demo", folder_, fs::copy_options::recursive);
    if (quiet) std::ofstream(folder_ / "start.tns", std::ios::trunc) << kQuietScript;
    const std::string program = (BuildFolder() / "tarn").string();
    const std::string game = folder_.string();
    pid_ = fork();
    if (pid_ == 0) {
      setenv("SDL_VIDEODRIVER", "offscreen", 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      setenv("TARN_MESSAGEBOX", "ok", 1);
      setenv("XDG_RUNTIME_DIR", game.c_str(), 1);
      std::freopen("/dev/null", "w", stderr);
      execl(program.c_str(), program.c_str(), game.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Game() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    std::error_code error;
    fs::remove_all(folder_, error);
  }
  bool Running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

  // Until a step of little CPU time: the script has shown its page and waits.
  bool Settle() const {
    for (int i = 0; i < kSettleStepsMax && Running(); ++i) {
      const Usage before = UsageOf(pid_);
      std::this_thread::sleep_for(kSettleStep);
      const Usage after = UsageOf(pid_);
      const double percent = double(after.cpu_ns - before.cpu_ns) * 100.0 /
                             double(std::chrono::nanoseconds(kSettleStep).count());
      if (percent < kSettledPercent) return true;
    }
    return false;
  }

  void Measure(benchmark::State& state) const {
    const Usage before = UsageOf(pid_);
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(kMeasured);
    const Usage after = UsageOf(pid_);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["cpu_percent"] = double(after.cpu_ns - before.cpu_ns) / seconds / 1e7;
    state.counters["wakeups_per_s"] = double(after.wakeups - before.wakeups) / seconds;
  }

 private:
  fs::path folder_;
  pid_t pid_ = -1;
};

void BM_IdleClickWait(benchmark::State& state) {
  for (auto _ : state) {
    Game game(true);
    if (!game.Settle()) {
      state.SkipWithError("the program did not reach its click wait");
      return;
    }
    game.Measure(state);
  }
}
BENCHMARK(BM_IdleClickWait)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_SampleGameFirstWait(benchmark::State& state) {
  for (auto _ : state) {
    Game game(false);
    std::this_thread::sleep_for(kSampleGameStart);
    if (!game.Running()) {
      state.SkipWithError("the sample game ended");
      return;
    }
    game.Measure(state);
  }
}
BENCHMARK(BM_SampleGameFirstWait)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

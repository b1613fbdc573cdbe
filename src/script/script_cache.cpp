#include "script/script_cache.h"

#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <mutex>

#include "platform/game_path.h"
#include "script/frame_script.h"
#include "script/script_executor.h"
#include "shell/archive.h"

namespace tarn {

namespace {

// Past this much kept script data the cache starts afresh.
constexpr size_t kCacheBytesMax = size_t{512} << 20;
constexpr time_t kSettledSeconds = 2;

struct Cache {
  std::mutex mutex;
  std::unordered_map<std::string, std::shared_ptr<const CachedScript>> entries;
  size_t bytes = 0;
};

Cache& CacheGet() {
  static Cache* cache = new Cache;
  return *cache;
}

size_t BytesOf(const CompiledScript& script) {
  return script.code.size() * sizeof(uint32_t) + script.tokens.size() * sizeof(ScriptToken) +
         script.pool.size();
}

}  // namespace

ScriptLabelIndex ScriptLabelIndexBuild(const CompiledScript& script) {
  ScriptLabelIndex index;
  for (size_t i = 0; i < script.tokens.size(); ++i) {
    const ScriptToken& token = script.tokens[i];
    if (token.kind != ScriptTokenKind::Word) continue;
    const char* name = ScriptPoolTextAt(script.pool, token.name);
    // emplace keeps the first token of a name, as the search from the start finds it.
    if (name != nullptr) index.emplace(name, int32_t(i));
  }
  return index;
}

std::optional<std::string> ScriptFileIdentity(std::string_view script_name) {
  if (std::optional<std::string> entry = ArchiveSetGet().EntryIdentity(script_name)) {
    return "archive:" + *entry;
  }
  const std::optional<std::string> host = GamePathResolve(script_name);
  struct stat status {};
  if (!host || ::stat(host->c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return std::nullopt;
  }
  // File times are coarse: a file written a moment ago may be written again with the same size
  // and time, so only a settled file is told by them.
  if (std::time(nullptr) - status.st_mtim.tv_sec < kSettledSeconds) return std::nullopt;
  char* absolute = ::realpath(host->c_str(), nullptr);
  if (absolute == nullptr) return std::nullopt;
  const std::string path = absolute;
  std::free(absolute);
  return "file:" + path + ":" + std::to_string(status.st_size) + ":" +
         std::to_string(status.st_mtim.tv_sec) + "." + std::to_string(status.st_mtim.tv_nsec) +
         ":" + std::to_string(status.st_ino);
}

std::shared_ptr<const CachedScript> ScriptCacheFind(const std::string& identity) {
  Cache& cache = CacheGet();
  std::lock_guard lock(cache.mutex);
  const auto found = cache.entries.find(identity);
  return found != cache.entries.end() ? found->second : nullptr;
}

std::shared_ptr<const CachedScript> CachedScriptMake(CompiledScript script) {
  auto cached = std::make_shared<CachedScript>();
  cached->labels = std::make_shared<const ScriptLabelIndex>(ScriptLabelIndexBuild(script));
  cached->cells_apart = ScriptCellsApart(script);
  // A write into a name could change the command it names; only then is each found at its run.
  if (cached->cells_apart) ScriptCommandRowsKeep(script);
  cached->script = std::move(script);
  return cached;
}

std::shared_ptr<const CachedScript> ScriptCacheStore(const std::string& identity,
                                                     CompiledScript script) {
  std::shared_ptr<const CachedScript> cached = CachedScriptMake(std::move(script));
  const size_t bytes = BytesOf(cached->script);
  Cache& cache = CacheGet();
  std::lock_guard lock(cache.mutex);
  if (cache.bytes + bytes > kCacheBytesMax) {
    cache.entries.clear();
    cache.bytes = 0;
  }
  auto [it, inserted] = cache.entries.insert_or_assign(identity, cached);
  if (inserted) cache.bytes += bytes;
  return cached;
}

void ScriptCacheClear() {
  Cache& cache = CacheGet();
  std::lock_guard lock(cache.mutex);
  cache.entries.clear();
  cache.bytes = 0;
}

}  // namespace tarn

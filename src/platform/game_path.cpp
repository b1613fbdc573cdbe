#include "platform/game_path.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/cp932.h"

namespace tarn {

namespace {

// One component of a name: as UTF-8, and as the raw CP932 bytes (a game folder unpacked without
// conversion keeps its names in CP932).
struct Component {
  std::string utf8;
  std::string raw;
};

bool IsAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The CP932 components between single-byte backslashes and slashes, empty ones included.
std::vector<std::string> RawComponents(std::string_view name) {
  std::vector<std::string> components(1);
  for (size_t pos = 0; pos < name.size();) {
    const size_t length = Cp932CharLength(name, pos);
    if (length == 1 && (name[pos] == '\\' || name[pos] == '/')) {
      components.emplace_back();
    } else {
      components.back().append(name.substr(pos, length));
    }
    pos += length;
  }
  return components;
}

std::string_view NameCut(std::string_view name) {
  return name.substr(0, name.find('\0'));
}

// The components that name something ("." and empty ones dropped); nullopt when the name is
// refused or names nothing.
std::optional<std::vector<Component>> NameSplit(std::string_view name) {
  if (GamePathRefused(name)) return std::nullopt;
  std::vector<Component> components;
  for (const std::string& raw : RawComponents(NameCut(name))) {
    if (!raw.empty() && raw != ".") components.push_back({Cp932ToUtf8(raw), raw});
  }
  if (components.empty()) return std::nullopt;
  return components;
}

// Case folding as Windows file names fold: Latin, full-width Latin, Greek and Cyrillic capitals.
char32_t CaseFold(char32_t c) {
  if (c >= U'a' && c <= U'z') return c - 0x20;
  if (c >= 0xFF41 && c <= 0xFF5A) return c - 0x20;                 // full-width a..z
  if (c >= 0x03B1 && c <= 0x03C9 && c != 0x03C2) return c - 0x20;  // Greek
  if (c >= 0x0430 && c <= 0x044F) return c - 0x20;                 // Cyrillic а..я
  if (c >= 0x0450 && c <= 0x045F) return c - 0x50;                 // Cyrillic ѐ..џ
  return c;
}

// Decodes UTF-8 leniently: a byte that starts no sequence stands for itself.
std::u32string Utf8Decode(std::string_view text) {
  std::u32string out;
  for (size_t i = 0; i < text.size();) {
    const uint8_t lead = uint8_t(text[i]);
    size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    bool valid = i + length <= text.size();
    for (size_t k = 1; valid && k < length; ++k) {
      const uint8_t next = uint8_t(text[i + k]);
      valid = (next & 0xC0) == 0x80;
      c = (c << 6) | (next & 0x3F);
    }
    if (!valid) {
      c = lead;
      length = 1;
    }
    out.push_back(c);
    i += length;
  }
  return out;
}

bool EqualFolded(std::string_view a, std::string_view b) {
  const std::u32string wa = Utf8Decode(a), wb = Utf8Decode(b);
  return std::equal(wa.begin(), wa.end(), wb.begin(), wb.end(),
                    [](char32_t x, char32_t y) { return CaseFold(x) == CaseFold(y); });
}

bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

// Links followed, whether the real path is the game folder or inside it. A path that does not
// resolve reaches nothing, outside or in.
bool RealPathInside(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
  if (!real) return errno == ENOENT;
  std::unique_ptr<char, decltype(&std::free)> root(realpath(".", nullptr), &std::free);
  if (!root) return false;
  const std::string_view inside = real.get(), folder = root.get();
  return inside == folder || (inside.starts_with(folder) && inside.size() > folder.size() &&
                              (folder == "/" || inside[folder.size()] == '/'));
}

// Whether an existing path stays beneath the game folder (the current folder) when its links are
// followed. The kernel decides where it can; it refuses absolute links too, which the real path
// then allows when they lead back inside.
bool StaysInside(const std::string& path) {
  if (path.empty()) return true;
  open_how how{};
  how.flags = O_PATH | O_CLOEXEC;
  how.resolve = RESOLVE_BENEATH;
  const long fd = syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
  if (fd >= 0) {
    close(int(fd));
    return true;
  }
  return errno == ENOENT || RealPathInside(path);
}

std::optional<std::string> LinkLeadsOut(bool* link_leads_out) {
  if (link_leads_out != nullptr) *link_leads_out = true;
  return std::nullopt;
}

std::string Joined(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : folder + "/" + name;
}

// The entry of `folder` that this component names: the exact name when it exists, else the first
// (in byte order) that matches without regard to case.
std::optional<std::string> ComponentMatch(const std::string& folder, const Component& component) {
  for (const std::string* form : {&component.utf8, &component.raw}) {
    if (Exists(Joined(folder, *form))) return *form;
  }
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.empty() ? "." : folder.c_str()), closedir);
  if (!dir) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string_view entry_name = entry->d_name;
    if (entry_name == "." || entry_name == "..") continue;
    if (!EqualFolded(entry_name, component.utf8) && !EqualFolded(entry_name, component.raw)) {
      continue;
    }
    if (!best || entry_name < *best) best = std::string(entry_name);
  }
  return best;
}

// Windows wildcards over code points: '*' any run, '?' any one character.
bool WildcardMatch(std::u32string_view pattern, std::u32string_view name) {
  size_t p = 0, n = 0, star = std::u32string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == U'*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() &&
               (pattern[p] == U'?' || CaseFold(pattern[p]) == CaseFold(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::u32string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == U'*') ++p;
  return p == pattern.size();
}

bool HasWildcard(std::string_view text) {
  return text.find_first_of("*?") != std::string_view::npos;
}

}  // namespace

bool GamePathRefused(std::string_view cp932_name) {
  const std::string_view name = NameCut(cp932_name);
  if (name.empty()) return false;
  if (name[0] == '\\' || name[0] == '/') return true;
  if (name.size() >= 2 && IsAsciiLetter(name[0]) && name[1] == ':') return true;
  const std::vector<std::string> components = RawComponents(name);
  return std::find(components.begin(), components.end(), "..") != components.end();
}

std::optional<std::string> GamePathResolve(std::string_view cp932_name, bool* link_leads_out) {
  if (link_leads_out != nullptr) *link_leads_out = false;
  const auto components = NameSplit(cp932_name);
  if (!components) return std::nullopt;
  std::string path;
  for (const Component& component : *components) {
    const auto match = ComponentMatch(path, component);
    if (!match) return std::nullopt;
    path = Joined(path, *match);
  }
  if (!StaysInside(path)) return LinkLeadsOut(link_leads_out);
  return path;
}

std::optional<std::string> GamePathForCreate(std::string_view cp932_name, bool* link_leads_out) {
  if (link_leads_out != nullptr) *link_leads_out = false;
  const auto components = NameSplit(cp932_name);
  if (!components) return std::nullopt;
  std::string path;
  std::string existing;
  bool missing = false;
  for (const Component& component : *components) {
    std::optional<std::string> match;
    if (!missing) match = ComponentMatch(path, component);
    missing = !match;
    path = Joined(path, match ? *match : component.utf8);
    if (match) existing = path;
  }
  // Where the new file goes is decided by the part that exists.
  if (!StaysInside(existing)) return LinkLeadsOut(link_leads_out);
  return path;
}

std::vector<std::string> GamePathMatch(std::string_view cp932_pattern) {
  auto components = NameSplit(cp932_pattern);
  if (!components) return {};
  const Component last = components->back();
  if (!HasWildcard(last.utf8)) {
    auto path = GamePathResolve(cp932_pattern);
    return path ? std::vector<std::string>{*path} : std::vector<std::string>{};
  }
  std::string folder;
  for (size_t i = 0; i + 1 < components->size(); ++i) {
    const auto match = ComponentMatch(folder, (*components)[i]);
    if (!match) return {};
    folder = Joined(folder, *match);
  }
  if (!StaysInside(folder)) return {};
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.empty() ? "." : folder.c_str()), closedir);
  if (!dir) return {};
  const bool everything = last.utf8 == "*.*";
  const std::u32string pattern_utf8 = Utf8Decode(last.utf8), pattern_raw = Utf8Decode(last.raw);
  std::vector<std::string> paths;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string_view entry_name = entry->d_name;
    if (entry_name == "." || entry_name == "..") continue;
    const std::u32string name = Utf8Decode(entry_name);
    const std::string path = Joined(folder, std::string(entry_name));
    if ((everything || WildcardMatch(pattern_utf8, name) || WildcardMatch(pattern_raw, name)) &&
        StaysInside(path)) {
      paths.push_back(path);
    }
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

}  // namespace tarn

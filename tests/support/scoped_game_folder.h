#pragma once

// A fresh temporary folder made the current folder (the game folder) for one test, removed
// with everything in it afterwards.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace tarn::testing {

class ScopedGameFolder {
 public:
  ScopedGameFolder();
  ~ScopedGameFolder();
  ScopedGameFolder(const ScopedGameFolder&) = delete;
  ScopedGameFolder& operator=(const ScopedGameFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Writes a file (host name relative to the folder), making its folders.
  void Write(const std::string& name, std::span<const uint8_t> bytes) const;
  void Write(const std::string& name, const std::string& text) const;
  std::vector<uint8_t> Read(const std::string& name) const;
  bool Exists(const std::string& name) const;

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

}  // namespace tarn::testing

#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace tarn {

// A fresh temporary folder that is the current folder (the game folder) while the object lives.
// It sits alone in a temporary parent, so "../x" names that tests plant outside stay private.
class TempGameFolder {
 public:
  TempGameFolder();
  ~TempGameFolder();
  TempGameFolder(const TempGameFolder&) = delete;
  TempGameFolder& operator=(const TempGameFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Writes a file (UTF-8 or raw path relative to the folder), making its folders.
  void Write(const std::string& relative, std::string_view bytes) const;
  void Write(const std::string& relative, std::span<const uint8_t> bytes) const;
  std::string Read(const std::string& relative) const;

 private:
  std::filesystem::path root_;
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

}  // namespace tarn

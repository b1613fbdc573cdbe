/*
 * Makes a temporary folder, enters it, and on destruction returns to the folder that was current
 * before and deletes the tree. The file methods build their paths from path_. Nested objects must
 * end in reverse order, as each puts back the folder it found.
 */
#include "support/scoped_game_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>

namespace tarn::testing {

ScopedGameFolder::ScopedGameFolder() : previous_(std::filesystem::current_path()) {
  std::string pattern = (std::filesystem::temp_directory_path() / "tarn-game-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
  path_ = pattern;
  std::filesystem::current_path(path_);
}

ScopedGameFolder::~ScopedGameFolder() {
  std::error_code error;
  // Leaves first; the error code keeps file system failures from throwing out of the destructor.
  std::filesystem::current_path(previous_, error);
  std::filesystem::remove_all(path_, error);
}

void ScopedGameFolder::Write(const std::string& name, std::span<const uint8_t> bytes) const {
  std::filesystem::path file = path_ / name;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void ScopedGameFolder::Write(const std::string& name, const std::string& text) const {
  Write(name, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// A missing file and an empty one both give an empty vector; Exists tells them apart.
std::vector<uint8_t> ScopedGameFolder::Read(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool ScopedGameFolder::Exists(const std::string& name) const {
  return std::filesystem::exists(path_ / name);
}

}  // namespace tarn::testing

/*
 * Makes a temporary parent with a game folder inside, enters the inner one, and on destruction
 * goes back and deletes the parent with everything under it. Write and Read resolve names against
 * path_; the span form of Write hands on to the string_view form, so failures are reported in one
 * place.
 */
#include "support/temp_game_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>

namespace tarn {

TempGameFolder::TempGameFolder() : previous_(std::filesystem::current_path()) {
  std::string pattern = (std::filesystem::temp_directory_path() / "tarn-game-XXXXXX").string();
  if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
  // Taken after mkdtemp, which fills in the X characters.
  root_ = pattern;
  path_ = root_ / "game";
  std::filesystem::create_directory(path_);
  std::filesystem::current_path(path_);
}

TempGameFolder::~TempGameFolder() {
  std::filesystem::current_path(previous_);
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

void TempGameFolder::Write(const std::string& relative, std::string_view bytes) const {
  const std::filesystem::path file = path_ / relative;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  if (!out) ADD_FAILURE() << "cannot write " << file;
}

void TempGameFolder::Write(const std::string& relative, std::span<const uint8_t> bytes) const {
  Write(relative, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// A missing file gives an empty string.
std::string TempGameFolder::Read(const std::string& relative) const {
  std::ifstream in(path_ / relative, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace tarn

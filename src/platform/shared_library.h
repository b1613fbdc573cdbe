#pragma once

// Shared libraries loaded at run time (dlopen).

#include <memory>
#include <string>

namespace tarn {

class SharedLibrary {
 public:
  // Null when the library cannot be loaded. A path without a slash is taken as relative to the
  // current folder, never searched for on the system's library path.
  static std::unique_ptr<SharedLibrary> Open(const std::string& host_path);
  ~SharedLibrary();
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // The address of an exported symbol, or null.
  void* SymbolGet(const char* name) const;

 private:
  explicit SharedLibrary(void* handle) : handle_(handle) {}
  void* handle_;
};

}  // namespace tarn

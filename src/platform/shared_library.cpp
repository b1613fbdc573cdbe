/*
 * Ties a dlopen handle to an owning object that closes it on destruction, so addresses from
 * SymbolGet should not be used after that object is gone.
 */
#include "platform/shared_library.h"

#include <dlfcn.h>

namespace tarn {

std::unique_ptr<SharedLibrary> SharedLibrary::Open(const std::string& host_path) {
  const std::string path = host_path.find('/') == std::string::npos ? "./" + host_path : host_path;
  // RTLD_NOW makes an unresolved symbol fail here, not at a later call.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return nullptr;
  return std::unique_ptr<SharedLibrary>(new SharedLibrary(handle));
}

SharedLibrary::~SharedLibrary() {
  dlclose(handle_);
}

void* SharedLibrary::SymbolGet(const char* name) const {
  return dlsym(handle_, name);
}

}  // namespace tarn

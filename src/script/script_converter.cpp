/*
 * Keeps a single handle to an optional shared library and lets its exported function rewrite a
 * script's bytes. Loading fills the handle, unloading empties it, and a run looks the function up
 * again through it, so no function pointer outlives the library. A missing library, a missing
 * export or a declined conversion leaves the bytes as they were.
 */
#include "script/script_converter.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/game_path.h"
#include "platform/shared_library.h"

namespace tarn {

namespace {

using ScriptPreConvertFunction = uint8_t (*)(const char*, const uint8_t*, uint32_t, uint32_t,
                                             void**);

constexpr uint8_t kConverted = 1;

// Touched only by the GameThread.
std::unique_ptr<SharedLibrary>& ConverterLibrary() {
  static std::unique_ptr<SharedLibrary> library;
  return library;
}

struct BlockFree {
  void operator()(void* block) const { std::free(block); }
};

}  // namespace

void ScriptConverterLoad() {
  if (ConverterLibrary() != nullptr) return;
  const std::optional<std::string> path = GamePathResolve(kScriptConverterFileName);
  if (path) ConverterLibrary() = SharedLibrary::Open(*path);
}

void ScriptConverterUnload() {
  ConverterLibrary().reset();
}

void ScriptPreConvertRun(std::string_view script_name, std::vector<uint8_t>& data) {
  const std::unique_ptr<SharedLibrary>& library = ConverterLibrary();
  if (library == nullptr) return;
  auto convert = reinterpret_cast<ScriptPreConvertFunction>(library->SymbolGet("ScriptPreConvert"));
  if (convert == nullptr) return;
  // The view need not end in a zero byte, which a C string must, so a copy is passed.
  const std::string name(script_name);
  void* handle = nullptr;
  const uint8_t result =
      convert(name.c_str(), data.data(), static_cast<uint32_t>(data.size()), 0, &handle);
  // Takes ownership before the result is checked, so a block that comes with a declined result is
  // freed too.
  const std::unique_ptr<void, BlockFree> block(handle);
  if (result != kConverted || block == nullptr) return;
  uint32_t size = 0;
  std::memcpy(&size, block.get(), sizeof size);
  const auto* text = static_cast<const uint8_t*>(block.get()) + sizeof size;
  data.assign(text, text + size);
}

}  // namespace tarn

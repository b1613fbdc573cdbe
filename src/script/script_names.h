#pragma once

// The names of the script variables, as the compiler reads them and the executor resolves them.

#include <string_view>

namespace tarn {

// "主人公" and "汎用文字変数" in Shift-JIS.
inline constexpr std::string_view kProtagonistName = "\x8E\xE5\x90\x6C\x8C\xF6";
inline constexpr std::string_view kGeneralStringName =
    "\x94\xC4\x97\x70\x95\xB6\x8E\x9A\x95\xCF\x90\x94";
inline constexpr std::string_view kTempGlobalStringName = "tempglobalstring";
inline constexpr std::string_view kGlobalFlagName = "GlobalFlag";
inline constexpr std::string_view kFlagName = "Flag";
inline constexpr std::string_view kGlobalStringName = "GlobalString";
inline constexpr std::string_view kStringName = "String";

}  // namespace tarn

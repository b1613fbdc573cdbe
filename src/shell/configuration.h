#pragma once

// "default.ini": the game's fixed settings, read once at start-up into the SystemEnvironment.

#include <string_view>

#include "shell/system_environment.h"

namespace tarn {

inline constexpr std::string_view kConfigurationFileName = "default.ini";

// Reads "default.ini" from the archives, else the game folder; false when neither has it.
bool ConfigurationLoad(SystemEnvironment& environment);
// The settings of one "default.ini" text.
void ConfigurationApply(SystemEnvironment& environment, std::string_view text);

}  // namespace tarn

#pragma once

// Turning a command's area parameters into an AreaRecord.

#include <cstdint>
#include <span>
#include <string_view>

namespace tarn {

struct AreaRecord;

// (layer, left, top, right, bottom[, source layer, x, y, normal, hover, third[, sounds]]) in the
// accepted counts 0, 5, 11, 12, 14, 15, 16; any other count shows the parameter-count box naming
// the command. Always true.
bool AreaParamsParse(AreaRecord& record, std::string_view command_name,
                     std::span<const int32_t> arguments);

// The box for a command given an argument count it does not support.
void ParameterCountBoxShow(std::string_view command_name, size_t count);

}  // namespace tarn

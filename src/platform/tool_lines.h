#pragma once

// What tools and tests read and answer: one stderr line per event, fields separated by tabs,
// and the comma-separated answer queues of the test seams' environment variables.

#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>

namespace tarn {

// Backslash, tab and line breaks (CR LF, LF or a lone CR) as \\, \t and \n.
std::string ToolFieldEscaped(std::string_view field);
// Writes the escaped fields as one line in one write, so lines of several threads stay whole.
void StderrLineWrite(std::initializer_list<std::string_view> fields);
// The non-empty words of a comma-separated queue.
std::deque<std::string> EnvironmentWordsSplit(std::string_view words);

}  // namespace tarn

/*
 * Queues answers for message boxes through an environment variable and reads back, from captured
 * stderr, which boxes were shown. The first call to Boxes or Icons ends the capture and parses it;
 * later calls return the same lists.
 */
#include "support/message_box_capture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "platform/message_box.h"

namespace tarn {

namespace {

std::string Unescape(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 1 < field.size()) {
      const char next = field[++i];
      // Any other escaped character stands for itself, so a double backslash gives one. A lone
      // backslash at the end is kept.
      out += next == 'n' ? '\n' : next == 't' ? '\t' : next;
    } else {
      out += field[i];
    }
  }
  return out;
}

std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, '\t')) fields.push_back(field);
  return fields;
}

}  // namespace

MessageBoxCapture::MessageBoxCapture(const char* answers) {
  setenv("TARN_MESSAGEBOX", answers, 1);
  MessageBoxQueueReset();
  testing::internal::CaptureStderr();
}

MessageBoxCapture::~MessageBoxCapture() {
  // Ends a capture that was never read, since gtest allows only one on stderr at a time.
  Boxes();
}

const std::vector<ShownBox>& MessageBoxCapture::Boxes() {
  if (!capturing_) return boxes_;
  capturing_ = false;
  std::istringstream lines(testing::internal::GetCapturedStderr());
  std::string line;
  while (std::getline(lines, line)) {
    const std::vector<std::string> fields = Split(line);
    // Other stderr output is skipped. Fields are unescaped only after splitting, so an escaped tab
    // cannot divide one.
    if (fields.size() != 6 || fields[0] != "messagebox") continue;
    boxes_.push_back({Unescape(fields[1]), Unescape(fields[2]), fields[3], fields[4]});
    // Icons share their index with the boxes.
    icons_.push_back(fields[5]);
  }
  return boxes_;
}

const std::vector<std::string>& MessageBoxCapture::Icons() {
  Boxes();
  return icons_;
}

}  // namespace tarn

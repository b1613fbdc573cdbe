#pragma once

// Records the message boxes shown while it lives, from their stderr lines, and answers them
// from the given queue (as TARN_MESSAGEBOX does).

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "platform/message_box.h"

namespace tarn {

// One box as its stderr line gives it, unescaped: UTF-8 text with real line breaks.
struct CapturedBox {
  std::string caption;
  std::string text;
  std::string buttons;
  std::string answer;
  bool operator==(const CapturedBox&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const CapturedBox& box) {
  return out << "{" << box.caption << " | " << box.text << " | " << box.buttons << " | "
             << box.answer << "}";
}

class BoxCapture {
 public:
  explicit BoxCapture(const char* answers = "") {
    setenv("TARN_MESSAGEBOX", answers, 1);
    MessageBoxQueueReset();
    testing::internal::CaptureStderr();
  }
  ~BoxCapture() {
    if (!taken_) testing::internal::GetCapturedStderr();
  }
  BoxCapture(const BoxCapture&) = delete;
  BoxCapture& operator=(const BoxCapture&) = delete;

  std::vector<CapturedBox> Take() {
    taken_ = true;
    std::istringstream lines(testing::internal::GetCapturedStderr());
    std::vector<CapturedBox> boxes;
    for (std::string line; std::getline(lines, line);) {
      std::vector<std::string> fields;
      std::istringstream parts(line);
      for (std::string field; std::getline(parts, field, '\t');) fields.push_back(field);
      if (fields.size() == 5 && fields[0] == "messagebox") {
        boxes.push_back({Unescape(fields[1]), Unescape(fields[2]), fields[3], fields[4]});
      }
    }
    return boxes;
  }

 private:
  static std::string Unescape(const std::string& field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
      if (field[i] != '\\' || i + 1 == field.size()) {
        out += field[i];
        continue;
      }
      char next = field[++i];
      out += next == 'n' ? '\n' : next == 't' ? '\t' : next;
    }
    return out;
  }

  bool taken_ = false;
};

}  // namespace tarn

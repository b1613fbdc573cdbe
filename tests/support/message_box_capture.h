#pragma once

// Collects the message boxes shown while the object lives, from their stderr lines.

#include <ostream>
#include <string>
#include <vector>

namespace tarn {

struct ShownBox {
  std::string caption;  // UTF-8, as the line gives it
  std::string text;     // with line breaks and tabs unescaped
  std::string buttons;
  std::string answer;
  bool operator==(const ShownBox&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const ShownBox& box) {
  return out << "{" << box.caption << " | " << box.text << " | " << box.buttons << " | "
             << box.answer << "}";
}

class MessageBoxCapture {
 public:
  // `answers` is the TARN_MESSAGEBOX queue for the boxes to come.
  explicit MessageBoxCapture(const char* answers = "");
  ~MessageBoxCapture();
  MessageBoxCapture(const MessageBoxCapture&) = delete;
  MessageBoxCapture& operator=(const MessageBoxCapture&) = delete;

  // Ends the capture (once) and gives the boxes shown so far.
  const std::vector<ShownBox>& Boxes();
  // The icon of each box, in the order of Boxes().
  const std::vector<std::string>& Icons();

 private:
  bool capturing_ = true;
  std::vector<ShownBox> boxes_;
  std::vector<std::string> icons_;
};

}  // namespace tarn

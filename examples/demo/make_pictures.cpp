// Draws the sample game's pictures into the folder given: "back.bmp", the scene behind
// everything, "night.bmp" and "morning.bmp", the scenes the transitions turn to, "window.bmp",
// the panel behind the text (24-bit BMP files), and "buttons.tng", the Skip, Auto and History
// buttons and the mode icons (a BMP with an animation block, one pattern each), and "system.tng",
// the system graphic, whose pattern 0 is the blinking key-wait icon; "savebuttons.tng" and
// "savescreen.bmp" are the save screen's buttons and its background.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Rgb {
  uint8_t r, g, b;
};

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

std::vector<uint8_t> BmpBytes(int width, int height, const std::function<Rgb(int, int)>& pixel) {
  const uint32_t row_bytes = (uint32_t(width) * 3 + 3) & ~3u;
  const uint32_t image_bytes = row_bytes * uint32_t(height);
  std::vector<uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  Put32(out, 54 + image_bytes);
  Put32(out, 0);
  Put32(out, 54);
  Put32(out, 40);
  Put32(out, uint32_t(width));
  Put32(out, uint32_t(height));
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, 0);
  Put32(out, image_bytes);
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  for (int y = height - 1; y >= 0; --y) {
    const size_t start = out.size();
    for (int x = 0; x < width; ++x) {
      const Rgb c = pixel(x, y);
      out.push_back(c.b);
      out.push_back(c.g);
      out.push_back(c.r);
    }
    out.resize(start + row_bytes, 0);
  }
  return out;
}

bool FileWrite(const std::string& path, const std::vector<uint8_t>& out) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
  return bool(file);
}

bool BmpWrite(const std::string& path, int width, int height,
              const std::function<Rgb(int, int)>& pixel) {
  return FileWrite(path, BmpBytes(width, height, pixel));
}

uint8_t Mix(double a, double b, double t) {
  return uint8_t(std::lround(a + (b - a) * t));
}

// Dusk: a sky from deep blue to orange, a low sun, and two hills.
Rgb Scene(int x, int y) {
  const double t = y / 479.0;
  Rgb c{Mix(20, 250, t), Mix(30, 150, t), Mix(90, 90, t)};
  const double sun = std::hypot(x - 460.0, y - 300.0);
  if (sun < 40) c = {255, 230, 160};
  const double hill1 = 330 + 40 * std::sin(x / 90.0);
  const double hill2 = 380 + 25 * std::sin(x / 60.0 + 2.0);
  if (y > hill1) c = {40, 60, 50};
  if (y > hill2) c = {25, 40, 35};
  return c;
}

// Night: the same hills under a dark sky with a moon and a few stars.
Rgb Night(int x, int y) {
  Rgb c = Scene(x, y);
  if (y < 330 + 40 * std::sin(x / 90.0)) c = {Mix(5, 30, y / 479.0), 10, Mix(40, 70, y / 479.0)};
  if (std::hypot(x - 150.0, y - 110.0) < 30) c = {240, 240, 210};
  if ((x * 7919 + y * 104729) % 997 == 0) c = {255, 255, 255};
  return c;
}

// Morning: a pale sky and green hills, in stripes of light.
Rgb Morning(int x, int y) {
  Rgb c{Mix(150, 230, y / 479.0), Mix(200, 240, y / 479.0), 250};
  if (y > 330 + 40 * std::sin(x / 90.0)) c = {70, Mix(120, 170, (x % 64) / 63.0), 60};
  if (y > 380 + 25 * std::sin(x / 60.0 + 2.0)) c = {50, 100, 45};
  return c;
}

// The rule of the rule-image transition: grey, white in the middle and black at the corners,
// so the new scene opens from the centre.
Rgb Rule(int x, int y) {
  const double r = std::hypot(x - 320.0, y - 240.0) / std::hypot(320.0, 240.0);
  const uint8_t v = Mix(255, 0, std::min(1.0, r));
  return {v, v, v};
}

// The text panel: dark blue with a light frame.
Rgb Panel(int x, int y, int width, int height) {
  const bool frame = x < 2 || y < 2 || x >= width - 2 || y >= height - 2;
  return frame ? Rgb{180, 190, 220} : Rgb{16, 24, 56};
}

// The buttons picture: one 64 x 24 cell per pattern, stacked.
constexpr int kCellWidth = 64;
constexpr int kCellHeight = 24;
enum ButtonPattern {
  kSkipNormal,
  kSkipHover,
  kAutoNormal,
  kAutoHover,
  kAutoOnNormal,
  kAutoOnHover,
  kSkipIcon,
  kAutoIcon,
  kHistoryNormal,
  kHistoryHover,
  kButtonPatterns
};

// A right-pointing triangle with its tip at x0 + 8, 7 pixels either side of the middle row.
bool Triangle(int x, int y, int x0) {
  return x >= x0 && x <= x0 + 8 && std::abs(y - kCellHeight / 2) <= (x0 + 8 - x) * 7 / 8;
}
// Its mirror image, tip at x0.
bool TriangleBack(int x, int y, int x0) {
  return x >= x0 && x <= x0 + 8 && std::abs(y - kCellHeight / 2) <= (x - x0) * 7 / 8;
}

Rgb Button(int x, int cell_y, int pattern) {
  const bool skip = pattern == kSkipNormal || pattern == kSkipHover || pattern == kSkipIcon;
  const bool history = pattern == kHistoryNormal || pattern == kHistoryHover;
  const bool hover = pattern == kSkipHover || pattern == kAutoHover || pattern == kAutoOnHover ||
                     pattern == kHistoryHover;
  Rgb back = hover ? Rgb{70, 90, 150} : Rgb{30, 40, 80};
  if (pattern == kAutoOnNormal || pattern == kAutoOnHover)
    back = hover ? Rgb{240, 150, 60} : Rgb{190, 100, 30};
  if (pattern == kSkipIcon) back = {230, 200, 40};
  if (pattern == kAutoIcon) back = {60, 190, 90};
  const bool frame = x < 1 || cell_y < 1 || x >= kCellWidth - 1 || cell_y >= kCellHeight - 1;
  if (frame) return {200, 210, 235};
  const bool mark = history ? TriangleBack(x, cell_y, 22) || TriangleBack(x, cell_y, 32)
                    : skip  ? Triangle(x, cell_y, 22) || Triangle(x, cell_y, 32)
                            : Triangle(x, cell_y, 27);
  return mark ? Rgb{245, 245, 250} : back;
}

// The ".tng" container: "TNG", the header size at 8, then the colour image, the mask image and
// the animation block, each placed by an offset and size pair in the header (at 40, 48 and 56);
// an empty part keeps its pair zero.
std::vector<uint8_t> Tng(const std::vector<uint8_t>& colour, const std::vector<uint8_t>& mask,
                         const std::vector<uint8_t>& animation) {
  std::vector<uint8_t> out(64, 0);
  out[0] = 'T';
  out[1] = 'N';
  out[2] = 'G';
  out[8] = 64;  // header size
  auto append = [&out](const std::vector<uint8_t>& part, size_t field) {
    if (part.empty()) return;
    std::vector<uint8_t> place;
    Put32(place, uint32_t(out.size()));
    Put32(place, uint32_t(part.size()));
    std::copy(place.begin(), place.end(), out.begin() + std::ptrdiff_t(field));
    out.insert(out.end(), part.begin(), part.end());
  };
  append(colour, 40);
  append(mask, 48);
  append(animation, 56);
  return out;
}

// One animation record: the cell at (x, y) of the picture shown for `duration` ms.
void FramePut(std::vector<uint8_t>& animation, int x, int y, int width, int height,
              uint32_t duration) {
  const uint32_t frame[8] = {
      uint32_t(x), uint32_t(y), uint32_t(width), uint32_t(height), duration, 0, 0, 0};
  for (uint32_t v : frame) Put32(animation, v);
}

// Each pattern of the animation block is closed by an all-zero record.
void PatternEnd(std::vector<uint8_t>& animation) {
  for (int i = 0; i < 8; ++i) Put32(animation, 0);
}

// A picture of stacked 64 x 24 cells, one still pattern each; `cell` (x, y in the cell, pattern).
bool CellsWrite(const std::string& path, int patterns, Rgb (*cell)(int, int, int)) {
  const std::vector<uint8_t> colour =
      BmpBytes(kCellWidth, kCellHeight * patterns,
               [cell](int x, int y) { return cell(x, y % kCellHeight, y / kCellHeight); });
  std::vector<uint8_t> animation;
  for (int p = 0; p < patterns; ++p) {
    FramePut(animation, 0, p * kCellHeight, kCellWidth, kCellHeight, 0x7FFFFFFF);
    PatternEnd(animation);
  }
  return FileWrite(path, Tng(colour, {}, animation));
}

// The key-wait icon: a downward triangle, bright and then dim, half a second each.
constexpr int kIconSize = 16;
Rgb KeyWaitIcon(int x, int y) {
  const int row = y % kIconSize;
  const bool dim = y >= kIconSize;
  const bool inside = row >= 3 && row <= 12 && std::abs(x - 7) <= (12 - row) * 7 / 9;
  if (!inside) return {16, 24, 56};  // the panel's colour
  return dim ? Rgb{110, 120, 150} : Rgb{245, 245, 250};
}

bool SystemGraphicWrite(const std::string& path) {
  const std::vector<uint8_t> colour = BmpBytes(kIconSize, kIconSize * 2, KeyWaitIcon);
  std::vector<uint8_t> animation;
  FramePut(animation, 0, 0, kIconSize, kIconSize, 500);
  FramePut(animation, 0, kIconSize, kIconSize, kIconSize, 500);
  PatternEnd(animation);
  return FileWrite(path, Tng(colour, {}, animation));
}

// A soft white cloud of three puffs on magenta, the key colour of its first pixel.
Rgb Cloud(int x, int y) {
  const double puffs =
      std::min({std::hypot(x - 50.0, y - 44.0) / 30.0, std::hypot(x - 90.0, y - 34.0) / 32.0,
                std::hypot(x - 130.0, y - 46.0) / 26.0});
  if (puffs >= 1.0) return {255, 0, 255};
  return {Mix(255, 215, puffs), Mix(255, 220, puffs), Mix(255, 235, puffs)};
}

// Three petals side by side, one per effect layer: 12, 9 and 6 pixels wide.
constexpr int kPetalCount = 3;
constexpr int kPetalWidths[kPetalCount] = {12, 9, 6};
constexpr int kPetalSheetWidth = 27;
constexpr int kPetalSheetHeight = 10;

// Where petal x lies in the sheet and how far (x, y) is from its middle, 1 at its edge.
double PetalDistance(int x, int y, int& left, int& width) {
  left = 0;
  for (int i = 0; i < kPetalCount; ++i) {
    width = kPetalWidths[i];
    if (x < left + width) break;
    left += width;
  }
  const double height = width * 0.8;
  return std::hypot((x - left - width / 2.0) / (width / 2.0), (y - height / 2.0) / (height / 2.0));
}

Rgb PetalColour(int x, int y) {
  int left = 0;
  int width = 0;
  const double d = PetalDistance(x, y, left, width);
  return {255, Mix(200, 150, std::min(d, 1.0)), Mix(220, 190, std::min(d, 1.0))};
}

// Black shows the petal, white hides the sheet around it.
Rgb PetalMask(int x, int y) {
  int left = 0;
  int width = 0;
  const uint8_t v = PetalDistance(x, y, left, width) < 1.0 ? 0 : 255;
  return {v, v, v};
}

// One still frame per petal, each pattern ended by an all-zero record.
std::vector<uint8_t> PetalPatterns() {
  std::vector<uint8_t> out;
  int left = 0;
  for (int width : kPetalWidths) {
    FramePut(out, left, 0, width, int(width * 0.8) + 1, 1000);
    PatternEnd(out);
    left += width;
  }
  return out;
}

// A five-pointed star on magenta, the key colour of its first pixel.
Rgb Star(int x, int y) {
  const double dx = x - 31.5;
  const double dy = y - 31.5;
  const double r = std::hypot(dx, dy);
  const double a = std::atan2(dy, dx) + 3.14159265 / 2;
  // The outline swings between the inner and the outer radius five times around.
  const double edge = 14 + 16 * std::pow(std::fabs(std::cos(a * 2.5)), 3);
  if (r > edge) return {255, 0, 255};
  return {255, Mix(240, 170, r / 30), Mix(120, 40, r / 30)};
}

// The walker: four 24 x 32 frames side by side, a head over a body whose legs swing.
constexpr int kWalkerFrames = 4;
constexpr int kWalkerWidth = 24;
constexpr int kWalkerHeight = 32;

bool WalkerCovers(int x, int y) {
  const int frame = x / kWalkerWidth;
  const int cx = x % kWalkerWidth;
  if (std::hypot(cx - 12.0, y - 6.0) < 5) return true;         // head
  if (cx >= 9 && cx <= 15 && y >= 11 && y <= 22) return true;  // body
  const int swing = (frame == 1 || frame == 3) ? 0 : (frame == 0 ? 4 : -4);
  for (int side : {-1, 1}) {
    const double foot = 12 + side * swing;
    const double t = (y - 22) / 10.0;
    if (y > 22 && std::fabs(cx - (12 + (foot - 12) * t)) < 2) return true;  // legs
  }
  return false;
}

Rgb WalkerColour(int, int y) {
  return y < 11 ? Rgb{250, 220, 190} : Rgb{60, 110, 200};
}

Rgb WalkerMask(int x, int y) {
  const uint8_t v = WalkerCovers(x, y) ? 0 : 255;
  return {v, v, v};
}

// One looping pattern of the four frames, 120 ms each.
std::vector<uint8_t> WalkerPatterns() {
  std::vector<uint8_t> out;
  for (int i = 0; i < kWalkerFrames; ++i) {
    FramePut(out, i * kWalkerWidth, 0, kWalkerWidth, kWalkerHeight, 120);
  }
  PatternEnd(out);
  return out;
}

// Snowflakes: a 4 x 4 and a 3 x 3 white dot, one pattern each.
Rgb SnowColour(int, int) {
  return {255, 255, 255};
}

Rgb SnowMask(int x, int y) {
  const bool big = x < 4 && (x == 1 || x == 2 || y == 1 || y == 2);
  const bool small = x >= 4 && x < 7 && y < 3 && (x == 5 || y == 1);
  const uint8_t v = big || small ? 0 : 255;
  return {v, v, v};
}

std::vector<uint8_t> SnowPatterns() {
  std::vector<uint8_t> out;
  for (int left : {0, 4}) {
    const int side = 4 - left / 4;
    FramePut(out, left, 0, side, side, 1000);
    PatternEnd(out);
  }
  return out;
}

// The save screen's buttons: one 64 x 24 cell per pattern, stacked, each label in a 5 x 7
// pixel font, normal then hover.
const char* const kSaveButtonLabels[] = {"SAVE/LOAD", "SAVE", "LOAD", "MENU", "BACK"};
constexpr int kSaveButtonPatterns = 2 * int(std::size(kSaveButtonLabels));

// Rows of a letter, top first, '#' for ink; a letter without a glyph is blank.
const char* const* Glyph(char letter) {
  struct Letter {
    char name;
    const char* rows[7];
  };
  static const Letter letters[] = {
      {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
      {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
      {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
      {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
      {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
      {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
      {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
      {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
      {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
      {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
      {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
      {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
      {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
      {'/', {"....#", "...#.", "...#.", "..#..", ".#...", ".#...", "#...."}},
  };
  for (const Letter& l : letters) {
    if (l.name == letter) return l.rows;
  }
  return nullptr;
}

// Whether (x, y) of a cell is ink of the label, centred in the cell.
bool LabelInk(const std::string& label, int x, int y) {
  const int width = int(label.size()) * 6 - 1;
  const int gx = x - (kCellWidth - width) / 2;
  const int gy = y - (kCellHeight - 7) / 2;
  if (gx < 0 || gy < 0 || gx >= width || gy >= 7 || gx % 6 == 5) return false;
  const char* const* rows = Glyph(label[size_t(gx / 6)]);
  return rows != nullptr && rows[gy][gx % 6] == '#';
}

Rgb SaveButton(int x, int cell_y, int pattern) {
  const bool hover = pattern % 2 == 1;
  const bool frame = x < 1 || cell_y < 1 || x >= kCellWidth - 1 || cell_y >= kCellHeight - 1;
  if (frame) return {200, 210, 235};
  if (LabelInk(kSaveButtonLabels[pattern / 2], x, cell_y)) return {245, 245, 250};
  return hover ? Rgb{70, 90, 150} : Rgb{30, 40, 80};
}

// The save screen: three framed slot rows, 136 pixels high every 142, on dark blue.
Rgb SaveScreen(int x, int y) {
  const int row = (y - 10) % 142;
  const bool in_row = y >= 10 && y < 10 + 3 * 142 && row < 136 && x >= 30 && x < 610;
  if (!in_row) return {12, 16, 36};
  const bool frame = row < 2 || row >= 134 || x < 32 || x >= 608;
  return frame ? Rgb{180, 190, 220} : Rgb{24, 34, 70};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  constexpr int kPanelWidth = 592;
  constexpr int kPanelHeight = 98;  // from the text window's top (382) to the screen's foot
  const bool ok =
      BmpWrite(folder + "/back.bmp", 640, 480, Scene) &&
      BmpWrite(folder + "/night.bmp", 640, 480, Night) &&
      BmpWrite(folder + "/morning.bmp", 640, 480, Morning) &&
      BmpWrite(folder + "/rule.bmp", 640, 480, Rule) &&
      BmpWrite(folder + "/window.bmp", kPanelWidth, kPanelHeight,
               [](int x, int y) { return Panel(x, y, kPanelWidth, kPanelHeight); }) &&
      CellsWrite(folder + "/buttons.tng", kButtonPatterns, Button) &&
      SystemGraphicWrite(folder + "/system.tng") &&
      BmpWrite(folder + "/cloud.bmp", 170, 80, Cloud) &&
      FileWrite(folder + "/petal.tng",
                Tng(BmpBytes(kPetalSheetWidth, kPetalSheetHeight, PetalColour),
                    BmpBytes(kPetalSheetWidth, kPetalSheetHeight, PetalMask), PetalPatterns())) &&
      BmpWrite(folder + "/star.bmp", 64, 64, Star) &&
      FileWrite(folder + "/walker.tng",
                Tng(BmpBytes(kWalkerWidth * kWalkerFrames, kWalkerHeight, WalkerColour),
                    BmpBytes(kWalkerWidth * kWalkerFrames, kWalkerHeight, WalkerMask),
                    WalkerPatterns())) &&
      FileWrite(folder + "/snow.tng",
                Tng(BmpBytes(7, 4, SnowColour), BmpBytes(7, 4, SnowMask), SnowPatterns())) &&
      CellsWrite(folder + "/savebuttons.tng", kSaveButtonPatterns, SaveButton) &&
      BmpWrite(folder + "/savescreen.bmp", 640, 480, SaveScreen);
  return ok ? 0 : 1;
}

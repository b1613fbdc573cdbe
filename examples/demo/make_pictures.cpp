// Draws the sample game's pictures as 24-bit BMP files into the folder given: "back.bmp", the
// scene behind everything, "night.bmp" and "morning.bmp", the scenes the transitions turn to,
// and "window.bmp", the panel behind the text; and writes its music, "music.mid", a standard
// MIDI file of a melody over a bass line.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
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

bool BmpWrite(const std::string& path, int width, int height,
              const std::function<Rgb(int, int)>& pixel) {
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
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
  return bool(file);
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

// The text panel: dark blue with a light frame.
Rgb Panel(int x, int y, int width, int height) {
  const bool frame = x < 2 || y < 2 || x >= width - 2 || y >= height - 2;
  return frame ? Rgb{180, 190, 220} : Rgb{16, 24, 56};
}

// MIDI numbers are big-endian; delta times are variable-length.
void MidiPut32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}
void MidiPutDelta(std::vector<uint8_t>& out, uint32_t delta) {
  std::vector<uint8_t> groups{uint8_t(delta & 0x7F)};
  for (delta >>= 7; delta != 0; delta >>= 7) groups.push_back(uint8_t(0x80 | (delta & 0x7F)));
  out.insert(out.end(), groups.rbegin(), groups.rend());
}

// Eight bars at 100 beats a minute: a flute melody in eighths and quarters over a bass that
// walks the chords C, A minor, F and G.
bool MidiWrite(const std::string& path) {
  constexpr uint32_t kBeat = 480;
  constexpr uint8_t kFlute = 73, kBass = 33;
  struct Note {
    uint32_t start, length;
    uint8_t channel, key;
  };
  std::vector<Note> notes;
  const uint8_t melody[] = {76, 74, 72, 74, 76, 76, 76, 0,  74, 74, 74, 0,  76, 79, 79, 0,
                            76, 74, 72, 74, 76, 76, 76, 76, 74, 74, 76, 74, 72, 0,  0,  0};
  for (uint32_t i = 0; i < sizeof melody; ++i) {
    if (melody[i] != 0) notes.push_back({i * kBeat, kBeat - 40, 0, melody[i]});
  }
  const uint8_t roots[] = {36, 33, 41, 43};
  for (uint32_t bar = 0; bar < 8; ++bar) {
    for (uint32_t beat = 0; beat < 4; ++beat) {
      const uint8_t key = uint8_t(roots[bar % 4] + (beat % 2 == 1 ? 7 : 0));
      notes.push_back({(bar * 4 + beat) * kBeat, kBeat - 60, 1, key});
    }
  }
  struct Event {
    uint32_t tick;
    std::vector<uint8_t> bytes;
  };
  std::vector<Event> events = {{0, {0xFF, 0x51, 3, 0x09, 0x27, 0xC0}},  // 600000 us a beat
                               {0, {0xC0, kFlute}},
                               {0, {0xC1, kBass}}};
  for (const Note& n : notes) {
    events.push_back({n.start, {uint8_t(0x90 | n.channel), n.key, 96}});
    events.push_back({n.start + n.length, {uint8_t(0x80 | n.channel), n.key, 0}});
  }
  std::stable_sort(events.begin(), events.end(),
                   [](const Event& a, const Event& b) { return a.tick < b.tick; });
  std::vector<uint8_t> track;
  uint32_t tick = 0;
  for (const Event& e : events) {
    MidiPutDelta(track, e.tick - tick);
    tick = e.tick;
    track.insert(track.end(), e.bytes.begin(), e.bytes.end());
  }
  MidiPutDelta(track, 32 * kBeat - tick);
  track.insert(track.end(), {0xFF, 0x2F, 0});
  std::vector<uint8_t> out = {'M', 'T', 'h', 'd'};
  MidiPut32(out, 6);
  out.insert(out.end(),
             {0, 0, 0, 1, uint8_t(kBeat >> 8), uint8_t(kBeat & 0xFF), 'M', 'T', 'r', 'k'});
  MidiPut32(out, uint32_t(track.size()));
  out.insert(out.end(), track.begin(), track.end());
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
  return bool(file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  constexpr int kPanelWidth = 592;
  constexpr int kPanelHeight = 92;
  const bool ok = BmpWrite(folder + "/back.bmp", 640, 480, Scene) &&
                  BmpWrite(folder + "/night.bmp", 640, 480, Night) &&
                  BmpWrite(folder + "/morning.bmp", 640, 480, Morning) &&
                  BmpWrite(folder + "/window.bmp", kPanelWidth, kPanelHeight,
                           [](int x, int y) { return Panel(x, y, kPanelWidth, kPanelHeight); }) &&
                  MidiWrite(folder + "/music.mid");
  return ok ? 0 : 1;
}

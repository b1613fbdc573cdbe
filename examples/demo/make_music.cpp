// Writes the sample game's music into the folder given: "music.mid", a standard MIDI file of a
// melody over a bass line that repeats.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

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
  return MidiWrite(std::string(argv[1]) + "/music.mid") ? 0 : 1;
}

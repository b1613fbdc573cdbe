/*
 * Builds the bytes of a MIDI file in memory: notes and program changes become events with absolute
 * ticks, which are sorted and then written as deltas from the event before. The two append helpers
 * write the fixed-width and variable-length numbers. No tempo event is written, so the format's
 * default of 120 beats a minute applies.
 */
#pragma once

// Standard MIDI files for tests: one track (format 0) of notes at 120 beats a minute.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace tarn {

inline constexpr uint16_t kMidiTestDivision = 480;  // ticks per beat: 480 ticks = 0.5 s

struct MidiTestNote {
  uint32_t start = 0;  // ticks
  uint32_t end = 0;
  uint8_t key = 69;
  uint8_t channel = 0;
  uint8_t velocity = 127;
};

inline void MidiAppendU32(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char(value >> shift));
}

// Seven bits a byte, highest group first, with the top bit set on every byte but the last: 480
// gives 0x83 0x60.
inline void MidiAppendDelta(std::string& out, uint32_t delta) {
  char bytes[5];
  int count = 0;
  do {
    bytes[count++] = char(delta & 0x7F);
    delta >>= 7;
  } while (delta != 0);
  while (count > 1) out.push_back(char(bytes[--count] | 0x80));
  out.push_back(bytes[0]);
}

// The track ends at end_tick (the length the music repeats at). programs: per channel.
inline std::string MidiFileBuild(const std::vector<MidiTestNote>& notes, uint32_t end_tick,
                                 const std::vector<uint8_t>& programs = {}) {
  struct Event {
    uint32_t tick;
    std::string bytes;
  };
  std::vector<Event> events;
  for (size_t channel = 0; channel < programs.size(); ++channel) {
    events.push_back({0, {char(0xC0 | channel), char(programs[channel])}});
  }
  for (const MidiTestNote& note : notes) {
    events.push_back(
        {note.start, {char(0x90 | note.channel), char(note.key), char(note.velocity)}});
    events.push_back({note.end, {char(0x80 | note.channel), char(note.key), char(0)}});
  }
  // Stable, so program changes stay ahead of notes at tick 0.
  std::stable_sort(events.begin(), events.end(),
                   [](const Event& a, const Event& b) { return a.tick < b.tick; });
  std::string track;
  uint32_t tick = 0;
  for (const Event& event : events) {
    MidiAppendDelta(track, event.tick - tick);
    tick = event.tick;
    track += event.bytes;
  }
  // An event past end_tick leaves a delta of 0 here, where plain subtraction would wrap round.
  MidiAppendDelta(track, end_tick - std::min(end_tick, tick));
  // The explicit length keeps the zero byte.
  track += std::string("\xFF\x2F\x00", 3);
  std::string file = "MThd";
  MidiAppendU32(file, 6);
  file += std::string("\x00\x00\x00\x01", 4);
  file.push_back(char(kMidiTestDivision >> 8));
  file.push_back(char(kMidiTestDivision & 0xFF));
  file += "MTrk";
  MidiAppendU32(file, uint32_t(track.size()));
  return file + track;
}

}  // namespace tarn

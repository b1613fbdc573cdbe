// Writes the sample game's music and voice: "music.mid", a standard MIDI file of a melody over a
// bass line that repeats, into the folder given; "voice.wav", a short spoken-sounding phrase, into
// that folder too, with "hover.wav" and "click.wav", the buttons' short tones; and the same tune
// as the MIDI file rendered to "melody.wav" (16-bit stereo) into the second folder given, for the
// build to encode as the streamed Ogg Vorbis music.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kBeat = 480;       // ticks a beat
constexpr double kBeatSeconds = 0.6;  // 100 beats a minute
constexpr uint32_t kTuneBeats = 32;   // eight bars
constexpr uint8_t kFlute = 73, kBass = 33;

struct Note {
  uint32_t start, length;  // ticks
  uint8_t channel, key;
};

// A flute melody in eighths and quarters on channel 0 over a bass on channel 1 that walks the
// chords C, A minor, F and G.
std::vector<Note> TuneNotes() {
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
  return notes;
}

bool FileWrite(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(file);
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

bool MidiWrite(const std::string& path) {
  struct Event {
    uint32_t tick;
    std::vector<uint8_t> bytes;
  };
  std::vector<Event> events = {{0, {0xFF, 0x51, 3, 0x09, 0x27, 0xC0}},  // 600000 us a beat
                               {0, {0xC0, kFlute}},
                               {0, {0xC1, kBass}}};
  for (const Note& n : TuneNotes()) {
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
  MidiPutDelta(track, kTuneBeats * kBeat - tick);
  track.insert(track.end(), {0xFF, 0x2F, 0});
  std::vector<uint8_t> out = {'M', 'T', 'h', 'd'};
  MidiPut32(out, 6);
  out.insert(out.end(),
             {0, 0, 0, 1, uint8_t(kBeat >> 8), uint8_t(kBeat & 0xFF), 'M', 'T', 'r', 'k'});
  MidiPut32(out, uint32_t(track.size()));
  out.insert(out.end(), track.begin(), track.end());
  return FileWrite(path, out);
}

// A 16-bit PCM WAVE file of interleaved samples in -1..1.
bool WaveWrite(const std::string& path, const std::vector<double>& samples, uint16_t channels,
               uint32_t rate) {
  std::vector<uint8_t> out;
  const auto put = [&](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
  };
  const auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
  const uint32_t data_size = uint32_t(samples.size() * 2);
  tag("RIFF");
  put(36 + data_size, 4);
  tag("WAVE");
  tag("fmt ");
  put(16, 4);
  put(1, 2);  // PCM
  put(channels, 2);
  put(rate, 4);
  put(rate * channels * 2, 4);
  put(channels * 2u, 2);
  put(16, 2);
  tag("data");
  put(data_size, 4);
  for (double s : samples) put(uint16_t(int16_t(std::lround(std::clamp(s, -1.0, 1.0) * 32767))), 2);
  return FileWrite(path, out);
}

double KeyHz(uint8_t key) {
  return 440.0 * std::pow(2.0, (int(key) - 69) / 12.0);
}

// The tune of the MIDI file, one loop long exactly, so that the stream's loop has no seam: a
// breathy flute (with vibrato, a little right of centre) over a plucked bass.
bool MelodyWrite(const std::string& path) {
  constexpr uint32_t kRate = 44100;
  constexpr double kTick = kBeatSeconds / kBeat;
  constexpr double kTwoPi = 2 * std::numbers::pi;
  const size_t frames = size_t(kTuneBeats * kBeatSeconds * kRate);
  std::vector<double> samples(frames * 2, 0.0);
  for (const Note& n : TuneNotes()) {
    const double hz = KeyHz(n.key);
    const double length = n.length * kTick;
    const size_t first = size_t(n.start * kTick * kRate);
    const size_t count = size_t((length + 0.08) * kRate);
    for (size_t i = 0; i < count && first + i < frames; ++i) {
      const double t = double(i) / kRate;
      double v = 0.0, pan = 0.5;
      if (n.channel == 0) {
        const double attack = std::min(1.0, t / 0.03);
        const double release = t < length ? 1.0 : std::max(0.0, 1.0 - (t - length) / 0.08);
        const double phase = kTwoPi * hz * t + 0.02 * std::sin(kTwoPi * 5.0 * t) * hz / 5.0;
        v = 0.22 * attack * release * (std::sin(phase) + 0.25 * std::sin(2 * phase));
        pan = 0.62;
      } else {
        const double decay = std::exp(-t * 4.0) * (t < length ? 1.0 : std::exp(-(t - length) * 60));
        const double phase = kTwoPi * hz * t;
        v = 0.3 * decay * (std::sin(phase) + 0.5 * std::sin(2 * phase) + 0.3 * std::sin(3 * phase));
      }
      samples[(first + i) * 2] += v * (1.0 - pan) * 2 * 0.7;
      samples[(first + i) * 2 + 1] += v * pan * 2 * 0.7;
    }
  }
  return WaveWrite(path, samples, 2, kRate);
}

// A sung-spoken phrase of five syllables: a glottal pulse train whose pitch falls through each
// syllable, shaped by the three formants of its vowel (a cascade of resonators).
bool VoiceWrite(const std::string& path) {
  constexpr uint32_t kRate = 22050;
  constexpr double kTwoPi = 2 * std::numbers::pi;
  struct Syllable {
    double seconds, hz_from, hz_to;
    double formants[3];
  };
  const Syllable phrase[] = {{0.22, 220, 240, {800, 1150, 2900}},  // a
                             {0.18, 245, 230, {270, 2290, 3010}},  // i
                             {0.20, 235, 215, {800, 1150, 2900}},  // a
                             {0.24, 215, 190, {450, 800, 2830}},   // o
                             {0.36, 190, 160, {300, 870, 2240}}};  // u
  std::vector<double> samples;
  double phase = 0.0;
  for (const Syllable& s : phrase) {
    struct Resonator {
      double a, b, c, y1 = 0, y2 = 0;
    };
    std::vector<Resonator> filters;
    for (double f : s.formants) {
      const double bandwidth = 60 + f * 0.05;
      const double r = std::exp(-std::numbers::pi * bandwidth / kRate);
      const double b = 2 * r * std::cos(kTwoPi * f / kRate), c = -r * r;
      filters.push_back({1 - b - c, b, c});
    }
    const size_t count = size_t(s.seconds * kRate);
    for (size_t i = 0; i < count; ++i) {
      const double x = double(i) / double(count);
      phase += (s.hz_from + (s.hz_to - s.hz_from) * x) / kRate;
      phase -= std::floor(phase);
      double v = phase < 0.6 ? std::sin(std::numbers::pi * phase / 0.6) : 0.0;  // the pulse
      for (Resonator& r : filters) {
        const double y = r.a * v + r.b * r.y1 + r.c * r.y2;
        r.y2 = r.y1;
        r.y1 = y;
        v = y;
      }
      const double envelope = std::sin(std::numbers::pi * x);
      samples.push_back(v * std::sqrt(envelope));
    }
    samples.insert(samples.end(), size_t(0.04 * kRate), 0.0);  // between syllables
  }
  double peak = 0.0;
  for (double v : samples) peak = std::max(peak, std::abs(v));
  for (double& v : samples) v *= peak > 0 ? 0.7 / peak : 0.0;
  return WaveWrite(path, samples, 1, kRate);
}

// A short sine tone gliding from one pitch to another, dying away.
bool ToneWrite(const std::string& path, double seconds, double hz_from, double hz_to,
               double volume) {
  constexpr uint32_t kRate = 22050;
  std::vector<double> samples;
  const size_t count = size_t(seconds * kRate);
  double phase = 0.0;
  for (size_t i = 0; i < count; ++i) {
    const double x = double(i) / double(count);
    phase += (hz_from + (hz_to - hz_from) * x) / kRate;
    phase -= std::floor(phase);
    samples.push_back(volume * std::sin(2 * std::numbers::pi * phase) * (1 - x) * (1 - x));
  }
  return WaveWrite(path, samples, 1, kRate);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s GAME_FOLDER MELODY_FOLDER\n", argv[0]);
    return 2;
  }
  const std::string game = argv[1], melody = argv[2];
  const bool written = MidiWrite(game + "/music.mid") && VoiceWrite(game + "/voice.wav") &&
                       ToneWrite(game + "/hover.wav", 0.04, 1320, 1320, 0.25) &&
                       ToneWrite(game + "/click.wav", 0.08, 880, 660, 0.5) &&
                       MelodyWrite(melody + "/melody.wav");
  return written ? 0 : 1;
}

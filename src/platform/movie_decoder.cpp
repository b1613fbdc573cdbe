/*
 * Turns a movie into timed BGRA frames and stereo sound, decoding on one thread and playing on
 * another. Opening fills a State with the demuxer, decoders and resampler; Start then launches a
 * thread that repeats Step, which sends each packet through Decode to the picture or sound path.
 * Pictures wait in a bounded queue until FrameDue takes them by the clock, while sound goes to a
 * ring whose played position drives that clock. Both paths block when they are full, so playback
 * paces decoding. DecodeFrames drives the same Step on the caller's thread and works only before
 * Start.
 */
#include "platform/movie_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/audio_mixer.h"

namespace tarn {

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kFrameQueueMax = 8;
constexpr uint32_t kRingFrames = kAudioMixRate;  // one second of sound ahead at most
constexpr uint32_t kRingFrameBytes = 4;          // 16-bit stereo
constexpr int kIoBufferSize = 32768;
constexpr double kDefaultInterval = 1.0 / 30;
constexpr double kIntervalMin = 1.0 / 240;
constexpr double kIntervalMax = 1.0;
// Waits are timed because the ring drains without any notification, and because stop is set
// without the lock, so its notification can fall between a waiter's test and its sleep. Either is
// noticed within one slice.
constexpr auto kWaitSlice = std::chrono::milliseconds(10);

// Read position over borrowed bytes. The span is not a copy, so the caller's bytes must outlive
// the decoder; at stays within 0 and the size.
struct MemoryInput {
  std::span<const uint8_t> bytes;
  size_t at = 0;
};

int MemoryRead(void* opaque, uint8_t* buffer, int size) {
  auto* input = static_cast<MemoryInput*>(opaque);
  // A negative size counts as 0, and the subtraction cannot wrap because at never passes the end.
  const size_t count = std::min(size_t(std::max(size, 0)), input->bytes.size() - input->at);
  if (count == 0) return AVERROR_EOF;
  std::memcpy(buffer, input->bytes.data() + input->at, count);
  input->at += count;
  return int(count);
}

// Answers the new position, or -1 with the position unchanged when the target lies outside the
// bytes.
int64_t MemorySeek(void* opaque, int64_t offset, int whence) {
  auto* input = static_cast<MemoryInput*>(opaque);
  const int64_t size = int64_t(input->bytes.size());
  // FFmpeg asks for the total size through this flag; the position must not move.
  if (whence & AVSEEK_SIZE) return size;
  int64_t base = 0;
  switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET:
      break;
    case SEEK_CUR:
      base = int64_t(input->at);
      break;
    case SEEK_END:
      base = size;
      break;
    default:
      return -1;
  }
  // Compared before adding, so a huge offset cannot overflow. With 100 bytes and at 40, SEEK_CUR
  // accepts -40 to 60; landing on 100 is allowed and the next read reports the end.
  if (offset < -base || offset > size - base) return -1;
  input->at = size_t(base + offset);
  return int64_t(input->at);
}

AVCodecContext* DecoderOpen(AVFormatContext* format, int index) {
  // av_find_best_stream reports a missing stream as a negative number, which arrives here as the
  // index.
  if (index < 0) return nullptr;
  const AVCodecParameters* parameters = format->streams[index]->codecpar;
  const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
  if (codec == nullptr) return nullptr;
  AVCodecContext* context = avcodec_alloc_context3(codec);
  if (context == nullptr) return nullptr;
  // One thread: the decode thread is the movie's own, and frames come out in order at once.
  context->thread_count = 1;
  if (avcodec_parameters_to_context(context, parameters) < 0 ||
      avcodec_open2(context, codec, nullptr) < 0) {
    // This also sets context to null, so the return below reports the failure.
    avcodec_free_context(&context);
  }
  return context;
}

}  // namespace

struct MovieDecoder::State {
  // The read and seek callbacks hold this member's address, so a State must stay where it was
  // allocated; only the pointer to it is moved.
  MemoryInput memory;
  AVIOContext* io = nullptr;
  AVFormatContext* format = nullptr;
  int video_index = -1;
  int audio_index = -1;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  SwsContext* scaler = nullptr;
  SwrContext* resampler = nullptr;
  // What the resampler was made for: the decoder may report another layout later.
  AVChannelLayout resampler_layout{};
  AVSampleFormat resampler_format = AV_SAMPLE_FMT_NONE;
  int resampler_rate = 0;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  double interval = kDefaultInterval;
  // One interval before zero, so a first frame without a timestamp lands on time 0.
  double last_time = -kDefaultInterval;
  // Scratch space for resampled sound, kept between frames to reuse its allocation.
  std::vector<uint8_t> converted;
  std::unique_ptr<AudioBuffer> sound;
  std::atomic<uint64_t> written{0};  // sound frames given to the ring

  // Guards frames, decode_done and the clock pair. The FFmpeg objects need no lock, as the decode
  // thread alone uses them once it runs.
  mutable std::mutex lock;
  std::condition_variable changed;
  std::deque<MovieFrame> frames;
  bool decode_done = false;
  std::atomic<bool> stop{false};
  std::thread thread;
  // Set by Start before the thread exists and not cleared by Stop; it tells Queue that a player
  // will make room.
  bool running = false;
  // The clock never runs back; while the sound has nothing to play it follows the wall clock.
  mutable double clock = 0;
  mutable Clock::time_point clock_noted;

  ~State() {
    // The thread uses nearly every member, so it must be joined before anything is freed.
    if (thread.joinable()) {
      stop = true;
      changed.notify_all();
      thread.join();
    }
    sound.reset();
    sws_freeContext(scaler);
    swr_free(&resampler);
    av_channel_layout_uninit(&resampler_layout);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    avformat_close_input(&format);
    // With custom I/O, closing the format leaves io alone, so it is freed here and only after its
    // user is gone. The buffer is taken from io because libavformat may have replaced the one
    // first allocated.
    if (io != nullptr) {
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
  }

  // Shared by both ways of opening: for memory, format already carries its own I/O and path is
  // null. After a failure the State can simply be destroyed, since its members are then null or
  // still owned.
  bool Load(const char* path) {
    // This level applies to the whole process, not just to this movie.
    av_log_set_level(AV_LOG_FATAL);
    if (avformat_open_input(&format, path, nullptr, nullptr) < 0) return false;
    if (avformat_find_stream_info(format, nullptr) < 0) return false;
    video_index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    // Passing the video index makes FFmpeg prefer sound that belongs to the chosen picture stream.
    audio_index = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, video_index, nullptr, 0);
    video = DecoderOpen(format, video_index);
    if (video != nullptr) VideoSizeTake();
    audio = DecoderOpen(format, audio_index);
    // Sound that cannot be resampled is dropped, and the movie may still open with its picture
    // alone.
    if (audio != nullptr && !ResamplerMake()) avcodec_free_context(&audio);
    packet = av_packet_alloc();
    frame = av_frame_alloc();
    return (video != nullptr || audio != nullptr) && packet != nullptr && frame != nullptr;
  }

  void VideoSizeTake() {
    // Refusing the size frees the video decoder, which makes the rest of the code treat the movie
    // as sound only.
    if (video->width <= 0 || video->height <= 0 || video->width > kMovieSideMax ||
        video->height > kMovieSideMax) {
      avcodec_free_context(&video);
      return;
    }
    width = video->width;
    height = video->height;
    const AVRational rate = av_guess_frame_rate(format, format->streams[video_index], nullptr);
    if (rate.num > 0 && rate.den > 0) {
      // A rate of 25/1 gives 0.04 s. A claimed 1000/1 would give 0.001 s and is raised to 1/240 s.
      interval = std::clamp(double(rate.den) / rate.num, kIntervalMin, kIntervalMax);
    }
    last_time = -interval;
  }

  bool ResamplerMake() {
    if (audio->sample_rate <= 0 || audio->ch_layout.nb_channels <= 0) return false;
    // Some streams give only a channel count. The resampler needs to know which channel is which,
    // so the usual layout for that count is assumed, such as left and right for 2.
    if (audio->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
      const int channels = audio->ch_layout.nb_channels;
      av_channel_layout_uninit(&audio->ch_layout);
      av_channel_layout_default(&audio->ch_layout, channels);
    }
    if (av_channel_layout_copy(&resampler_layout, &audio->ch_layout) < 0) return false;
    resampler_format = audio->sample_fmt;
    resampler_rate = audio->sample_rate;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    return swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_S16, int(kAudioMixRate),
                               &audio->ch_layout, audio->sample_fmt, audio->sample_rate, 0,
                               nullptr) >= 0 &&
           swr_init(resampler) >= 0;
  }

  // Seconds since the stream's own start: with a time base of 1/1000, a start of 1000 and a
  // timestamp of 4000, the answer is 3.0. Times before the start become 0, and a frame without a
  // timestamp gets the fallback.
  double TimeOf(const AVFrame* decoded, int index, double fallback) const {
    const AVStream* stream = format->streams[index];
    const int64_t pts = decoded->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE) return fallback;
    const int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
    return std::max(0.0, double(pts - start) * av_q2d(stream->time_base));
  }

  // False on a picture that cannot be converted.
  bool VideoFrameTake(const AVFrame* decoded) {
    if (decoded->width <= 0 || decoded->height <= 0 || decoded->width > kMovieSideMax ||
        decoded->height > kMovieSideMax || decoded->format < 0) {
      return false;
    }
    // The context is reused while the input stays the same and remade when the decoder changes
    // size or format. Output keeps the size found at opening, so the player sees one size
    // throughout.
    scaler = sws_getCachedContext(scaler, decoded->width, decoded->height,
                                  AVPixelFormat(decoded->format), width, height, AV_PIX_FMT_BGRA,
                                  SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (scaler == nullptr) return false;
    MovieFrame out;
    out.width = width;
    out.height = height;
    out.pixels.resize(size_t(width) * size_t(height));
    uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(out.pixels.data())};
    // Rows are packed without padding, 4 bytes for each uint32_t pixel.
    const int strides[1] = {width * 4};
    if (sws_scale(scaler, decoded->data, decoded->linesize, 0, decoded->height, planes, strides) !=
        height) {
      return false;
    }
    out.time = TimeOf(decoded, video_index, last_time + interval);
    // Kept so that a following frame without a timestamp is placed one interval later.
    last_time = out.time;
    Queue(std::move(out));
    return true;
  }

  // A full queue waits for the player; without a player the oldest frame makes room.
  void Queue(MovieFrame&& out) {
    // The lock is released during each wait, so FrameDue can take frames. A stop ends the wait
    // with the queue still full, and then the oldest frame gives way.
    std::unique_lock guard(lock);
    while (running && !stop && frames.size() >= kFrameQueueMax) {
      changed.wait_for(guard, kWaitSlice);
    }
    if (frames.size() >= kFrameQueueMax) frames.pop_front();
    frames.push_back(std::move(out));
  }

  bool AudioFrameTake(const AVFrame* decoded) {
    // A frame of another layout than the resampler was made for would be read wrongly.
    if (decoded->format != resampler_format || decoded->sample_rate != resampler_rate ||
        av_channel_layout_compare(&decoded->ch_layout, &resampler_layout) != 0) {
      return false;
    }
    // Every plane there and long enough for the samples it claims.
    const AVSampleFormat sample_format = AVSampleFormat(decoded->format);
    const int channels = decoded->ch_layout.nb_channels;
    // Planar sound has one plane per channel, packed sound a single plane holding them all.
    const int planes = av_sample_fmt_is_planar(sample_format) ? channels : 1;
    int line = 0;
    if (decoded->nb_samples <= 0 || decoded->extended_data == nullptr ||
        av_samples_get_buffer_size(&line, channels, decoded->nb_samples, sample_format, 1) < 0 ||
        decoded->linesize[0] < line) {
      return false;
    }
    for (int plane = 0; plane < planes; ++plane) {
      if (decoded->extended_data[plane] == nullptr) return false;
    }
    // An upper bound that includes samples the resampler still holds from earlier calls; the count
    // really produced is returned by swr_convert and may be smaller.
    const int room = swr_get_out_samples(resampler, decoded->nb_samples);
    if (room < 0) return false;
    converted.resize(size_t(room) * kRingFrameBytes);
    uint8_t* out[1] = {converted.data()};
    const int count =
        swr_convert(resampler, out, room, const_cast<const uint8_t**>(decoded->extended_data),
                    decoded->nb_samples);
    if (count < 0) return false;
    RingWrite(std::span(converted).first(size_t(count) * kRingFrameBytes));
    return true;
  }

  // The ring is refilled behind its play cursor; the play limit keeps old data unheard.
  void RingWrite(std::span<const uint8_t> pcm) {
    // There is no ring before Start or when its creation failed; the sound is then decoded and
    // discarded.
    if (!sound) return;
    while (!pcm.empty() && !stop) {
      // Both counts run from the start of the movie and do not wrap with the ring. With 50000
      // written and 20000 played, 30000 frames are ahead, leaving room for 14100 at 44100 a
      // second.
      const uint64_t ahead = written - sound->PlayedFramesGet();
      const uint64_t room = ahead < kRingFrames ? kRingFrames - ahead : 0;
      if (room == 0) {
        std::unique_lock guard(lock);
        changed.wait_for(guard, kWaitSlice);
        continue;
      }
      const size_t bytes = std::min(pcm.size(), size_t(room) * kRingFrameBytes);
      // Frame 50000 falls on ring frame 5900, byte 23600. A chunk that crosses the ring's end is
      // handed over whole.
      sound->Write(uint32_t(written % kRingFrames) * kRingFrameBytes, pcm.first(bytes));
      written += bytes / kRingFrameBytes;
      // The limit rises only after the bytes are in place, so playback cannot reach frames that
      // are not written yet.
      sound->PlayLimitSet(written);
      pcm = pcm.subspan(bytes);
    }
  }

  // Every frame the decoder gives for what it was sent (nullptr: the end).
  bool Decode(AVCodecContext* context, const AVPacket* sent) {
    // A null packet switches the decoder to draining, and the loop below then collects the frames
    // it held back.
    const int result = avcodec_send_packet(context, sent);
    if (result < 0 && result != AVERROR(EAGAIN) && result != AVERROR_EOF) return false;
    for (;;) {
      const int received = avcodec_receive_frame(context, frame);
      // EAGAIN means the decoder wants another packet and EOF that it is drained; both are normal
      // ends of this call.
      if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return true;
      if (received < 0) return false;
      const bool taken = context == video ? VideoFrameTake(frame) : AudioFrameTake(frame);
      av_frame_unref(frame);
      if (!taken || stop) return false;
    }
  }

  // One packet read and decoded; false at the end, on an error or a stop.
  bool Step() {
    // The end of the file and a read error are treated alike: what the decoders still hold is
    // drained, then decoding ends.
    if (av_read_frame(format, packet) < 0) {
      if (video != nullptr) Decode(video, nullptr);
      if (audio != nullptr) Decode(audio, nullptr);
      return false;
    }
    bool ok = true;
    if (video != nullptr && packet->stream_index == video_index) {
      ok = Decode(video, packet);
    } else if (audio != nullptr && packet->stream_index == audio_index) {
      ok = Decode(audio, packet);
    }
    // Packets of other streams reach this too; each one read must be released before the next.
    av_packet_unref(packet);
    return ok && !stop;
  }

  void Run() {
    while (Step()) {
    }
    std::lock_guard guard(lock);
    // Set under the lock after the last frame is queued, so Ended cannot see the flag without also
    // seeing that frame.
    decode_done = true;
    changed.notify_all();
  }

  bool SoundPending() const { return sound && sound->PlayedFramesGet() < written; }

  // Under the lock.
  double ClockNow() const {
    const Clock::time_point now = Clock::now();
    if (SoundPending()) {
      // 22050 played frames are 0.5 s. The maximum matters when sound resumes after a gap in which
      // the wall clock went ahead: time then holds still until the sound catches up.
      clock = std::max(clock, double(sound->PlayedFramesGet()) / kAudioMixRate);
    } else {
      clock += std::chrono::duration<double>(now - clock_noted).count();
    }
    // Noted in both branches, so a switch to the wall clock adds only the time since the previous
    // call.
    clock_noted = now;
    return clock;
  }
};

std::unique_ptr<MovieDecoder> MovieDecoder::Open(const std::string& host_path) {
  auto state = std::make_unique<State>();
  if (!state->Load(host_path.c_str())) return nullptr;
  return std::unique_ptr<MovieDecoder>(new MovieDecoder(std::move(state)));
}

std::unique_ptr<MovieDecoder> MovieDecoder::OpenMemory(std::span<const uint8_t> bytes) {
  auto state = std::make_unique<State>();
  state->memory.bytes = bytes;
  auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
  // Until io exists the buffer has no owner in State, which is why the failure path below frees it
  // by hand only when io is null.
  if (buffer == nullptr) return nullptr;
  state->io =
      avio_alloc_context(buffer, kIoBufferSize, 0, &state->memory, MemoryRead, nullptr, MemorySeek);
  state->format = avformat_alloc_context();
  if (state->io == nullptr || state->format == nullptr) {
    if (state->io == nullptr) av_free(buffer);
    return nullptr;
  }
  state->format->pb = state->io;
  state->format->flags |= AVFMT_FLAG_CUSTOM_IO;
  if (!state->Load(nullptr)) return nullptr;
  return std::unique_ptr<MovieDecoder>(new MovieDecoder(std::move(state)));
}

MovieDecoder::MovieDecoder(std::unique_ptr<State> state) : state_(std::move(state)) {}

MovieDecoder::~MovieDecoder() {
  Stop();
}

bool MovieDecoder::HasVideo() const {
  return state_->video != nullptr;
}

int32_t MovieDecoder::Width() const {
  return state_->width;
}

int32_t MovieDecoder::Height() const {
  return state_->height;
}

double MovieDecoder::FrameInterval() const {
  return state_->interval;
}

bool MovieDecoder::Start(int32_t hundredths_db) {
  State& s = *state_;
  if (s.running) return true;
  if (s.audio != nullptr) {
    s.sound = AudioBuffer::Create({}, kRingFrames * kRingFrameBytes);
    if (s.sound) {
      s.sound->VolumeSet(hundredths_db);
      // Nothing may be heard until RingWrite has delivered sound, so the limit is 0 before
      // playback begins.
      s.sound->PlayLimitSet(0);
      s.sound->Play(true);
    }
  }
  // Taken now so that the time between opening and starting does not count as playing time.
  s.clock_noted = Clock::now();
  s.running = true;
  s.thread = std::thread([&s] { s.Run(); });
  return true;
}

double MovieDecoder::ClockGet() const {
  std::lock_guard guard(state_->lock);
  return state_->ClockNow();
}

bool MovieDecoder::FrameDue(MovieFrame& frame) {
  State& s = *state_;
  std::lock_guard guard(s.lock);
  const double now = s.ClockNow();
  bool due = false;
  // Keeps only the newest due frame: at clock 0.10 with frames at 0.04, 0.08 and 0.12, the caller
  // gets 0.08 and 0.12 stays. When none is due, frame is left untouched.
  while (!s.frames.empty() && s.frames.front().time <= now) {
    frame = std::move(s.frames.front());
    s.frames.pop_front();
    due = true;
  }
  if (due) s.changed.notify_all();
  return due;
}

double MovieDecoder::WaitForNext() const {
  const State& s = *state_;
  std::lock_guard guard(s.lock);
  if (s.frames.empty()) return s.interval;
  // An overdue frame gives 0, and a distant one is cut to one interval so that the caller looks
  // again soon.
  return std::clamp(s.frames.front().time - s.ClockNow(), 0.0, s.interval);
}

bool MovieDecoder::Ended() const {
  const State& s = *state_;
  std::lock_guard guard(s.lock);
  // All three are needed: decoding finishes ahead of playback, while queued pictures and ring
  // sound are still to come.
  return s.decode_done && s.frames.empty() && !s.SoundPending();
}

void MovieDecoder::VolumeSet(int32_t hundredths_db) {
  // Has no effect before Start, as the sound does not exist yet.
  if (state_->sound) state_->sound->VolumeSet(hundredths_db);
}

int32_t MovieDecoder::VolumeGet() const {
  return state_->sound ? state_->sound->VolumeGet() : kAudioVolumeMin;
}

void MovieDecoder::Stop() {
  State& s = *state_;
  // The flag must precede the join, as it is what frees a decode thread waiting on a full queue or
  // ring. Repeated calls are harmless.
  s.stop = true;
  s.changed.notify_all();
  if (s.thread.joinable()) s.thread.join();
  if (s.sound) s.sound->Stop();
}

int MovieDecoder::DecodeFrames(int frames) {
  State& s = *state_;
  // The queue is read without the lock because no thread runs here. It holds at most
  // kFrameQueueMax frames, so a larger request decodes to the end and the answer stays within that
  // limit.
  while (!s.running && int(s.frames.size()) < frames && s.Step()) {
  }
  return int(s.frames.size());
}

}  // namespace tarn

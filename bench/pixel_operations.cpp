// Full-window blits of every surface type, the filters, the thumbnail stretch and the glyph
// shrink, each beside the pixman operation that does the same work, then the ratios
// ours / pixman (below 1: we are faster) and ours over one memcpy of the frame.

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "graphics/pixel_kernels.h"
#include "graphics/surface_blit.h"
#include "graphics/surface_filters.h"
#include "graphics/surface_scale.h"
#include "median_reporter.h"

namespace tarn {
namespace {

// Every operation is registered by main under its name from kPairs as "/ours", "/plain" and
// "/pixman", and PrintRatios later looks up the medians by those same names. The benchmarks draw
// on one shared Fixture whose surfaces and pixman images view the same pixels, so both sides read
// and write the same memory. Whole-frame operations go through Run, which repeats the body and
// counts bytes. The plain form switches the pixel kernels, runs the ordinary benchmark and
// switches them back, so the benchmarks depend on running one after another.
constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
constexpr int32_t kStride = kWidth * 4;

// Here n counts pixels, not bytes. A fixed seed gives the same pixels on every run, so timings
// that depend on the data stay comparable. The top byte is random too, which matters wherever
// pixman reads it as alpha.
void RandomPlane(uint32_t* pixels, size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  for (size_t i = 0; i < n; ++i) pixels[i] = rng();
}

// The mask of a character sprite: opaque inside a figure, transparent around it, with a soft
// edge a few pixels wide.
void FigureMask(uint32_t* pixels, int32_t w, int32_t h) {
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      // An ellipse centred in the image, with half axes of 0.3 w and 0.45 h: 192 and 216 pixels at
      // 640 x 480. The distance formed from dx and dy is exactly 1 on its outline.
      const double dx = (x - w / 2.0) / (w * 0.3), dy = (y - h / 2.0) / (h * 0.45);
      const double edge = (std::sqrt(dx * dx + dy * dy) - 1.0) * 60.0;
      // The ramp runs from 0 on the outline to 255 where edge reaches 4, a distance of 1 + 4/60
      // and so about 13 pixels further out along x at 640 wide. An edge of 2 gives 127.5, cut to
      // 127.
      const uint32_t v = edge <= 0 ? 0 : edge >= 4 ? 255 : static_cast<uint32_t>(edge * 63.75);
      // Repeats the value in the three colour bytes and leaves the top byte 0: 127 becomes
      // 0x007F7F7F.
      pixels[static_cast<size_t>(y) * w + x] = v * 0x010101u;
    }
  }
}

// Builds a 32-bit surface with reproducible random colours, and gives it a figure mask unless the
// type is opaque or keyed. The planes are filled as w * h pixels without gaps between rows.
std::unique_ptr<Surface> Image(int32_t type, int32_t w, int32_t h, uint32_t seed) {
  auto s = std::make_unique<Surface>();
  SurfaceCreate(*s, w, h, 32);
  RandomPlane(s->colourPixels, static_cast<size_t>(w) * h, seed);
  if (type != kSurfaceOpaque && type != kSurfaceKeyed) {
    SurfaceMaskCreate(*s);
    FigureMask(s->maskPixels, w, h);
  }
  if (type == kSurfaceKeyed) {
    // Pixel 0 supplies the key colour, and every third pixel takes it: 102,400 of the 307,200 in a
    // full frame. The key pixels are thus scattered singly rather than lying in long runs.
    for (int32_t i = 0; i < w * h; i += 3) s->colourPixels[i] = s->colourPixels[0];
  }
  s->type = type;
  return s;
}

// The image borrows the pixels and does not free them, so they must outlive it and stay at the
// same address. The last argument is the row length in bytes, hence w * 4.
pixman_image_t* PixmanOf(uint32_t* pixels, int32_t w, int32_t h) {
  return pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, pixels, w * 4);
}

// Member order matters: the initialisers run from top to bottom, and the pixman images take their
// pointers from the surfaces above them. Moving an image above its surface would read a pointer
// that is not set yet.
struct Fixture {
  std::unique_ptr<Surface> target = Image(kSurfaceOpaque, kWidth, kHeight, 1);
  std::unique_ptr<Surface> opaque = Image(kSurfaceOpaque, kWidth, kHeight, 2);
  std::unique_ptr<Surface> masked = Image(kSurfaceMasked, kWidth, kHeight, 3);
  std::unique_ptr<Surface> keyed = Image(kSurfaceKeyed, kWidth, kHeight, 4);
  std::unique_ptr<Surface> additive = Image(kSurfaceAdditive, kWidth, kHeight, 5);
  std::unique_ptr<Surface> subtractive = Image(kSurfaceSubtractive, kWidth, kHeight, 6);
  std::unique_ptr<Surface> additiveUnmasked = Image(kSurfaceOpaque, kWidth, kHeight, 10);
  std::unique_ptr<Surface> thumbnail = Image(kSurfaceOpaque, 160, 120, 7);
  std::unique_ptr<Surface> cell = Image(kSurfaceOpaque, 96, 96, 8);
  std::unique_ptr<Surface> glyph = Image(kSurfaceOpaque, 24, 24, 9);
  std::vector<uint32_t> keyedArgb = std::vector<uint32_t>(kWidth * kHeight);

  pixman_image_t* pTarget = PixmanOf(target->colourPixels, kWidth, kHeight);
  pixman_image_t* pOpaque = PixmanOf(opaque->colourPixels, kWidth, kHeight);
  pixman_image_t* pMasked = PixmanOf(masked->colourPixels, kWidth, kHeight);
  pixman_image_t* pMask = PixmanOf(masked->maskPixels, kWidth, kHeight);
  // Filled in by the constructor, once keyedArgb holds its pixels. That vector must not be resized
  // afterwards, since the image points into it.
  pixman_image_t* pKeyed = nullptr;
  pixman_image_t* pThumbnail = PixmanOf(thumbnail->colourPixels, 160, 120);
  pixman_image_t* pCell = PixmanOf(cell->colourPixels, 96, 96);
  pixman_image_t* pGlyph = PixmanOf(glyph->colourPixels, 24, 24);

  Fixture() {
    // With component alpha each colour byte of the mask scales its own channel. Otherwise pixman
    // would take the mask's top byte, which FigureMask leaves 0, and draw nothing.
    pixman_image_set_component_alpha(pMask, 1);
    // The keyed image as pixman sees one: alpha 0 on key pixels, 255 elsewhere.
    const uint32_t key = keyed->colourPixels[0] & 0x00FFFFFF;
    for (size_t i = 0; i < keyedArgb.size(); ++i) {
      // The random top byte is dropped here as it was from the key, so colour alone decides which
      // pixels become transparent.
      const uint32_t p = keyed->colourPixels[i] & 0x00FFFFFF;
      keyedArgb[i] = p == key ? 0 : p | 0xFF000000;
    }
    pKeyed = PixmanOf(keyedArgb.data(), kWidth, kHeight);
    // Created as opaque so that Image adds no mask, and turned into an additive surface only now.
    additiveUnmasked->type = kSurfaceAdditive;
    // pOpaque sees these same pixels, and OVER uses their alpha. Setting it to 255 leaves the mask
    // in OpacityPixman as the only source of transparency.
    for (int32_t i = 0; i < kWidth * kHeight; ++i) opaque->colourPixels[i] |= 0xFF000000;
  }
  // The destructor body runs before the members are destroyed, so the images are released while
  // the pixels they point to still exist.
  ~Fixture() {
    for (pixman_image_t* image :
         {pTarget, pOpaque, pMasked, pMask, pKeyed, pThumbnail, pCell, pGlyph}) {
      pixman_image_unref(image);
    }
  }
};

// Built on the first call and then kept to the end of the program. What one benchmark leaves in
// the target is what the next one starts from.
Fixture& F() {
  static Fixture fixture;
  return fixture;
}

const SurfaceRect kWindow{0, 0, kWidth, kHeight};

// Draws the full frame at offset 0 into the target that our own blits use. A null mask means the
// source is applied unmasked.
void Composite(pixman_op_t op, pixman_image_t* source, pixman_image_t* mask) {
  pixman_image_composite32(op, source, mask, F().pTarget, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
}

// Pixman colours have 16 bits a channel; multiplying by 257 maps 0 to 0, 0x80 to 0x8080 and 255 to
// 65535 exactly. The caller must unref the image.
pixman_image_t* Solid(uint32_t argb) {
  const pixman_color_t c = {static_cast<uint16_t>(((argb >> 16) & 0xFF) * 257),
                            static_cast<uint16_t>(((argb >> 8) & 0xFF) * 257),
                            static_cast<uint16_t>((argb & 0xFF) * 257),
                            static_cast<uint16_t>((argb >> 24) * 257)};
  return pixman_image_create_solid_fill(&c);
}

template <typename Body>
void Run(benchmark::State& state, Body body) {
  for (auto _ : state) {
    body();
    // Makes the compiler assume that the pixels are read, so it cannot drop or merge the writes of
    // successive passes.
    benchmark::ClobberMemory();
  }
  // Each pass counts as one full frame, 1,228,800 bytes. For the stretch this is the size of the
  // source, not of the 160 x 120 result.
  state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 4);
}

// Opaque copy.
void CopyOurs(benchmark::State& s) {
  Run(s, [] { SurfaceCopy(*F().target, 0, 0, *F().opaque, kWindow); });
}
void CopyPixman(benchmark::State& s) {
  Run(s, [] { Composite(PIXMAN_OP_SRC, F().pOpaque, nullptr); });
}
void CopyMemcpy(benchmark::State& s) {
  Run(s, [] {
    std::memcpy(F().target->colourPixels, F().opaque->colourPixels, kWidth * kHeight * 4);
  });
}

// Type 1 with a layer transparency.
void OpacityOurs(benchmark::State& s) {
  Run(s, [] { SurfaceBlit(*F().target, 0, 0, *F().opaque, kWindow, 100); });
}
void OpacityPixman(benchmark::State& s) {
  // The mask alpha 0x9B is 155, or 255 - 100, to match the transparency of 100 passed in
  // OpacityOurs. Made outside Run, so creating it is not timed.
  pixman_image_t* alpha = Solid(0x9B000000);
  Run(s, [alpha] { Composite(PIXMAN_OP_OVER, F().pOpaque, alpha); });
  pixman_image_unref(alpha);
}

// Type 2 against OVER with a component-alpha mask, without and with opacity.
void MaskedOurs(benchmark::State& s) {
  Run(s, [] { SurfaceBlit(*F().target, 0, 0, *F().masked, kWindow, 0); });
}
void MaskedPixman(benchmark::State& s) {
  Run(s, [] { Composite(PIXMAN_OP_OVER, F().pMasked, F().pMask); });
}
// kPairs sets this against MaskedPixman, which applies no opacity, so the extra blending counts on
// our side only.
void MaskedOpacityOurs(benchmark::State& s) {
  Run(s, [] { SurfaceBlit(*F().target, 0, 0, *F().masked, kWindow, 100); });
}

// Type 3 against OVER of the same image with its key as alpha 0.
void KeyedOurs(benchmark::State& s) {
  Run(s, [] { SurfaceBlit(*F().target, 0, 0, *F().keyed, kWindow, 0); });
}
void KeyedPixman(benchmark::State& s) {
  Run(s, [] { Composite(PIXMAN_OP_OVER, F().pKeyed, nullptr); });
}

// Types 4 and 5 against ADD through the same mask (pixman has no saturating subtract; ADD does
// the same work), and additive images without a mask against plain ADD.
void AdditiveOurs(benchmark::State& s) {
  Run(s, [] { SurfaceBlit(*F().target, 0, 0, *F().additive, kWindow, 0); });
}
void AdditivePixman(benchmark::State& s) {
  Run(s, [] { Composite(PIXMAN_OP_ADD, F().pMasked, F().pMask); });
}
void AdditiveUnmaskedOurs(benchmark::State& s) {
  Run(s, [] { SurfaceBlit(*F().target, 0, 0, *F().additiveUnmasked, kWindow, 0); });
}
void AdditiveUnmaskedPixman(benchmark::State& s) {
  Run(s, [] { Composite(PIXMAN_OP_ADD, F().pMasked, nullptr); });
}
void SubtractiveOurs(benchmark::State& s) {
  Run(s, [] { SurfaceBlit(*F().target, 0, 0, *F().subtractive, kWindow, 0); });
}
void SubtractivePixman(benchmark::State& s) {
  AdditivePixman(s);
}

// The filters against the blend modes that give the same tones: saturation from a grey source
// (greyscale), hue and saturation from a sepia source (sepia), difference from white (negative).
void GreyOurs(benchmark::State& s) {
  // The filters take no separate source: they work on the target, so each pass filters the result
  // of the one before.
  Run(s, [] { SurfaceGrey(*F().target, kWindow); });
}
void GreyPixman(benchmark::State& s) {
  // Equal channels mean zero saturation, so the blend keeps the target's luminosity and removes
  // its colour.
  pixman_image_t* grey = Solid(0xFF808080);
  Run(s, [grey] { Composite(PIXMAN_OP_HSL_SATURATION, grey, nullptr); });
  pixman_image_unref(grey);
}
void SepiaOurs(benchmark::State& s) {
  Run(s, [] { SurfaceSepia(*F().target, kWindow); });
}
void SepiaPixman(benchmark::State& s) {
  pixman_image_t* sepia = Solid(0xFFA0805A);
  Run(s, [sepia] { Composite(PIXMAN_OP_HSL_COLOR, sepia, nullptr); });
  pixman_image_unref(sepia);
}
void NegativeOurs(benchmark::State& s) {
  Run(s, [] { SurfaceNegative(*F().target, kWindow); });
}
void NegativePixman(benchmark::State& s) {
  // The difference from white is 255 minus the channel: 200 becomes 55, and a second pass brings
  // it back to 200.
  pixman_image_t* white = Solid(0xFFFFFFFF);
  Run(s, [white] { Composite(PIXMAN_OP_DIFFERENCE, white, nullptr); });
  pixman_image_unref(white);
}

// Box-filtered downscales: the save thumbnail and the 4 x 4 glyph shrink.
void Downscale(pixman_image_t* source, pixman_image_t* target, int32_t factor, int32_t w,
               int32_t h) {
  pixman_transform_t t;
  // A pixman transform maps target coordinates to source coordinates, so a scale of 4 shrinks:
  // target pixel 10 reads around source pixel 40.
  pixman_transform_init_scale(&t, pixman_int_to_fixed(factor), pixman_int_to_fixed(factor));
  pixman_image_set_transform(source, &t);
  int n = 0;
  pixman_fixed_t* params = pixman_filter_create_separable_convolution(
      &n, pixman_int_to_fixed(factor), pixman_int_to_fixed(factor), PIXMAN_KERNEL_BOX,
      PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 0, 0);
  pixman_image_set_filter(source, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, n);
  // The image has taken its own copy of the parameters, so this block can go at once. It is
  // allocated and freed on every call, inside the timed body.
  free(params);
  pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, target, 0, 0, 0, 0, 0, 0, w, h);
  // The source images are shared: pOpaque also serves CopyPixman and OpacityPixman, which would be
  // scaled and filtered too if these settings stayed.
  pixman_image_set_transform(source, nullptr);
  pixman_image_set_filter(source, PIXMAN_FILTER_NEAREST, nullptr, 0);
}

void StretchOurs(benchmark::State& s) {
  Run(s, [] {
    SurfaceStretchBlit(*F().thumbnail, 0, 0, 160, 120, *F().opaque, 0, 0, kWidth, kHeight);
  });
}
void StretchPixman(benchmark::State& s) {
  Run(s, [] { Downscale(F().pOpaque, F().pThumbnail, 4, 160, 120); });
}
// Loops by itself instead of through Run, whose byte count assumes a full frame; this reads 96 x
// 96 pixels and writes 24 x 24.
void Shrink4Ours(benchmark::State& s) {
  for (auto _ : s) {
    SurfaceShrink4(*F().glyph, *F().cell);
    benchmark::ClobberMemory();
  }
}
void Shrink4Pixman(benchmark::State& s) {
  for (auto _ : s) {
    Downscale(F().pCell, F().pGlyph, 4, 24, 24);
    benchmark::ClobberMemory();
  }
}

// The plain forms, to show what the vector forms buy.
template <void (*Ours)(benchmark::State&)>
void Plain(benchmark::State& s) {
  // The choice of kernels outlasts the call. Without the switch back below, the benchmarks that
  // follow would measure the plain forms as well.
  PixelKernelsUse(PixelKernelsPlain());
  Ours(s);
  PixelKernelsUse(PixelKernelsFast());
}

// The name is both the printed label and the prefix of the registered names, so it must be unique
// in the table.
struct Pair {
  const char* name;
  void (*ours)(benchmark::State&);
  void (*plain)(benchmark::State&);
  void (*pixman)(benchmark::State&);
};

const Pair kPairs[] = {
    {"copy", CopyOurs, Plain<CopyOurs>, CopyPixman},
    {"opacity", OpacityOurs, Plain<OpacityOurs>, OpacityPixman},
    {"masked", MaskedOurs, Plain<MaskedOurs>, MaskedPixman},
    {"masked_opacity", MaskedOpacityOurs, Plain<MaskedOpacityOurs>, MaskedPixman},
    {"keyed", KeyedOurs, Plain<KeyedOurs>, KeyedPixman},
    {"additive", AdditiveOurs, Plain<AdditiveOurs>, AdditivePixman},
    {"additive_without_mask", AdditiveUnmaskedOurs, Plain<AdditiveUnmaskedOurs>,
     AdditiveUnmaskedPixman},
    {"subtractive", SubtractiveOurs, Plain<SubtractiveOurs>, SubtractivePixman},
    {"grey", GreyOurs, Plain<GreyOurs>, GreyPixman},
    {"sepia", SepiaOurs, Plain<SepiaOurs>, SepiaPixman},
    {"negative", NegativeOurs, Plain<NegativeOurs>, NegativePixman},
    {"stretch_640x480_to_160x120", StretchOurs, Plain<StretchOurs>, StretchPixman},
    {"shrink4_96x96", Shrink4Ours, Plain<Shrink4Ours>, Shrink4Pixman},
};

// ours/memcpy: over one memcpy of the whole frame, the floor the speed targets are set on.
void PrintRatios(const MedianReporter& times) {
  std::printf("\n%-28s %12s %12s %12s\n", "operation", "ours/pixman", "plain/ours", "ours/memcpy");
  // Time gives 0 for a benchmark that a filter left out. The divisions are in floating point, so
  // such rows print inf or nan.
  const double floor = times.Time("copy/memcpy");
  for (const Pair& p : kPairs) {
    const std::string n = p.name;
    const double ours = times.Time(n + "/ours"), pixman = times.Time(n + "/pixman"),
                 plain = times.Time(n + "/plain");
    // 0.50 in the first column means half of pixman's time; 4.00 in the second means the plain
    // form takes four times as long as the fast one.
    std::printf("%-28s %12.2f %12.2f %12.2f\n", p.name, ours / pixman, plain / ours, ours / floor);
  }
  std::printf("%-28s %12.2f\n", "copy (ours/memcpy)",
              times.Time("copy/ours") / times.Time("copy/memcpy"));
}

void Repeated(benchmark::internal::Benchmark* b) {
  // The library computes a median only when there is more than one repetition, and MedianReporter
  // keeps nothing else. Without the repetitions every ratio would lack its times.
  b->Repetitions(5)->ReportAggregatesOnly(true)->MinTime(0.05);
}

}  // namespace
}  // namespace tarn

int main(int argc, char** argv) {
  using namespace tarn;
  // Registration has to come before RunWithRatios, which runs whatever is registered by then. The
  // library copies each name, so the temporary strings may go.
  for (const Pair& p : kPairs) {
    const std::string n = p.name;
    Repeated(benchmark::RegisterBenchmark((n + "/ours").c_str(), p.ours));
    Repeated(benchmark::RegisterBenchmark((n + "/plain").c_str(), p.plain));
    Repeated(benchmark::RegisterBenchmark((n + "/pixman").c_str(), p.pixman));
  }
  Repeated(benchmark::RegisterBenchmark("copy/memcpy", CopyMemcpy));
  return RunWithRatios(argc, argv, PrintRatios);
}

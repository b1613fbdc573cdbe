#include "platform/font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "platform/cp932.h"

namespace tarn {

namespace {

constexpr char kJapaneseGothic[] = "IPAGothic";
constexpr char kJapaneseMincho[] = "IPAMincho";
constexpr char kJapaneseProportionalGothic[] = "IPAPGothic";
constexpr char kJapaneseProportionalMincho[] = "IPAPMincho";
// A face without this character has no kana.
constexpr char32_t kKanaProbe = U'\u3042';
constexpr int32_t kDefaultCellHeight = 16;
// Sizes beyond this are drawn at this size: one glyph's grey levels stay a few megabytes.
constexpr int32_t kSizeMax = 4096;
// The glyph cache starts afresh beyond this many bytes of grey levels.
constexpr size_t kGlyphCacheBytes = size_t(64) << 20;

struct FaceAlias {
  const char* windowsName;
  const char* ipaName;
};

// fontconfig maps these to fonts without kana unless told otherwise (family names compare
// without blanks and letter case).
constexpr FaceAlias kFaceAliases[] = {
    {"ＭＳ ゴシック", kJapaneseGothic},
    {"MS Gothic", kJapaneseGothic},
    {"ＭＳ UI Gothic", kJapaneseProportionalGothic},
    {"MS UI Gothic", kJapaneseProportionalGothic},
    {"ＭＳ Ｐゴシック", kJapaneseProportionalGothic},
    {"MS PGothic", kJapaneseProportionalGothic},
    {"メイリオ", kJapaneseProportionalGothic},
    {"Meiryo", kJapaneseProportionalGothic},
    {"Meiryo UI", kJapaneseProportionalGothic},
    {"游ゴシック", kJapaneseProportionalGothic},
    {"Yu Gothic", kJapaneseProportionalGothic},
    {"ＭＳ 明朝", kJapaneseMincho},
    {"MS Mincho", kJapaneseMincho},
    {"ＭＳ Ｐ明朝", kJapaneseProportionalMincho},
    {"MS PMincho", kJapaneseProportionalMincho},
    {"游明朝", kJapaneseProportionalMincho},
    {"Yu Mincho", kJapaneseProportionalMincho},
};

// Family names compare as fontconfig compares them: without blanks and ASCII letter case.
std::string FamilyKey(std::string_view family) {
  std::string key;
  for (char c : family) {
    if (c == ' ') continue;
    key += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  }
  return key;
}

// A Windows face the games name (the empty name stands for the system's own Japanese face).
// These have no internal leading: their em is the whole cell height, where the IPA faces that
// stand in for them leave room above and below the em.
bool WindowsFaceIs(std::string_view family) {
  if (family.empty()) return true;
  const std::string key = FamilyKey(family);
  for (const FaceAlias& alias : kFaceAliases) {
    if (FamilyKey(alias.windowsName) == key) return true;
  }
  return false;
}

// The engine's own configuration: the font folders and the aliases. The system's configuration
// is not loaded: nothing of it matters for finding faces by name, and parsing it leaks.
std::string ConfigText() {
  std::string xml =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
      "<fontconfig>\n"
      " <dir>/usr/share/fonts</dir>\n <dir>/usr/local/share/fonts</dir>\n"
      " <dir prefix=\"xdg\">fonts</dir>\n"
      " <cachedir>/var/cache/fontconfig</cachedir>\n"
      " <cachedir prefix=\"xdg\">fontconfig</cachedir>\n";
  for (const FaceAlias& alias : kFaceAliases) {
    xml += " <match target=\"pattern\"><test name=\"family\"><string>";
    xml += alias.windowsName;
    xml += "</string></test><edit name=\"family\" mode=\"assign\" binding=\"strong\"><string>";
    xml += alias.ipaName;
    xml += "</string></edit></match>\n";
  }
  xml += "</fontconfig>\n";
  return xml;
}

struct FaceEntry {
  ~FaceEntry() {
    if (face != nullptr) FT_Done_Face(face);
    if (charset != nullptr) FcCharSetDestroy(charset);
  }
  std::mutex lock;  // FreeType faces are not shared between threads unguarded
  FT_Face face = nullptr;
  FcCharSet* charset = nullptr;
  std::string file;
};

class FontSystem {
 public:
  // Lives until the process ends: the font slots are global objects whose destructors may run
  // after any other static.
  static FontSystem& Get() {
    static FontSystem* system = new FontSystem;
    return *system;
  }

  std::shared_ptr<FaceEntry> Find(const std::string& family, bool japanese) {
    std::lock_guard guard(lock_);
    const std::string key = family + (japanese ? "\x01J" : "\x01");
    if (auto it = byName_.find(key); it != byName_.end()) return it->second;
    std::shared_ptr<FaceEntry> entry = Match(family, japanese);
    byName_[key] = entry;
    return entry;
  }

  // The families with Japanese coverage, by fontconfig's first family name.
  std::vector<std::string> JapaneseFamilies() {
    std::lock_guard guard(lock_);
    std::vector<std::string> families;
    if (config_ == nullptr) return families;
    FcPattern* pattern = FcPatternCreate();
    FcLangSet* langs = FcLangSetCreate();
    FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>("ja"));
    FcPatternAddLangSet(pattern, FC_LANG, langs);
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* set = FcFontList(config_, pattern, objects);
    if (set != nullptr) {
      for (int i = 0; i < set->nfont; ++i) {
        FcChar8* family = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch) {
          families.emplace_back(reinterpret_cast<const char*>(family));
        }
      }
      FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcLangSetDestroy(langs);
    FcPatternDestroy(pattern);
    return families;
  }

 private:
  FontSystem() {
    if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
    config_ = FcConfigCreate();
    const std::string text = ConfigText();
    if (config_ == nullptr ||
        !FcConfigParseAndLoadFromMemory(config_, reinterpret_cast<const FcChar8*>(text.c_str()),
                                        FcTrue) ||
        !FcConfigBuildFonts(config_)) {
      if (config_ != nullptr) FcConfigDestroy(config_);
      config_ = nullptr;
    }
  }

  // Under lock_.
  std::shared_ptr<FaceEntry> Match(const std::string& family, bool japanese) {
    if (config_ == nullptr || library_ == nullptr) return nullptr;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcConfigSubstitute(config_, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config_, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr) return nullptr;
    FcChar8* file = nullptr;
    int index = 0;
    FcCharSet* charset = nullptr;
    FcPatternGetString(match, FC_FILE, 0, &file);
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    FcPatternGetCharSet(match, FC_CHARSET, 0, &charset);
    const bool lacksKana = charset == nullptr || !FcCharSetHasChar(charset, kKanaProbe);
    std::shared_ptr<FaceEntry> entry;
    if (japanese && lacksKana && family != kJapaneseGothic) {
      entry = Match(kJapaneseGothic, false);
    } else if (file != nullptr) {
      entry = Open(reinterpret_cast<const char*>(file), index, charset);
    }
    FcPatternDestroy(match);
    return entry;
  }

  std::shared_ptr<FaceEntry> Open(const std::string& file, int index, FcCharSet* charset) {
    const std::string key = file + "#" + std::to_string(index);
    if (auto it = byFile_.find(key); it != byFile_.end()) return it->second;
    auto entry = std::make_shared<FaceEntry>();
    if (FT_New_Face(library_, file.c_str(), index, &entry->face) != 0) return nullptr;
    if (charset != nullptr) entry->charset = FcCharSetCopy(charset);
    entry->file = file;
    byFile_[key] = entry;
    return entry;
  }

  std::mutex lock_;
  FT_Library library_ = nullptr;
  FcConfig* config_ = nullptr;
  std::map<std::string, std::shared_ptr<FaceEntry>> byName_;
  std::map<std::string, std::shared_ptr<FaceEntry>> byFile_;
};

// The vertical extent of a face in font units, as the system's cell height counts it.
struct FaceMetrics {
  double ascent = 0.0;
  double descent = 0.0;
};

FaceMetrics MetricsOf(FT_Face face) {
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (os2 != nullptr && os2->usWinAscent + os2->usWinDescent > 0) {
    return {double(os2->usWinAscent), double(os2->usWinDescent)};
  }
  return {double(face->ascender), double(-face->descender)};
}

FT_F26Dot6 To26Dot6(double pixels) {
  return static_cast<FT_F26Dot6>(std::lround(pixels * 64.0));
}

uint32_t Blend(uint32_t below, uint32_t above, uint32_t coverage) {
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const int32_t b = int32_t((below >> shift) & 0xFF);
    const int32_t a = int32_t((above >> shift) & 0xFF);
    out |= uint32_t(b + (a - b) * int32_t(coverage) / 255) << shift;
  }
  return out | (below & 0xFF000000u);
}

// Blend for the blue, green and red of four pixels in 16-bit lanes, with the coverage in `c`:
// |a - b| c fits 16 bits, where (t + 1 + (t >> 8)) >> 8 is t / 255 exactly, and the sign is put
// back after, so the quotient truncates toward zero as the division does.
inline __m128i BlendLanes(__m128i below, __m128i above, __m128i c) {
  const __m128i negative = _mm_cmpgt_epi16(below, above);
  const __m128i t =
      _mm_mullo_epi16(_mm_sub_epi16(_mm_max_epi16(below, above), _mm_min_epi16(below, above)), c);
  const __m128i q =
      _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_set1_epi16(1)), _mm_srli_epi16(t, 8)), 8);
  return _mm_add_epi16(below, _mm_sub_epi16(_mm_xor_si128(q, negative), negative));
}

// Sixteen coverages at once: none, all full, or some in between.
enum class Coverage16 { kNone, kFull, kPartial };

inline Coverage16 Coverage16Of(__m128i c) {
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(c, _mm_setzero_si128())) == 0xFFFF) return Coverage16::kNone;
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(c, _mm_set1_epi8(-1))) == 0xFFFF) return Coverage16::kFull;
  return Coverage16::kPartial;
}

// One glyph row blended over the bitmap's row, sixteen pixels a step: a step without coverage
// is skipped and one fully covered is the text's colour, as (a - b) 255 / 255 is a - b; any other
// is blended four pixels at a time, coverage 0 giving a quotient of 0 and leaving the pixel as
// it is. The fourth byte's lane has no coverage.
void CoverageRowBlend(uint32_t* out, const uint8_t* coverage, int32_t count, uint32_t textPixel) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i above = _mm_unpacklo_epi8(_mm_set1_epi32(int32_t(textPixel)), zero);
  const __m128i channels = _mm_setr_epi16(-1, -1, -1, 0, -1, -1, -1, 0);
  const __m128i fourth = _mm_set1_epi32(int32_t(0xFF000000u));
  const __m128i text = _mm_andnot_si128(fourth, _mm_set1_epi32(int32_t(textPixel)));
  auto four = [&](uint32_t* at, __m128i c) {  // c: the four coverages in the low bytes
    __m128i* pixels = reinterpret_cast<__m128i*>(at);
    const __m128i p = _mm_loadu_si128(pixels);
    const __m128i words = _mm_unpacklo_epi8(c, zero);
    const __m128i pairs = _mm_unpacklo_epi16(words, words);  // c0 c0 c1 c1 c2 c2 c3 c3
    const __m128i lo = BlendLanes(_mm_unpacklo_epi8(p, zero), above,
                                  _mm_and_si128(_mm_unpacklo_epi32(pairs, pairs), channels));
    const __m128i hi = BlendLanes(_mm_unpackhi_epi8(p, zero), above,
                                  _mm_and_si128(_mm_unpackhi_epi32(pairs, pairs), channels));
    _mm_storeu_si128(pixels, _mm_packus_epi16(lo, hi));
  };
  int32_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coverage + i));
    const Coverage16 kind = Coverage16Of(c);
    if (kind == Coverage16::kNone) continue;
    if (kind == Coverage16::kFull) {
      for (int32_t k = 0; k < 16; k += 4) {
        __m128i* pixels = reinterpret_cast<__m128i*>(out + i + k);
        _mm_storeu_si128(pixels,
                         _mm_or_si128(_mm_and_si128(_mm_loadu_si128(pixels), fourth), text));
      }
      continue;
    }
    four(out + i, c);
    four(out + i + 4, _mm_srli_si128(c, 4));
    four(out + i + 8, _mm_srli_si128(c, 8));
    four(out + i + 12, _mm_srli_si128(c, 12));
  }
  for (; i + 4 <= count; i += 4) {
    uint32_t c;
    std::memcpy(&c, coverage + i, 4);
    if (c != 0) four(out + i, _mm_cvtsi32_si128(int32_t(c)));
  }
  for (; i < count; ++i) {
    if (coverage[i] != 0) out[i] = Blend(out[i], textPixel, coverage[i]);
  }
}

#define TARN_AVX2 __attribute__((target("avx2")))

// BlendLanes on eight pixels.
TARN_AVX2 inline __m256i BlendLanesAvx2(__m256i below, __m256i above, __m256i c) {
  const __m256i negative = _mm256_cmpgt_epi16(below, above);
  const __m256i t = _mm256_mullo_epi16(
      _mm256_sub_epi16(_mm256_max_epi16(below, above), _mm256_min_epi16(below, above)), c);
  const __m256i q = _mm256_srli_epi16(
      _mm256_add_epi16(_mm256_add_epi16(t, _mm256_set1_epi16(1)), _mm256_srli_epi16(t, 8)), 8);
  return _mm256_add_epi16(below, _mm256_sub_epi16(_mm256_xor_si256(q, negative), negative));
}

// Eight pixels blended by their coverages: each half of a register holds four pixels, unpacked
// two and two, and their coverages are spread to match.
TARN_AVX2 inline void BlendEight(uint32_t* at, const uint8_t* c8, __m256i above) {
  const __m256i zero = _mm256_setzero_si256();
  // From one coverage a 32-bit lane: the words c c c 0 of the low and the high pair of pixels.
  const __m256i low = _mm256_setr_epi8(0, -1, 0, -1, 0, -1, -1, -1, 4, -1, 4, -1, 4, -1, -1, -1, 0,
                                       -1, 0, -1, 0, -1, -1, -1, 4, -1, 4, -1, 4, -1, -1, -1);
  const __m256i high =
      _mm256_setr_epi8(8, -1, 8, -1, 8, -1, -1, -1, 12, -1, 12, -1, 12, -1, -1, -1, 8, -1, 8, -1, 8,
                       -1, -1, -1, 12, -1, 12, -1, 12, -1, -1, -1);
  __m256i* pixels = reinterpret_cast<__m256i*>(at);
  const __m256i p = _mm256_loadu_si256(pixels);
  const __m256i c = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(c8)));
  const __m256i lo =
      BlendLanesAvx2(_mm256_unpacklo_epi8(p, zero), above, _mm256_shuffle_epi8(c, low));
  const __m256i hi =
      BlendLanesAvx2(_mm256_unpackhi_epi8(p, zero), above, _mm256_shuffle_epi8(c, high));
  _mm256_storeu_si256(pixels, _mm256_packus_epi16(lo, hi));
}

// CoverageRowBlend with the blended steps eight pixels at a time.
TARN_AVX2 void CoverageRowBlendAvx2(uint32_t* out, const uint8_t* coverage, int32_t count,
                                    uint32_t textPixel) {
  const __m256i above =
      _mm256_unpacklo_epi8(_mm256_set1_epi32(int32_t(textPixel)), _mm256_setzero_si256());
  const __m256i fourth = _mm256_set1_epi32(int32_t(0xFF000000u));
  const __m256i text = _mm256_andnot_si256(fourth, _mm256_set1_epi32(int32_t(textPixel)));
  int32_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const Coverage16 kind =
        Coverage16Of(_mm_loadu_si128(reinterpret_cast<const __m128i*>(coverage + i)));
    if (kind == Coverage16::kNone) continue;
    if (kind == Coverage16::kFull) {
      for (int32_t k = 0; k < 16; k += 8) {
        __m256i* pixels = reinterpret_cast<__m256i*>(out + i + k);
        _mm256_storeu_si256(
            pixels, _mm256_or_si256(_mm256_and_si256(_mm256_loadu_si256(pixels), fourth), text));
      }
      continue;
    }
    BlendEight(out + i, coverage + i, above);
    BlendEight(out + i + 8, coverage + i + 8, above);
  }
  CoverageRowBlend(out + i, coverage + i, count - i, textPixel);
}

// Blend toward black in one grey channel, sixteen levels a step: v - v c / 255, as Blend gives
// for a text of 0, with the quotient of BlendLanes.
void CoverageRowDarken(uint8_t* out, const uint8_t* coverage, int32_t count) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i one = _mm_set1_epi16(1);
  auto darken = [one](__m128i v, __m128i c) {
    const __m128i t = _mm_mullo_epi16(v, c);
    return _mm_sub_epi16(
        v, _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, one), _mm_srli_epi16(t, 8)), 8));
  };
  int32_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coverage + i));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(c, zero)) == 0xFFFF) continue;
    __m128i* levels = reinterpret_cast<__m128i*>(out + i);
    const __m128i v = _mm_loadu_si128(levels);
    _mm_storeu_si128(
        levels, _mm_packus_epi16(darken(_mm_unpacklo_epi8(v, zero), _mm_unpacklo_epi8(c, zero)),
                                 darken(_mm_unpackhi_epi8(v, zero), _mm_unpackhi_epi8(c, zero))));
  }
  if (i + 8 <= count) {
    const __m128i c = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(coverage + i));
    __m128i* levels = reinterpret_cast<__m128i*>(out + i);
    const __m128i v = _mm_loadl_epi64(levels);
    _mm_storel_epi64(
        levels,
        _mm_packus_epi16(darken(_mm_unpacklo_epi8(v, zero), _mm_unpacklo_epi8(c, zero)), zero));
    i += 8;
  }
  for (; i < count; ++i) {
    const uint32_t v = out[i];
    out[i] = uint8_t(v - v * coverage[i] / 255u);
  }
}

}  // namespace

// One face at the font's size.
struct SizedFace {
  std::shared_ptr<FaceEntry> entry;
  FT_Size size = nullptr;
};

struct Font::Impl {
  ~Impl() {
    for (SizedFace* sized : {&primary, &fallback}) {
      if (sized->size == nullptr) continue;
      std::lock_guard guard(sized->entry->lock);
      FT_Done_Size(sized->size);
    }
  }

  static FT_UInt CharIndex(const SizedFace& sized, char32_t character) {
    std::lock_guard guard(sized.entry->lock);
    return FT_Get_Char_Index(sized.entry->face, character);
  }

  // One character's advance and grey levels, kept after its first use: text is drawn one
  // character at a time, the smooth modes draw each one up to three times, and pages repeat
  // their characters.
  struct Glyph {
    int32_t advance = 0;
    int32_t left = 0;  // from the pen to the first column
    int32_t top = 0;   // from the baseline up to the first row
    int32_t width = 0;
    int32_t rows = 0;
    std::vector<uint8_t> coverage;
  };

  // Under cacheLock.
  const Glyph& GlyphOf(char32_t character) const {
    if (auto it = cache.find(character); it != cache.end()) return it->second;
    if (cacheBytes >= kGlyphCacheBytes) {
      cache.clear();
      cacheBytes = 0;
    }
    Glyph& glyph = cache[character];
    const SizedFace* sized = &primary;
    FT_UInt index = CharIndex(primary, character);
    if (index == 0 && fallback.entry != nullptr) {
      if (FT_UInt other = CharIndex(fallback, character); other != 0) {
        sized = &fallback;
        index = other;
      }
    }
    std::lock_guard faceGuard(sized->entry->lock);
    FT_Face face = sized->entry->face;
    FT_Activate_Size(sized->size);
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT) != 0) return glyph;
    if (bold) FT_GlyphSlot_Embolden(face->glyph);
    glyph.advance = int32_t((face->glyph->advance.x + 32) >> 6);
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return glyph;
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    glyph.left = face->glyph->bitmap_left;
    glyph.top = face->glyph->bitmap_top;
    glyph.width = int32_t(bitmap.width);
    glyph.rows = int32_t(bitmap.rows);
    glyph.coverage.resize(size_t(glyph.width) * size_t(glyph.rows));
    cacheBytes += glyph.coverage.size() + sizeof(Glyph);
    for (int32_t r = 0; r < glyph.rows; ++r) {
      std::copy_n(bitmap.buffer + ptrdiff_t(r) * bitmap.pitch, glyph.width,
                  glyph.coverage.begin() + ptrdiff_t(r) * glyph.width);
    }
    return glyph;
  }

  // Calls `draw(glyph, penX)` for each character and returns the total advance.
  template <typename DrawFn>
  int32_t Walk(std::string_view text, DrawFn draw) const {
    std::lock_guard guard(cacheLock);
    int32_t penX = 0;
    for (char32_t character : Cp932ToUtf32(text)) {
      const Glyph& glyph = GlyphOf(character);
      draw(glyph, penX);
      penX += glyph.advance;
    }
    return penX;
  }

  // Calls `span(imageY, column, coverage, count)` for each glyph row's part that falls inside a
  // bitmap of that size, the text's cell having its top-left at (x, y).
  template <typename SpanFn>
  void Spans(int32_t width, int32_t height, int32_t x, int32_t y, std::string_view text,
             SpanFn span) const {
    const int32_t baseline = y + ascent;
    Walk(text, [&](const Glyph& glyph, int32_t penX) {
      const int32_t left = x + penX + glyph.left;
      const int32_t top = baseline - glyph.top;
      const int32_t firstColumn = std::max(0, -left);
      const int32_t endColumn = std::min(glyph.width, width - left);
      const int32_t firstRow = std::max(0, -top);
      const int32_t endRow = std::min(glyph.rows, height - top);
      for (int32_t r = firstRow; r < endRow && firstColumn < endColumn; ++r) {
        span(top + r, left + firstColumn,
             glyph.coverage.data() + ptrdiff_t(r) * glyph.width + firstColumn,
             endColumn - firstColumn);
      }
    });
  }

  SizedFace primary;
  SizedFace fallback;  // draws what the primary face lacks; no entry when it is the same
  bool bold = false;
  int32_t ascent = 0;
  mutable std::mutex cacheLock;
  mutable std::unordered_map<char32_t, Glyph> cache;
  mutable size_t cacheBytes = 0;
};

namespace {

bool SizeSet(SizedFace& sized, const std::shared_ptr<FaceEntry>& entry, double emX, double emY) {
  std::lock_guard guard(entry->lock);
  if (FT_New_Size(entry->face, &sized.size) != 0) return false;
  sized.entry = entry;
  FT_Activate_Size(sized.size);
  FT_Size_RequestRec request{};
  request.type = FT_SIZE_REQUEST_TYPE_NOMINAL;
  request.width = To26Dot6(emX);
  request.height = To26Dot6(emY);
  FT_Request_Size(entry->face, &request);
  return true;
}

}  // namespace

std::unique_ptr<Font> Font::Create(const FontRecord& record) {
  auto impl = std::make_unique<Impl>();
  const bool japanese = record.charSet == kFontCharSetShiftJis;
  FontSystem& system = FontSystem::Get();
  const std::string family =
      record.faceName.empty() ? std::string(kJapaneseGothic) : Cp932ToUtf8(record.faceName);
  std::shared_ptr<FaceEntry> entry = system.Find(family, japanese);
  int32_t height =
      record.height != 0 ? std::clamp(record.height, -kSizeMax, kSizeMax) : kDefaultCellHeight;
  int32_t ascent = 0;
  if (entry != nullptr) {
    const FaceMetrics metrics = MetricsOf(entry->face);
    const double units = std::max(1.0, metrics.ascent + metrics.descent);
    const double unitsPerEm = std::max<double>(1.0, entry->face->units_per_EM);
    double emY = WindowsFaceIs(record.faceName.empty() ? std::string() : family)
                     ? double(height)
                     : height * unitsPerEm / units;
    if (height < 0) {
      emY = -double(height);
      height = int32_t(std::lround(emY * units / unitsPerEm));
    }
    // A half-width character is half an em wide in the Japanese faces.
    const double emX = record.width > 0 ? 2.0 * std::min(record.width, kSizeMax) : emY;
    if (SizeSet(impl->primary, entry, emX, emY) && japanese) {
      std::shared_ptr<FaceEntry> other = system.Find(kJapaneseGothic, false);
      if (other != nullptr && other != entry) SizeSet(impl->fallback, other, emX, emY);
    }
    impl->bold = record.weight >= kFontWeightBold;
    ascent = int32_t(std::lround(height * metrics.ascent / units));
    impl->ascent = ascent;
  }
  auto font = std::unique_ptr<Font>(new Font(std::move(impl)));
  font->height_ = font->impl_->primary.size != nullptr ? height : 0;
  font->ascent_ = ascent;
  return font;
}

Font::Font(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Font::~Font() = default;

FontExtent Font::Extent(std::string_view text) const {
  if (impl_->primary.size == nullptr) return {};
  const int32_t cx = impl_->Walk(text, [](const Impl::Glyph&, int32_t) {});
  return {cx, height_};
}

void Font::Draw(const FontBitmap& target, int32_t x, int32_t y, std::string_view text,
                uint32_t textPixel, std::optional<uint32_t> backgroundPixel) const {
  if (impl_->primary.size == nullptr || target.pixels == nullptr) return;
  // Row y from the top of the bottom-up bitmap.
  auto row = [&target](int32_t imageY) {
    return target.pixels + size_t(target.height - 1 - imageY) * size_t(target.width);
  };
  if (backgroundPixel) {
    const FontExtent extent = Extent(text);
    const int32_t left = std::max(0, x), right = std::min(target.width, x + extent.cx);
    const int32_t top = std::max(0, y), bottom = std::min(target.height, y + extent.cy);
    for (int32_t r = top; r < bottom && left < right; ++r) {
      std::fill(row(r) + left, row(r) + right, *backgroundPixel);
    }
  }
  using BlendFn = void (*)(uint32_t*, const uint8_t*, int32_t, uint32_t);
  static const BlendFn blend =
      __builtin_cpu_supports("avx2") ? CoverageRowBlendAvx2 : CoverageRowBlend;
  impl_->Spans(target.width, target.height, x, y, text,
               [&](int32_t imageY, int32_t column, const uint8_t* coverage, int32_t count) {
                 blend(row(imageY) + column, coverage, count, textPixel);
               });
}

void Font::DrawBlack(const FontGreyBitmap& target, int32_t x, int32_t y,
                     std::string_view text) const {
  if (impl_->primary.size == nullptr || target.pixels == nullptr) return;
  impl_->Spans(target.width, target.height, x, y, text,
               [&](int32_t imageY, int32_t column, const uint8_t* coverage, int32_t count) {
                 uint8_t* row = target.pixels + size_t(target.height - 1 - imageY) * target.stride;
                 CoverageRowDarken(row + column, coverage, count);
               });
}

const std::string& Font::fileName() const {
  static const std::string kNone;
  return impl_->primary.entry != nullptr ? impl_->primary.entry->file : kNone;
}

bool Font::Covers(char32_t character) const {
  for (const SizedFace* sized : {&impl_->primary, &impl_->fallback}) {
    FaceEntry* entry = sized->entry.get();
    if (entry == nullptr) continue;
    std::lock_guard guard(entry->lock);
    if (entry->charset != nullptr ? FcCharSetHasChar(entry->charset, character)
                                  : FT_Get_Char_Index(entry->face, character) != 0) {
      return true;
    }
  }
  return false;
}

std::vector<std::string> FontFamiliesList() {
  std::set<std::string> names;
  for (const std::string& family : FontSystem::Get().JapaneseFamilies()) {
    const std::optional<std::string> cp932 = Utf8ToCp932Strict(family);
    if (cp932 && !cp932->empty()) names.insert(*cp932);
  }
  return {names.begin(), names.end()};
}

}  // namespace tarn

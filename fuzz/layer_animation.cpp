/*
 * Interprets the input as up to 48 operations on four layers: change one layer, change the
 * weather, or tick and compose. Values are mostly stored raw, so the animation code meets whatever
 * numbers the bytes spell. Weather state, its picture and the effect layer table are global; the
 * picture is made once, while the other two are reset before each run. At the end no layer may
 * hold more sprites than the limit.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz_input.h"
#include "graphics/graphic_layer_manager.h"
#include "graphics/graphic_layers_animate.h"
#include "graphics/graphic_layers_compose.h"
#include "graphics/render_lock.h"
#include "graphics/weather.h"

// Any bytes as layer animation state, weather settings and ticks: movement modes, speeds
// (infinite and NaN included), bounds in any order, transmittance, scale and rotation, then
// ticks of any length, each composed. Every tick must end, and composition stays inside the
// pictures.
namespace {

using namespace tarn;

constexpr int32_t kLayers = 4;
constexpr int kOperationsMax = 48;

using fuzz::Input;

// The picture is shared by all inputs. Returning early when it has pixels keeps the table from
// gaining five more patterns on each call.
void WeatherPictureMake() {
  Surface& picture = WeatherSurfaceGet();
  if (picture.colourPixels != nullptr) return;
  SurfaceCreate(picture, 40, 4, 32);
  picture.type = kSurfaceOpaque;
  AnimationTable& table = picture.animation;
  for (int32_t n = 0; n < 5; ++n) {  // entries 5 to 9 have no pattern
    table.patternStart.push_back(n);
    table.patternLength.push_back(1);
    // Five patterns, each 8 wide, fill the 40-pixel width: pattern 4 starts at x 32.
    table.records.push_back({n * 8, 0, 8, 4, 0, 0, 0, 0});
  }
  table.recordCount = table.patternCount = 5;
}

// The first byte modulo 5 picks a group of fields and the rest keep their values, so several
// operations can build up a combined state on one layer. Doubles are copied bit for bit from the
// input.
void LayerChange(GraphicLayer& layer, Input& in) {
  switch (in.Take<uint8_t>() % 5) {
    case 0:
      layer.moveMode = in.Take<uint8_t>() % 3;
      layer.moveSpeedX = in.Take<double>();
      layer.moveSpeedY = in.Take<double>();
      // A braced list is evaluated left to right, so the bytes fill the rectangle's fields in
      // order.
      layer.moveBounds = {in.Take<int32_t>(), in.Take<int32_t>(), in.Take<int32_t>(),
                          in.Take<int32_t>()};
      break;
    case 1:
      layer.transmittance = in.Take<double>();
      layer.transmittanceSpeed = in.Take<double>();
      layer.transmittanceTarget = in.Take<double>();
      break;
    case 2:
      layer.scaled = in.Take<uint8_t>() & 1;
      layer.scaleAnimating = in.Take<uint8_t>() & 1;
      layer.scaleX = in.Take<double>();
      layer.scaleY = in.Take<double>();
      layer.scaleSpeedX = in.Take<double>();
      layer.scaleSpeedY = in.Take<double>();
      layer.scaleTargetX = in.Take<double>();
      layer.scaleTargetY = in.Take<double>();
      break;
    case 3:
      layer.rotateMode = in.Take<uint8_t>() % 3;
      layer.angle = in.Take<double>();
      layer.rotateSpeed = in.Take<double>();
      layer.rotateTarget = in.Take<int32_t>();
      break;
    default:
      layer.visible = in.Take<uint8_t>() & 1;
      layer.x = in.Take<double>();
      layer.y = in.Take<double>();
      break;
  }
}

void WeatherChange(Input& in) {
  WeatherState& weather = WeatherStateGet();
  weather.mode = in.Take<uint8_t>() % 3;
  weather.area = {in.Take<int32_t>(), in.Take<int32_t>(), in.Take<int32_t>(), in.Take<int32_t>()};
  weather.spawnInterval = in.Take<int32_t>();
  weather.spawnTimer = in.Take<int32_t>();
  weather.wind = in.Take<int8_t>();
  WeatherParticleStepSet(in.Take<int8_t>());
  // The remainder keeps its sign, so entries range from -5 to 3: 7 gives 2 - 1 = 1, and -3 gives
  // -3 - 1 = -4. Entries may thus name layers that do not exist.
  for (int32_t& entry : EffectLayerTable()) entry = in.Take<int8_t>() % (kLayers + 1) - 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Declared before the manager, so the lock is still held when the manager and its layers are
  // destroyed.
  RecursiveLockGuard guard(RenderLockGet());
  WeatherPictureMake();
  WeatherStateGet() = WeatherState{};
  EffectLayerTable().fill(kEffectLayerNone);
  GraphicLayerManager manager;
  // Layers 0 to 3 exist for the whole run, which lets the lookup below be dereferenced without a
  // check.
  for (int32_t n = 0; n < kLayers; ++n) {
    GraphicLayer& layer = *GraphicLayerCreate(manager, n);
    layer.visible = 1;
    SurfaceCreate(layer.image, 16, 12, 32);
    layer.image.type = kSurfaceOpaque;
  }
  Surface target;
  if (!SurfaceCreate(target, 64, 48, 32)) return 0;
  Input in{data, size};
  for (int op = 0; op < kOperationsMax && in.size > 0; ++op) {
    // One byte gives both the operation and the layer: 9 % 3 = 0 changes layer 9 / 3 = 3, while 7
    // % 3 = 1 changes the weather.
    const uint8_t what = in.Take<uint8_t>();
    if (what % 3 == 0) {
      LayerChange(*GraphicLayerFind(manager, (what / 3) % kLayers), in);
    } else if (what % 3 == 1) {
      WeatherChange(in);
    } else {
      GraphicLayersAnimate(manager, in.Take<uint32_t>());
      GraphicLayersComposeAll(manager, target, {0, 0, 64, 48});
    }
  }
  for (GraphicLayer* layer = manager.first; layer != nullptr; layer = layer->next) {
    if (layer->spriteCount > kGraphicLayerSpriteLimit) abort();
  }
  // The table outlives the layers it refers to, so no layer number is left in it after the run.
  EffectLayerTable().fill(kEffectLayerNone);
  return 0;
}

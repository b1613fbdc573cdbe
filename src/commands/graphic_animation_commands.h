#pragma once

// Commands that start what the frame clock's layer tick animates (scrolling, fades, scale and
// rotation animations, the weather particles), the waits for them, and the plain setters of
// transmittance, scale and rotation. Each writes its fields in one hold of the render lock, so
// that the tick never sees a mode with the speeds of an earlier command. A time of 0 or less
// takes the end state at once.

#include <memory>

#include "script/script_argument.h"
#include "script/script_value.h"

namespace tarn {

struct ScriptContext;

// (g): a looping scroll stops at its bounds; (g, t, x, y) and (g, t, d, x, y): to (x, y);
// (g, vx, vy, left, top, right, bottom) and (g, t, dx, dy, left, top, right, bottom): within
// bounds.
std::unique_ptr<ScriptValue> CommandGraphicScroll(ScriptContext& context,
                                                  ScriptArguments arguments);
// The seven- and eight-argument forms, wrapping around within the bounds for ever.
std::unique_ptr<ScriptValue> CommandGraphicScrollLoop(ScriptContext& context,
                                                      ScriptArguments arguments);
// (g, target, time).
std::unique_ptr<ScriptValue> CommandGraphicTransmittanceScroll(ScriptContext& context,
                                                               ScriptArguments arguments);
// (g, sx, sy, time), factors in thousandths.
std::unique_ptr<ScriptValue> CommandGraphicScaleScroll(ScriptContext& context,
                                                       ScriptArguments arguments);
// (g, target, time): turns to the target.
std::unique_ptr<ScriptValue> CommandGraphicRotateScroll(ScriptContext& context,
                                                        ScriptArguments arguments);
// (g): stops turning; (g, target, time): turns for ever at that speed.
std::unique_ptr<ScriptValue> CommandGraphicRotateScrollLoop(ScriptContext& context,
                                                            ScriptArguments arguments);
// (): stops spawning; (file, interval, left, top, right, bottom, layer...): snow.
std::unique_ptr<ScriptValue> CommandSnowEffect(ScriptContext& context, ScriptArguments arguments);
// (): stops and deletes the petal layers; (file, interval, layer...): sakura.
std::unique_ptr<ScriptValue> CommandSakuraEffect(ScriptContext& context, ScriptArguments arguments);

// (g, value): a running fade goes on from the new value.
std::unique_ptr<ScriptValue> CommandGraphicTransmittance(ScriptContext& context,
                                                         ScriptArguments arguments);
// (g, sx, sy) in thousandths; (g, cx, cy) the point that stays in place.
std::unique_ptr<ScriptValue> CommandGraphicScale(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandGraphicScaleCenter(ScriptContext& context,
                                                       ScriptArguments arguments);
// (g, angle), stopping any rotation; (g, cx, cy) the point it turns about.
std::unique_ptr<ScriptValue> CommandGraphicRotate(ScriptContext& context,
                                                  ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandGraphicRotateCenter(ScriptContext& context,
                                                        ScriptArguments arguments);
// (g...): until no listed layer scrolls to its bounds, or fades; a request ends them, and so
// does the skipping reader under wait-skip policy 2.
std::unique_ptr<ScriptValue> CommandGraphicScrollWait(ScriptContext& context,
                                                      ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandGraphicTransmittanceScrollWait(ScriptContext& context,
                                                                   ScriptArguments arguments);

}  // namespace tarn

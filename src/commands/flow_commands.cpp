/*
 * Script commands that end or restart the game, leave a script, time and wait, draw random numbers
 * and compute small integer results. An argument count that a command does not take gives null,
 * zero or an empty value, not an error. A script is left by moving a frame's next_pc to its
 * CodeCount: return does so for the current frame, exit for the whole chain. The timer commands
 * share the slots in the system environment, where 0 stands for a timer not started. Both waits
 * sleep in short slices and ask WaitEnds between them.
 */
#include "commands/flow_commands.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "interaction/game_window_menus.h"
#include "interaction/history.h"
#include "interaction/reading_mode.h"
#include "platform/sync.h"
#include "platform/window_system.h"
#include "script/script_context.h"
#include "script/script_flow_commands.h"
#include "shell/application_window.h"
#include "shell/game_window.h"
#include "shell/random_range.h"
#include "shell/system_environment.h"
#include "shell/window_messages.h"

namespace tarn {

namespace {

constexpr int32_t kRandomLimit = 32767;
// Slightly less than pi / 180, as games were tuned with it.
constexpr double kRadiansPerDegree = 0.01745328888888889;
// The wait-skip policy under which a wait leaves the input that arrived meanwhile.
constexpr int32_t kWaitSkipPolicyKeepsInput = 2;

// A uniform draw of 0 to m - 1. Up to 32767 results the single draws with rejection that a
// seeded game always drew; more results than one draw holds take two or three draws.
int64_t RandomBelow(int64_t m) {
  // m may reach 2^32, the span of all i32 values, so the range is laid from the lowest i32 upwards
  // and shifted back to 0 in 64 bits.
  if (m > kRandomLimit) {
    return int64_t(RandomRangeGet(std::numeric_limits<int32_t>::min(),
                                  int32_t(std::numeric_limits<int32_t>::min() + (m - 1)))) -
           std::numeric_limits<int32_t>::min();
  }
  // Draws from the last, incomplete group of m are rejected, or low results would come up more
  // often. For m = 10 the bound is 32760, so 32760 and above are drawn again. m must be at least
  // 1, which the callers check.
  const int32_t bound = kRandomLimit - kRandomLimit % int32_t(m);
  int32_t r = 0;
  do {
    r = Random15Get();
  } while (r >= bound);
  return r % m;
}

// trunc(f(degrees) * 1000 + 0.4), held inside i32 where f runs off towards infinity.
std::unique_ptr<ScriptValue> Trigonometry(ScriptArguments arguments, double (*f)(double)) {
  // 30 degrees give a sine of 499.9999 + 0.4, cut to 500, while -30 gives -499.5999, cut to -499.
  // The tangent of 90 degrees comes to about 3.06e9 and is held at 2147483647, as converting it
  // unheld to int32_t would be undefined.
  if (arguments.size() != 1) return nullptr;
  const double value = f(arguments[0].IntegerGet() * kRadiansPerDegree) * 1000.0 + 0.4;
  const double held = std::clamp(value, double(std::numeric_limits<int32_t>::min()),
                                 double(std::numeric_limits<int32_t>::max()));
  return ScriptValueInteger(int32_t(std::trunc(held)));
}

// Must pass before an index is cast to size_t, where a negative one would turn into a huge slot
// number.
bool TimerIndexValid(int32_t index) {
  return index >= 0 && index < kTimerCount;
}

// The last-seen copies of the decide-key, left-click and right-click counts.
void WaitInputConsume(GameWindow& window) {
  window.decide_key.Consume();
  window.left_button.Consume();
  window.right_button.Consume();
}

bool WaitEnds(ScriptContext& context) {
  return SystemRequestPending(SystemEnvironmentGet()) || WaitSkipCheck(context);
}

}  // namespace

std::unique_ptr<ScriptValue> CommandScriptExit(ScriptContext& context, ScriptArguments arguments) {
  SystemEnvironment& environment = SystemEnvironmentGet();
  if (arguments.empty() || arguments[0].IntegerGet() == 0) {
    // The close box decides, as when the reader closes the window.
    MessageSend(GameWindowGet().handle, WM_CLOSE, 0, 0);
    return nullptr;
  }
  // From here the game ends without asking: the request is set before the two data-write messages
  // go out, and these are left out when there is no application window.
  environment.quit_request = 1;
  if (environment.application_window != nullptr) {
    const WindowHandle application = environment.application_window->handle;
    MessageSend(application, MsgSystemDataWrite, 0, 0);
    MessageSend(application, MsgAlreadyDataWrite, 0, 0);
  }
  // Every frame of the chain is put at its end, not just the current one, so that no calling
  // script goes on after this one.
  for (ScriptFrame* frame = context.first_frame; frame != nullptr; frame = frame->above) {
    frame->next_pc = frame->CodeCount();
  }
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandReturn(ScriptContext& context, ScriptArguments arguments) {
  if (arguments.size() > 1) return nullptr;
  if (context.current_frame != nullptr) {
    context.current_frame->next_pc = context.current_frame->CodeCount();
  }
  // A return without a value gives an empty ScriptValue, which differs from the null given for too
  // many arguments; in that case the frame is not ended either.
  if (arguments.empty()) return std::make_unique<ScriptValue>();
  return ScriptValueInteger(arguments[0].IntegerGet());
}

std::unique_ptr<ScriptValue> CommandRestart(ScriptContext&, ScriptArguments arguments) {
  if (arguments.size() > 1) return nullptr;
  const intptr_t ask = arguments.empty() ? 0 : arguments[0].IntegerGet();
  MessageSend(GameWindowGet().handle, WM_COMMAND, kMenuReturnToTitle, ask);
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandTte(ScriptContext& context, ScriptArguments arguments) {
  ScriptFrame* frame = context.current_frame;
  if (frame == nullptr || arguments.size() != 1) return nullptr;
  // As unsigned, a negative limit becomes very large: -1 is 4294967295, which lets nearly any
  // nonzero value pass.
  const uint32_t limit = uint32_t(arguments[0].IntegerGet());
  // A value that passes is used up, so the block after the command runs once for it. With
  // tte_value 300 and a limit of 500 it is zeroed and the block runs; with a limit of 200 the
  // block is skipped and the 300 stays.
  if (context.tte_value != 0 && context.tte_value < limit) {
    context.tte_value = 0;
    return nullptr;
  }
  ScriptBlockSkip(*frame);
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandTimerStart(ScriptContext&, ScriptArguments arguments) {
  if (arguments.size() != 1 || !TimerIndexValid(arguments[0].IntegerGet())) return nullptr;
  SystemEnvironmentGet().timers[size_t(arguments[0].IntegerGet())] = TickCountGet();
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandTimerGet(ScriptContext&, ScriptArguments arguments) {
  if (arguments.size() != 1 || !TimerIndexValid(arguments[0].IntegerGet())) {
    return ScriptValueInteger(0);
  }
  const uint32_t start = SystemEnvironmentGet().timers[size_t(arguments[0].IntegerGet())];
  // The difference is taken modulo 2^32, so it holds when the tick count wraps: from 0xFFFFFFF0 to
  // 0x10 is 32 ms.
  return ScriptValueInteger(start == 0 ? 0 : int32_t(TickCountGet() - start));
}

// Waits until the timer, not this call, has reached the given time: 400 ms after its start, a wait
// for 1000 sleeps about 600. An unstarted timer or a time already past returns at once. Unlike
// CommandWait, it consumes no input.
std::unique_ptr<ScriptValue> CommandTimerWait(ScriptContext& context, ScriptArguments arguments) {
  if (arguments.size() != 2 || !TimerIndexValid(arguments[0].IntegerGet())) return nullptr;
  const uint32_t start = SystemEnvironmentGet().timers[size_t(arguments[0].IntegerGet())];
  if (start == 0) return nullptr;
  for (;;) {
    // Read anew each slice: the script may name a variable that changes meanwhile.
    const int64_t ms = arguments[1].IntegerGet();
    const int64_t elapsed = TickCountGet() - start;
    if (ms <= elapsed) break;
    Sleep(uint32_t(std::min<int64_t>(ms - elapsed, kWaitSliceMs)));
    if (WaitEnds(context)) break;
  }
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandWait(ScriptContext& context, ScriptArguments arguments) {
  if (arguments.size() != 1 || arguments[0].IntegerGet() < 1) return nullptr;
  const uint32_t ms = uint32_t(arguments[0].IntegerGet());
  const uint32_t start = TickCountGet();
  for (;;) {
    const uint32_t elapsed = TickCountGet() - start;
    if (elapsed >= ms || WaitEnds(context)) break;
    // The last slice is only what remains: 250 ms are slept as about 100, 100 and 50.
    Sleep(std::min(ms - elapsed, kWaitSliceMs));
  }
  const ScriptFrame* frame = context.current_frame;
  // Clicks and keys that came during the wait are marked as seen, so they do not count for what
  // follows. Without a current frame there is no policy to keep them.
  if (frame == nullptr || frame->wait_skip_policy != kWaitSkipPolicyKeepsInput) {
    WaitInputConsume(GameWindowGet());
  }
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandRandom(ScriptContext&, ScriptArguments arguments) {
  switch (arguments.size()) {
    case 0:
      return ScriptValueInteger(Random15Get());
    case 1: {
      // Widened before adding 1, so the largest i32 does not overflow. An argument of 5 gives m =
      // 6 and results of 0 to 5.
      const int64_t m = int64_t(arguments[0].IntegerGet()) + 1;
      // No possible result: the lowest of the form, without drawing.
      return ScriptValueInteger(m < 1 ? 0 : int32_t(RandomBelow(m)));
    }
    case 2: {
      const int64_t a = arguments[0].IntegerGet();
      const int64_t m = int64_t(arguments[1].IntegerGet()) - a + 1;
      const int64_t r = m < 1 ? 0 : RandomBelow(m);
      // The sum can be one more than the largest i32; going through unsigned types makes it wrap.
      return ScriptValueInteger(int32_t(uint32_t(uint64_t(r + a + 1))));
    }
    default:
      return std::make_unique<ScriptValue>();
  }
}

std::unique_ptr<ScriptValue> CommandSin(ScriptContext&, ScriptArguments arguments) {
  return Trigonometry(arguments, [](double x) { return std::sin(x); });
}

std::unique_ptr<ScriptValue> CommandCos(ScriptContext&, ScriptArguments arguments) {
  return Trigonometry(arguments, [](double x) { return std::cos(x); });
}

std::unique_ptr<ScriptValue> CommandTan(ScriptContext&, ScriptArguments arguments) {
  return Trigonometry(arguments, [](double x) { return std::tan(x); });
}

std::unique_ptr<ScriptValue> CommandStringLength(ScriptContext&, ScriptArguments arguments) {
  if (arguments.empty() || !arguments[0].HasText()) return ScriptValueInteger(0);
  // Counts bytes up to the terminating zero, so a character stored in several bytes counts more
  // than once.
  return ScriptValueInteger(int32_t(std::strlen(arguments[0].TextGet())));
}

std::unique_ptr<ScriptValue> CommandFlagReset(ScriptContext& context, ScriptArguments arguments) {
  // Any argument at all makes the command do nothing; without one, flags and history are cleared
  // together.
  if (!arguments.empty()) return nullptr;
  context.flags.fill(0);
  HistoryClear(context);
  return nullptr;
}

}  // namespace tarn

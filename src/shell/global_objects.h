#pragma once

// The process-wide objects. Each lives from its explicit construction at the start of main, in
// the fixed order below, to the end of the process, when they are destroyed in the reverse order
// (static objects are destroyed in the reverse order of their construction). Objects of
// subsystems that are not built yet join the order at their place when they come:
//   CD player, text font slots, surface registry, font-graphic surfaces, frame clock (render
//   lock), slot-menu refresher lock, movie player, weather-particle surface, sound stream
//   thread, sound timer thread, game window, system-graphic surface, script context, archives,
//   read-text store, system environment, "System.dat" lock, game thread.

#include <mutex>

namespace tarn {

class Surface;
struct ScriptContext;

void GlobalObjectsConstruct();

// Holds "system.tng" while the GameThread runs.
Surface& SystemGraphicGet();
// The interpreter's one context.
ScriptContext& ScriptContextGet();
// Guards "System.dat" while it is read or written.
std::mutex& SystemDataLockGet();

}  // namespace tarn

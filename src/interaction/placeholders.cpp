#include "interaction/history.h"

namespace tarn {

// Replaced by the history; the ring does not exist yet.
void HistoryClear(ScriptContext&) {}

}  // namespace tarn

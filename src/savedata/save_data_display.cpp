/*
 * Hands out one settings object shared by the whole process, built with its defaults on the first
 * call.
 */
#include "savedata/save_data_display.h"

namespace tarn {

SaveDataDisplaySettings& SaveDataDisplayGet() {
  static SaveDataDisplaySettings settings;
  return settings;
}

}  // namespace tarn

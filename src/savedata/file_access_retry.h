#pragma once

// The tries and boxes around the reads and writes of "System.dat" and "Already.dat", and the
// setting aside of a file that could not be used, so that a write never replaces it unseen.

#include <functional>
#include <string>

#include "platform/win_constants.h"

namespace tarn {

// Runs `attempt` (0 or an errno value) up to ten times 100 ms apart while its failure may pass
// by itself (FileErrorMayPass); after a failed round the
// "File Access Error" box decides: Retry runs another round, Abort ends the process at once,
// anything else gives up. With `give_up_at_once` the first failure ends it without a box.
// Returns 0 or the last error.
int FileAccessWithRetries(const std::string& cp932_path, bool give_up_at_once,
                          MessageBoxButtons buttons, const std::function<int()>& attempt);

// Renames the file to its name with ".bad" appended, replacing an older one. True when it is
// out of the way (also when it is gone already).
bool UnusableFileKeep(const std::string& cp932_path);

}  // namespace tarn

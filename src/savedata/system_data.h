#pragma once

// "System.dat": the global variables, the reader's settings and the play time.

namespace tarn {

struct SystemEnvironment;

// True when the file was read.
bool SystemDataFileRead(SystemEnvironment& environment);
// True when written, also when nothing is written because the file was not read yet.
bool SystemDataFileWrite(SystemEnvironment& environment);

}  // namespace tarn

#pragma once

// How old the picture in the back buffer of the current GL context is, in presents: 1 the last
// one presented, 2 the one before; 0 when its contents are undefined (a new buffer, or a window
// system that does not tell). Under the presenter's lock, with the context current.

namespace tarn {

int BackBufferAge();

}  // namespace tarn

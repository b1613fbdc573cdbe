#pragma once

namespace tarn {

// True while Direct3D rendering is on: both the Direct3D object and its device exist.
bool Direct3DRenderingOn();

}  // namespace tarn

#pragma once

// 4 x 4 matrices of the Direct3D scene: row-major, acting on row vectors (v' = v M), so that
// a product A B applies A first. Their memory layout is what the presenter loads.

#include <array>

namespace tarn {

struct DisplayMatrix {
  std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

DisplayMatrix DisplayMatrixMultiply(const DisplayMatrix& a, const DisplayMatrix& b);
DisplayMatrix DisplayMatrixTranslation(float x, float y, float z);
DisplayMatrix DisplayMatrixScaling(float x, float y, float z);
// Clockwise on a screen whose y axis points down.
DisplayMatrix DisplayMatrixRotationZ(float radians);
// Left-handed look-at.
DisplayMatrix DisplayMatrixLookAt(const std::array<float, 3>& eye, const std::array<float, 3>& at,
                                  const std::array<float, 3>& up);
// Left-handed perspective with a vertical field of view that writes depth 0: depth is never
// tested, and no plane clips a quad.
DisplayMatrix DisplayMatrixPerspective(float field_of_view, float aspect);
// The point (x, y, 0) through the matrix, divided by w.
std::array<float, 2> DisplayMatrixProject(const DisplayMatrix& matrix, float x, float y);

}  // namespace tarn

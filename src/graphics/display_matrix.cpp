/*
 * Builds the matrices of the Direct3D scene and carries points of the plane z = 0 through them.
 * Callers chain the results with DisplayMatrixMultiply, whose left factor acts first. The builders
 * start from the identity that a DisplayMatrix holds by default and overwrite just the cells they
 * need.
 */
#include "graphics/display_matrix.h"

#include <cmath>

namespace tarn {

namespace {

using Vector = std::array<float, 3>;

// A zero vector comes back unchanged, which avoids a division by zero.
Vector Normalised(const Vector& v) {
  const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (length == 0.0f) return v;
  return {v[0] / length, v[1] / length, v[2] / length};
}

Vector Cross(const Vector& a, const Vector& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

float Dot(const Vector& a, const Vector& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

}  // namespace

DisplayMatrix DisplayMatrixMultiply(const DisplayMatrix& a, const DisplayMatrix& b) {
  DisplayMatrix product;
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += a.m[row * 4 + k] * b.m[k * 4 + column];
      product.m[row * 4 + column] = sum;
    }
  }
  return product;
}

// The offsets sit in the last row because points are row vectors: (x, y, z, 1) picks that row up
// through its 1.
DisplayMatrix DisplayMatrixTranslation(float x, float y, float z) {
  DisplayMatrix matrix;
  matrix.m[12] = x;
  matrix.m[13] = y;
  matrix.m[14] = z;
  return matrix;
}

DisplayMatrix DisplayMatrixScaling(float x, float y, float z) {
  DisplayMatrix matrix;
  matrix.m[0] = x;
  matrix.m[5] = y;
  matrix.m[10] = z;
  return matrix;
}

// A quarter turn takes (1, 0) to (0, 1), which is downwards on the screen.
DisplayMatrix DisplayMatrixRotationZ(float radians) {
  DisplayMatrix matrix;
  const float c = std::cos(radians);
  const float s = std::sin(radians);
  matrix.m[0] = c;
  matrix.m[1] = s;
  matrix.m[4] = -s;
  matrix.m[5] = c;
  return matrix;
}

DisplayMatrix DisplayMatrixLookAt(const Vector& eye, const Vector& at, const Vector& up) {
  const Vector z = Normalised({at[0] - eye[0], at[1] - eye[1], at[2] - eye[2]});
  // The order of the factors fixes the handedness: up (0, 1, 0) and z (0, 0, 1) give x (1, 0, 0).
  // An up parallel to the view direction gives a zero x axis.
  const Vector x = Normalised(Cross(up, z));
  const Vector y = Cross(z, x);
  DisplayMatrix matrix;
  for (int i = 0; i < 3; ++i) {
    matrix.m[i * 4 + 0] = x[i];
    matrix.m[i * 4 + 1] = y[i];
    matrix.m[i * 4 + 2] = z[i];
  }
  // Moves the eye to the origin, measured along the new axes.
  matrix.m[12] = -Dot(x, eye);
  matrix.m[13] = -Dot(y, eye);
  matrix.m[14] = -Dot(z, eye);
  return matrix;
}

DisplayMatrix DisplayMatrixPerspective(float field_of_view, float aspect) {
  const float y_scale = 1.0f / std::tan(field_of_view / 2.0f);
  DisplayMatrix matrix;
  // The default identity must go: its 1 in m[15] would be added to w, and its 1 in m[10] would let
  // depth through.
  matrix.m = {};
  matrix.m[0] = y_scale / aspect;
  matrix.m[5] = y_scale;
  matrix.m[11] = 1.0f;  // w = the distance in front of the eye; z stays 0
  return matrix;
}

// The third row is left out since z is 0. The matrix must give a w other than 0 for the point.
std::array<float, 2> DisplayMatrixProject(const DisplayMatrix& matrix, float x, float y) {
  const auto& m = matrix.m;
  const float w = x * m[3] + y * m[7] + m[15];
  return {(x * m[0] + y * m[4] + m[12]) / w, (x * m[1] + y * m[5] + m[13]) / w};
}

}  // namespace tarn

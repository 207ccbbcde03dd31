// feedback_matrix.h: the three mixing matrices and the input/output gains.
//
// Index
//   [SECTION] Four-dimensional rotation algebra
//   [SECTION] Design (parameter update)
//
// The feedback matrix is a rotation of four-dimensional space: by `alpha` in the plane spanned by
// the program's vectors u and v, and by `beta` in the plane orthogonal to it. It is built from
// the even part of the geometric algebra of Euclidean 4-space (rotors). The bivector u^v is not
// normalised: for vectors that are not orthonormal each rotor carries the squared norm
// cos^2(x/2) + |B|^2 sin^2(x/2), and the matrix is a rotation times the product of the two,
// a uniformly damped feedback.
//
// Matrices are stored row-major with the last index fastest: M[m][k] at 4m + k (m = source
// line, k = destination line), T[i][j][k] at 16i + 4j + k.
//
// All functions run inside the parameter update [audio-thread], no lock; the algebra is pure
// and may be used from any thread (the display computations do).

#pragma once

#include <array>

#include "engine/fdn_engine.h"

namespace nevik {

struct ProgramRecord;

// ============================================================================================
// [SECTION] Four-dimensional rotation algebra
// ============================================================================================

// Bivector components in the order e12, e13, e14, e23, e24, e34.
using Bivector4 = std::array<double, 6>;
// Even element: scalar, e12, e13, e14, e23, e24, e34, e1234.
using EvenElement4 = std::array<double, 8>;
using Matrix4 = std::array<std::array<double, 4>, 4>;

constexpr double kRadiansPerDegree = 0.017453294;

Bivector4 Wedge(const std::array<double, 4>& u, const std::array<double, 4>& v);
// The bivector of the orthogonal plane.
Bivector4 Dual(const Bivector4& b);
// Rotor of (not normalised) bivector b and angle x: (cos(x/2), sin(x/2) b, 0).
EvenElement4 Rotor(const Bivector4& b, double angleRadians);
// Product of two even elements whose e1234 parts are zero.
EvenElement4 Multiply(const EvenElement4& x, const EvenElement4& y);
// Matrix of an even element (row m = source line).
Matrix4 MatrixOf(const EvenElement4& r);
// Rotation by alphaDegrees in the plane of u and v and by betaDegrees in the orthogonal plane.
Matrix4 PlaneRotation(const std::array<double, 4>& u, const std::array<double, 4>& v, double alphaDegrees,
                      double betaDegrees);

// ============================================================================================
// [SECTION] Design (parameter update)
// ============================================================================================

// The three matrices of a program, in the engine's layouts: the feedback matrix; with `multitap`
// also the tap mixing and the cross matrix (otherwise they are left as they are). Pure: the
// matrix page draws them from the record it edits. [any-thread]
void DesignMatrices(const ProgramRecord& record, bool multitap, float feedbackMatrix[4][4],
                    float tapMix[kReadPoints][4][kLanes], float crossMatrix[4][4]);

// feedbackMatrix; with the engine `multitap` flag also tapMix and crossMatrix (otherwise they
// keep their previous contents, unused). Returns false: it never needs a ring layout.
bool ComputeMatrices(FdnEngine& engine, const ProgramRecord& record);

// Output gain that compensates the saturator's level change for a drive (1 without drive).
double DriveCompensation(double drive);

// Input and output vectors, dry gain and tap output gains; uses `drive` from the filter design of
// the same update. Returns false.
bool ComputeVectors(FdnEngine& engine, const ProgramRecord& record, bool bypass);

}  // namespace nevik

// feedback_matrix.cpp: rotor algebra, the three matrices and the input/output gains.
//
// Index
//   [SECTION] Four-dimensional rotation algebra
//   [SECTION] Matrices
//   [SECTION] Vectors and gains

#include "engine/feedback_matrix.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "program/program_record.h"

namespace nevik {

// ============================================================================================
// [SECTION] Four-dimensional rotation algebra
// ============================================================================================

Bivector4 Wedge(const std::array<double, 4>& u, const std::array<double, 4>& v) {
    // Each component is the 2x2 minor u[i]v[j] - u[j]v[i] in the order e12, e13, e14, e23, e24,
    // e34. For example u = (1,0,0,0) and v = (0,1,0,0) give (1,0,0,0,0,0), the e12 plane. Parallel
    // u and v give the zero bivector.
    return {u[0] * v[1] - u[1] * v[0], u[0] * v[2] - u[2] * v[0], u[0] * v[3] - u[3] * v[0],
            u[1] * v[2] - u[2] * v[1], u[1] * v[3] - u[3] * v[1], u[2] * v[3] - u[3] * v[2]};
}

// Swaps e12 with e34, e13 with -e24 and e14 with e23, so the e12 bivector (1,0,0,0,0,0) becomes
// (0,0,0,0,0,1), the e34 plane.
Bivector4 Dual(const Bivector4& b) { return {b[5], -b[4], b[3], b[2], -b[1], b[0]}; }

EvenElement4 Rotor(const Bivector4& b, double angleRadians) {
    // The half angle is used because the sandwich product applies the rotor twice. An angle of 0
    // gives (1,0,...,0), which is the identity for any b.
    const double c = std::cos(angleRadians * 0.5);
    const double s = std::sin(angleRadians * 0.5);
    return {c, s * b[0], s * b[1], s * b[2], s * b[3], s * b[4], s * b[5], 0.0};
}

// Index 7 of x and y is never read, so a nonzero e1234 input is ignored. z[7] can still come out
// nonzero, for example when the factors lie in orthogonal planes such as e12 and e34.
EvenElement4 Multiply(const EvenElement4& x, const EvenElement4& y) {
    EvenElement4 z{};
    z[0] = x[0] * y[0] - x[1] * y[1] - x[2] * y[2] - x[3] * y[3] - x[4] * y[4] - x[5] * y[5] - x[6] * y[6];
    z[1] = x[0] * y[1] + x[1] * y[0] + x[4] * y[2] + x[5] * y[3] - x[2] * y[4] - x[3] * y[5];
    z[2] = x[0] * y[2] + x[1] * y[4] + x[2] * y[0] + x[6] * y[3] - x[3] * y[6] - x[4] * y[1];
    z[3] = x[2] * y[6] + x[3] * y[0] + x[0] * y[3] + x[1] * y[5] - x[5] * y[1] - x[6] * y[2];
    z[4] = x[0] * y[4] + x[2] * y[1] + x[4] * y[0] + x[6] * y[5] - x[1] * y[2] - x[5] * y[6];
    z[5] = x[0] * y[5] + x[3] * y[1] + x[4] * y[6] + x[5] * y[0] - x[1] * y[3] - x[6] * y[4];
    z[6] = x[5] * y[4] + x[6] * y[0] + x[0] * y[6] + x[3] * y[2] - x[2] * y[3] - x[4] * y[5];
    z[7] = x[1] * y[6] + x[3] * y[4] + x[4] * y[3] + x[6] * y[1] - x[2] * y[5] - x[5] * y[2];
    return z;
}

Matrix4 MatrixOf(const EvenElement4& r) {
    // Components named as in the algebra's sandwich product: (a, c, f, g, d, h, e, b) =
    // (scalar, e12, e13, e14, e23, e24, e34, e1234).
    const double a = r[0], c = r[1], f = r[2], g = r[3], d = r[4], h = r[5], e = r[6], b = r[7];
    // The diagonal entries use these differences of squares. For the identity rotor (a = 1, all
    // others 0), l = 1 and every other term is 0, so the matrix is the identity.
    const double l = a * a - b * b, m = c * c - e * e, o = f * f - h * h, q = g * g - d * d;
    const double p1 = a * c + e * b, p2 = f * d + h * g, p3 = a * f - h * b, p4 = d * c - g * e;
    const double q1 = g * a + d * b, q2 = c * h + e * f, q3 = d * a + g * b, q4 = c * f + h * e;
    const double q5 = a * h - f * b, q6 = g * c - d * e, q7 = a * e + b * c, q8 = d * h + g * f;
    Matrix4 mat{};
    mat[0] = {l - m - o - q, -2.0 * (p2 + p1), 2.0 * (p4 - p3), 2.0 * (q2 - q1)};
    mat[1] = {2.0 * (p1 - p2), l - m + o + q, -2.0 * (q4 + q3), -2.0 * (q5 + q6)};
    mat[2] = {2.0 * (p3 + p4), 2.0 * (q3 - q4), l + m - o + q, -2.0 * (q8 + q7)};
    mat[3] = {2.0 * (q1 + q2), 2.0 * (q5 - q6), 2.0 * (q7 - q8), l + m + o - q};
    return mat;
}

// Degrees are converted to radians here. With alpha = beta = 0 both rotors are (1,0,...,0), so the
// result is the identity whatever u and v are.
Matrix4 PlaneRotation(const std::array<double, 4>& u, const std::array<double, 4>& v, double alphaDegrees,
                      double betaDegrees) {
    const Bivector4 plane = Wedge(u, v);
    const Bivector4 orthogonalPlane = Dual(plane);
    return MatrixOf(Multiply(Rotor(plane, alphaDegrees * kRadiansPerDegree),
                             Rotor(orthogonalPlane, betaDegrees * kRadiansPerDegree)));
}

// ============================================================================================
// [SECTION] Matrices
// ============================================================================================

namespace {

constexpr double Wide(float x) { return static_cast<double>(x); }

std::array<double, 4> VectorOf(const float (&values)[4]) {
    return {Wide(values[0]), Wide(values[1]), Wide(values[2]), Wide(values[3])};
}

}  // namespace

void DesignMatrices(const ProgramRecord& record, bool multitap, float feedbackMatrix[4][4],
                    float tapMix[kReadPoints][4][kLanes], float crossMatrix[4][4]) {
    const std::array<double, 4> u = VectorOf(record.matrixU);
    const std::array<double, 4> v = VectorOf(record.matrixV);

    const Matrix4 feedback = PlaneRotation(u, v, Wide(record.alpha), Wide(record.beta));
    // The matrix is designed in double and narrowed to float only when stored.
    for (int m = 0; m < 4; ++m)
        for (int k = 0; k < 4; ++k) feedbackMatrix[m][k] = static_cast<float>(feedback[m][k]);

    // Returning here leaves tapMix and crossMatrix holding whatever they held before.
    if (!multitap) return;  // tapMix and crossMatrix are not used

    // Inner feedback among a line's read points; no rotation at all without feedback.
    const double feedbackScale = record.halfLife == 0.0f ? 0.0 : 1.0;
    // When halfLife is 0 both angles become 0, so inner is the identity, as traced in
    // PlaneRotation.
    const Matrix4 inner = PlaneRotation(u, v, Wide(record.phi) * feedbackScale, Wide(record.theta) * feedbackScale);
    const bool innerFeedback = (record.flags & kFlagInnerFeedback) != 0;
    // Row i of the tap mixing reads inner[i], so kReadPoints must not exceed 4. The same value is
    // written to every lane k.
    for (int i = 0; i < kReadPoints; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < kLanes; ++k)
                tapMix[i][j][k] = static_cast<float>(innerFeedback ? inner[i][j] : (i == j ? 1.0 : 0.0));

    // This copies the already narrowed float values of feedbackMatrix, so the cross matrix must be
    // set after the feedback matrix.
    const bool crossMixing = (record.flags & kFlagCrossMixing) != 0;
    for (int m = 0; m < 4; ++m)
        for (int k = 0; k < 4; ++k)
            crossMatrix[m][k] = crossMixing ? feedbackMatrix[m][k] : (m == k ? 1.0f : 0.0f);

    // Rows are swapped before columns, so the entry at [kReadTap1][1] first moves to
    // [kReadTap3][1] and then ends at [kReadTap3][3].
    if (record.flags & kFlagSwapRowsColumns) {
        // Rows of tap 1 and tap 3 first, then their columns.
        for (int k = 0; k < kLanes; ++k) {
            for (int j = 0; j < 4; ++j) std::swap(tapMix[kReadTap1][j][k], tapMix[kReadTap3][j][k]);
            for (int i = 0; i < kReadPoints; ++i) std::swap(tapMix[i][1][k], tapMix[i][3][k]);
        }
    }
}

// The engine's multitap flag decides whether tapMix and crossMatrix are rewritten.
bool ComputeMatrices(FdnEngine& engine, const ProgramRecord& record) {
    DesignMatrices(record, engine.flags.Has(kMultitap), engine.feedbackMatrix, engine.tapMix, engine.crossMatrix);
    return false;  // it never needs a ring layout
}

// ============================================================================================
// [SECTION] Vectors and gains
// ============================================================================================

double DriveCompensation(double drive) {
    const double x = drive;
    // A ratio of quadratics that gives 1 at drive 0. At drive 1 it gives 1.0817702 / 1.0701237,
    // about 1.011.
    return ((0.0196919 * x + 0.0620783) * x + 1.0) / ((0.00071253 * x + 0.0694112) * x + 1.0);
}

bool ComputeVectors(FdnEngine& engine, const ProgramRecord& record, bool bypass) {
    constexpr double kDryPercent = 0.01;
    constexpr double kWetPercent = 0.005;   // wet 100 % is a gain of 0.5
    // Bypass forces dry to 1 and wet to 0, so outputScale is 0 and both output vectors are zeroed.
    const double dryGain = bypass ? 1.0 : Wide(record.dryLevel) * kDryPercent;
    const double wetGain = bypass ? 0.0 : Wide(record.wetLevel) * kWetPercent;
    // The drive value is taken from lane 0 only, so it must have been set earlier in the same
    // update.
    const double outputScale = DriveCompensation(Wide(engine.drive.f[0])) * Wide(record.outputGain) * wetGain;
    const bool tapOutputs = (record.flags & kFlagTapOutputs) != 0;
    // The flood guard (fdn_engine.cpp) takes an output held at its clamp for flooded lines only
    // while the output level in use is at most +6 dB over these vectors at unity output gain and
    // without the drive's make-up: turned up further, ordinary levels reach the clamp.
    constexpr double kFloodGuardLargestGain = 2.0;
    // This is the largest |output vector entry x wetGain| over every lane and both channels,
    // leaving out outputGain and drive compensation. For example, an entry of 1 at wet 100 gives
    // 0.5, so the guard limit is 1.0.
    double unityMagnitude = 0.0;
    for (int k = 0; k < kLanes; ++k) {
        unityMagnitude = std::max({unityMagnitude, std::fabs(Wide(record.outputVector[k][0]) * wetGain),
                                   std::fabs(Wide(record.outputVector[k][1]) * wetGain)});
    }
    engine.floodGuardLargestOutput = static_cast<float>(kFloodGuardLargestGain * unityMagnitude);

    for (int k = 0; k < kLanes; ++k) {
        // Only the input gain scales the input vectors; wet, dry and drive do not.
        engine.inputVectorL.f[k] = static_cast<float>(Wide(record.inputVector[k][0]) * Wide(record.inputGain));
        engine.inputVectorR.f[k] = static_cast<float>(Wide(record.inputVector[k][1]) * Wide(record.inputGain));
        engine.outputVectorL.f[k] = static_cast<float>(Wide(record.outputVector[k][0]) * outputScale);
        engine.outputVectorR.f[k] = static_cast<float>(Wide(record.outputVector[k][1]) * outputScale);
        // When the flag is off the tap gains are zeroed. When it is on they are copied unscaled,
        // with no wet gain or drive compensation.
        for (int j = 0; j < kNumTaps; ++j) engine.tapOutputGain[j].f[k] = tapOutputs ? record.tapOutputGain[j] : 0.0f;
        // The scalar dry gain is copied into every lane.
        engine.dryGain.f[k] = static_cast<float>(dryGain);
    }
    // Returns false, like ComputeMatrices.
    return false;
}

}  // namespace nevik

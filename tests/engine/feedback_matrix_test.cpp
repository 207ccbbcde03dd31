// Feedback matrices from the four-dimensional rotation algebra, and the output gains.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "engine/feedback_matrix.h"
#include "support/engine/network_harness.h"

namespace nevik::networktest {
namespace {

// Degrees-to-radians factor used only to build the expected matrices; the angles passed to
// PlaneRotation stay in degrees.
constexpr double kDegrees = 0.017453294;

using Vector4 = std::array<double, 4>;

// Returns M·Mᵀ. Entry [i][j] is the dot product of rows i and j, so the result is the identity
// exactly when the rows are orthonormal, and c times the identity when the rows are orthogonal
// with squared length c.
Matrix4 TimesTranspose(const Matrix4& m) {
    Matrix4 r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) r[i][j] += m[i][k] * m[j][k];
    return r;
}

// Checks all sixteen entries one by one and tags each failure with its [i][j], so a wrong entry
// can be located.
void ExpectMatrixNear(const Matrix4& actual, const Matrix4& expected, double tolerance) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(actual[i][j], expected[i][j], tolerance) << "[" << i << "][" << j << "]";
}

// Returns s times the 4x4 identity. The value-initialised matrix supplies the zero off-diagonal
// entries.
Matrix4 Scaled(double s) {
    Matrix4 m{};
    for (int i = 0; i < 4; ++i) m[i][i] = s;
    return m;
}

// e1 and e2 span the plane of coordinates 0 and 1. With them, the next test expects PlaneRotation
// to turn that plane by alpha and coordinates 2 and 3 by beta.
const Vector4 e1{1, 0, 0, 0};
const Vector4 e2{0, 1, 0, 0};

TEST(RotationAlgebra, BasisPlaneRotatesByAlphaAndOrthogonalPlaneByBeta) {
    // Zero must give the identity, a negative angle turns the other way, and 200 degrees checks an
    // angle past a half turn.
    for (const auto& [alpha, beta] : {std::pair{0.0, 0.0}, {30.0, -50.0}, {90.0, 90.0}, {200.0, 10.0}}) {
        const double a = alpha * kDegrees, b = beta * kDegrees;
        const Matrix4 expected = {{{std::cos(a), -std::sin(a), 0, 0},
                                   {std::sin(a), std::cos(a), 0, 0},
                                   {0, 0, std::cos(b), -std::sin(b)},
                                   {0, 0, std::sin(b), std::cos(b)}}};
        ExpectMatrixNear(PlaneRotation(e1, e2, alpha, beta), expected, 1e-12);
    }
}

TEST(RotationAlgebra, NinetyDegreesInBothPlanesIsASignedPermutation) {
    const Matrix4 expected = {{{0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, -1}, {0, 0, 1, 0}}};
    ExpectMatrixNear(PlaneRotation(e1, e2, 90.0, 90.0), expected, 1e-6);
}

TEST(RotationAlgebra, OrthonormalPlanesGiveOrthogonalMatrices) {
    // Random orthonormal pairs (Gram-Schmidt of a fixed pseudo-random sequence), random angles.
    std::uint32_t x = 7;
    // A linear congruential step modulo 2^32 through unsigned overflow. x >> 8 keeps 24 bits;
    // dividing by 2^23 and subtracting 1 maps them into [-1, 1).
    auto next = [&x] {
        x = x * 1664525u + 1013904223u;
        return static_cast<double>(x >> 8) / 8388608.0 - 1.0;
    };
    for (int trial = 0; trial < 20; ++trial) {
        Vector4 u{next(), next(), next(), next()}, v{next(), next(), next(), next()};
        double uu = 0, uv = 0, vv = 0;
        for (int i = 0; i < 4; ++i) uu += u[i] * u[i];
        // Gram-Schmidt: u is normalised, v loses its projection onto u and is then normalised, so
        // u and v are orthonormal up to rounding.
        for (double& c : u) c /= std::sqrt(uu);
        for (int i = 0; i < 4; ++i) uv += u[i] * v[i];
        for (int i = 0; i < 4; ++i) v[i] -= uv * u[i];
        for (int i = 0; i < 4; ++i) vv += v[i] * v[i];
        for (double& c : v) c /= std::sqrt(vv);

        // Each angle is 360 times a draw, so it lies in [-360, 360) degrees.
        const Matrix4 m = PlaneRotation(u, v, 360.0 * next(), 360.0 * next());
        // A matrix is orthogonal when M·Mᵀ = I; the tolerance of 1e-12 leaves room for rounding
        // only.
        ExpectMatrixNear(TimesTranspose(m), Scaled(1.0), 1e-12);
    }
}

TEST(RotationAlgebra, NonOrthonormalVectorsGiveAUniformlyDampedRotation) {
    // |u ^ v|^2 = 0.5: the rotor by 90 degrees has the squared norm 0.5 + 0.5 * 0.5 = 0.75.
    const Matrix4 m = PlaneRotation(e1, Vector4{0.7071, 0.7071, 0, 0}, 90.0, 0.0);
    // The test expects the damping on both sides: M·Mᵀ is 0.75² = 0.5625 times the identity. The
    // tolerance of 1e-4 covers 0.7071 being slightly off 1/√2.
    ExpectMatrixNear(TimesTranspose(m), Scaled(0.5625), 1e-4);
}

// ============================================================================================
// The engine's matrices
// ============================================================================================

ProgramRecord MultitapProgram(std::uint32_t flags) {
    // Every record built here has the multitap flag plus the flags passed in. Phi 45 and theta -20
    // are the angles the tests below expect for the inner tap rotation.
    ProgramRecord record = TestProgram();
    record.flags = kFlagMultitap | flags;
    record.halfLife = 1.0f;
    record.alpha = 30.0f;
    record.beta = 60.0f;
    record.phi = 45.0f;
    record.theta = -20.0f;
    return record;
}

// Sets the engine's own kMultitap flag, then designs the matrices from the record, and returns the
// engine so calls can be chained.
FdnEngine& DesignMatrices(FdnEngine& engine, const ProgramRecord& record) {
    engine.flags.Set(kMultitap, true);
    ComputeMatrices(engine, record);
    return engine;
}

TEST(EngineMatrices, WithoutInnerFeedbackOrCrossMixingTapsAreWrittenBackUnchanged) {
    FdnEngine engine{EngineBinding{}};
    DesignMatrices(engine, MultitapProgram(0));
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            // Compared exactly: with neither cross-mixing nor inner feedback, the identity must
            // come out without any rounding.
            EXPECT_EQ(engine.crossMatrix[i][j], i == j ? 1.0f : 0.0f);
            // tapMix is indexed [row][column][tap], so each of the four taps has its own 4x4
            // matrix.
            for (int k = 0; k < 4; ++k) EXPECT_EQ(engine.tapMix[i][j][k], i == j ? 1.0f : 0.0f);
        }
}

TEST(EngineMatrices, CrossMixingUsesTheFeedbackMatrixAndInnerFeedbackTheTapRotation) {
    FdnEngine engine{EngineBinding{}};
    DesignMatrices(engine, MultitapProgram(kFlagCrossMixing | kFlagInnerFeedback));
    const Matrix4 inner = PlaneRotation(e1, e2, 45.0, -20.0);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            // Cross-mixing must reuse the feedback matrix bit for bit. Every tap gets the rotation
            // of the two planes by phi = 45 and theta = -20 degrees.
            EXPECT_EQ(engine.crossMatrix[i][j], engine.feedbackMatrix[i][j]);
            for (int k = 0; k < 4; ++k) EXPECT_NEAR(engine.tapMix[i][j][k], inner[i][j], 1e-6);
        }
}

TEST(EngineMatrices, SwapExchangesRowsAndColumnsOfTapOneAndThree) {
    FdnEngine engine{EngineBinding{}};
    DesignMatrices(engine, MultitapProgram(kFlagInnerFeedback | kFlagSwapRowsColumns));
    const Matrix4 inner = PlaneRotation(e1, e2, 45.0, -20.0);
    // swapped exchanges indexes 1 and 3, so tap 2's matrix must be the inner rotation with rows 1
    // and 3 and columns 1 and 3 exchanged. Only tap 2 is checked.
    const int swapped[4] = {0, 3, 2, 1};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(engine.tapMix[i][j][2], inner[swapped[i]][swapped[j]], 1e-6);
}

TEST(EngineMatrices, WithoutFeedbackTheInnerRotationIsTheIdentity) {
    ProgramRecord record = MultitapProgram(kFlagInnerFeedback);
    // A half-life of 0 gives no feedback. Tap 1's matrix must then be the identity, even though
    // inner feedback and nonzero phi and theta are set.
    record.halfLife = 0.0f;
    FdnEngine engine{EngineBinding{}};
    DesignMatrices(engine, record);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(engine.tapMix[i][j][1], i == j ? 1.0 : 0.0, 1e-7);
}

// ============================================================================================
// Gains
// ============================================================================================

TEST(EngineGains, DryWetOutputGainAndDriveCompensation) {
    ProgramRecord record = TestProgram();
    record.dryLevel = 50.0f;
    record.wetLevel = 80.0f;
    record.outputGain = 0.5f;
    record.inputGain = 2.0f;
    record.flags = kFlagTapOutputs;
    record.tapOutputGain[1] = 0.3f;
    FdnEngine engine{EngineBinding{}};
    for (float& d : engine.drive.f) d = 4.0f;
    ComputeVectors(engine, record, false);

    // The wet gain is the wet level times 0.005, times the output gain, times the drive
    // compensation: 80 × 0.005 × 0.5 = 0.2, scaled by DriveCompensation(4).
    const double wet = 80.0 * 0.005 * 0.5 * DriveCompensation(4.0);
    EXPECT_NEAR(engine.dryGain.f[0], 0.5, 1e-7);
    // The wet signal reaches the left output from lane 0 and the right output from lane 1; the
    // right output takes nothing from lane 0.
    EXPECT_NEAR(engine.outputVectorL.f[0], wet, 1e-6);
    EXPECT_NEAR(engine.outputVectorR.f[1], wet, 1e-6);
    EXPECT_EQ(engine.outputVectorR.f[0], 0.0f);
    // The input gain of 2 arrives unchanged in lane 2 of the left input vector.
    EXPECT_EQ(engine.inputVectorL.f[2], 2.0f);
    // With kFlagTapOutputs, tap 1's gain of 0.3 reaches its lanes, while tap 0's gain stays 0.
    EXPECT_EQ(engine.tapOutputGain[1].f[3], 0.3f);
    EXPECT_EQ(engine.tapOutputGain[0].f[3], 0.0f);
    // No drive needs no compensation; a drive of 4 is made up by a factor above 1.
    EXPECT_DOUBLE_EQ(DriveCompensation(0.0), 1.0);
    EXPECT_GT(DriveCompensation(4.0), 1.0);

    ComputeVectors(engine, record, true);  // bypass: dry 1, wet 0
    // Bypass overrides the program levels: the dry gain goes to 1 and the wet outputs to 0.
    EXPECT_EQ(engine.dryGain.f[0], 1.0f);
    EXPECT_EQ(engine.outputVectorL.f[0], 0.0f);
}

}  // namespace
}  // namespace nevik::networktest

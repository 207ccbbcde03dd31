// sample_loop_sse.cpp: the SSE form of the sample loop, for processors without SSE2.
//
// Float arithmetic is the same 4-wide SSE as in the SSE2 form; the read positions of the
// interpolated line ends are handled lane by lane in general-purpose registers, and the float to integer conversion uses
// the scalar SSE instruction (cvtss2si), which rounds with the same control register setting
// (toward negative infinity) as the packed SSE2 conversion. No SSE2 instruction is used, and
// the results are bit-identical to the SSE2 form.

#include <xmmintrin.h>

#include "engine/sample_loop_body.h"

namespace nevik {
namespace {

struct LaneIndex {
    struct Index {
        std::uint32_t lane[kLanes];
    };

    static Index Load(const LineQuad& quad) { return Index{{quad.u[0], quad.u[1], quad.u[2], quad.u[3]}}; }
    static void Store(LineQuad& quad, const Index& p) {
        for (int k = 0; k < kLanes; ++k) quad.u[k] = p.lane[k];
    }

    static Index Next(const Index& p, const Index& mask) {
        Index r;
        for (int k = 0; k < kLanes; ++k) r.lane[k] = (p.lane[k] + 1) & mask.lane[k];
        return r;
    }
    static Index Forward(const Index& p, const Index& n, const Index& mask) {
        Index r;
        for (int k = 0; k < kLanes; ++k) r.lane[k] = (p.lane[k] + n.lane[k]) & mask.lane[k];
        return r;
    }

    // cvtss2si per lane: a floor under the rounding mode set by Process.
    static Index Floor(__m128 x, __m128& whole) {
        const __m128 x1 = _mm_shuffle_ps(x, x, _MM_SHUFFLE(1, 1, 1, 1));
        const __m128 x2 = _mm_movehl_ps(x, x);
        const __m128 x3 = _mm_shuffle_ps(x, x, _MM_SHUFFLE(3, 3, 3, 3));
        const int n0 = _mm_cvtss_si32(x), n1 = _mm_cvtss_si32(x1), n2 = _mm_cvtss_si32(x2), n3 = _mm_cvtss_si32(x3);
        const __m128 zero = _mm_setzero_ps();
        const __m128 w01 = _mm_unpacklo_ps(_mm_cvtsi32_ss(zero, n0), _mm_cvtsi32_ss(zero, n1));
        const __m128 w23 = _mm_unpacklo_ps(_mm_cvtsi32_ss(zero, n2), _mm_cvtsi32_ss(zero, n3));
        whole = _mm_movelh_ps(w01, w23);
        return Index{{static_cast<std::uint32_t>(n0), static_cast<std::uint32_t>(n1), static_cast<std::uint32_t>(n2),
                      static_cast<std::uint32_t>(n3)}};
    }

    template <int lane>
    static __m128 Splat(__m128 x) {
        return _mm_shuffle_ps(x, x, _MM_SHUFFLE(lane, lane, lane, lane));
    }
};

}  // namespace

void RunSamplesSse(FdnEngine& engine, const SampleSpan& span) { RunPipeline<LaneIndex>(engine, span); }

}  // namespace nevik

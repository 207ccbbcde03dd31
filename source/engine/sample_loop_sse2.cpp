// sample_loop_sse2.cpp: the SSE2 form of the sample loop (packed integer read positions).
//
// On 32-bit x86 this file alone is compiled with -msse2 (see CMakeLists.txt); Process calls it
// only when the processor reports SSE2.

#include <emmintrin.h>

#include "engine/sample_loop_body.h"

namespace nevik {
namespace {

struct PackedIndex {
    using Index = __m128i;

    static Index Load(const LineQuad& quad) { return _mm_load_si128(reinterpret_cast<const __m128i*>(quad.u)); }
    static void Store(LineQuad& quad, Index p) { _mm_store_si128(reinterpret_cast<__m128i*>(quad.u), p); }

    static Index Next(Index p, Index mask) { return _mm_and_si128(_mm_add_epi32(p, _mm_set1_epi32(1)), mask); }
    static Index Forward(Index p, Index n, Index mask) { return _mm_and_si128(_mm_add_epi32(p, n), mask); }

    // The rounding mode is toward negative infinity, so the conversion is a floor.
    static Index Floor(__m128 x, __m128& whole) {
        const Index n = _mm_cvtps_epi32(x);
        whole = _mm_cvtepi32_ps(n);
        return n;
    }

    // pshufd: one instruction, where the SSE shuffle needs a copy first.
    template <int lane>
    static __m128 Splat(__m128 x) {
        return _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(x), _MM_SHUFFLE(lane, lane, lane, lane)));
    }
};

}  // namespace

void RunSamplesSse2(FdnEngine& engine, const SampleSpan& span) { RunPipeline<PackedIndex>(engine, span); }

}  // namespace nevik

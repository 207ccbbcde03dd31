// value_mapping.h: how a control's travel maps onto its values, one list for the editor's value
// boxes (NumberDrag's 256 positions of drag) and the host's parameters (the host's 0..1).
//
// The numbers are the parameter kinds of the host adapter's ParamInfo; ParamInfo knows the kinds
// up to kMapSmoothCubic and maps the others to 0, as it maps every unknown kind (a logarithmic
// control with a stop at zero is its exponential kind with `zeroIsOff`). NumberDrag knows the
// linear, logarithmic and wrapping mappings and sweeps every other one linearly (the tempo
// note's integer indices, say).
//
//   mapping            editor's box                              host's 0..1
//   kMapNone           linear                                    nothing (always 0)
//   kMapInteger        linear                                    steps of 1 (a 0..1 range: a switch)
//   kMapLinear         linear                                    linear
//   kMapLog            log2 between log2 minimum and maximum     the same (base 2)
//   kMapSquare ...     linear                                    square, inverse square, cubic
//   kMapLogZeroStop    kMapLog, and the bottom of the travel     kMapLog with zeroIsOff
//                      is the value 0
//   kMapWrap           linear, wrapping around at the ends       nothing
//
// Thread safety: [any-thread] (constants).

#pragma once

#include <cstdint>

namespace nevik {

enum ValueMapping : std::int32_t {
    kMapNone = 0,
    kMapInteger = 2,
    kMapLinear = 3,
    kMapLog = 4,             // exponential (base 2) between the ends
    kMapSquare = 5,
    kMapInverseSquare = 6,
    kMapSmoothCubic = 7,
    kMapLogZeroStop = 8,     // as kMapLog, and the bottom of the travel is the value 0
    kMapWrap = 9,            // linear; the travel wraps around instead of stopping at the ends
};

}  // namespace nevik

// cpu_features.h: CpuFeatures, the processor's feature bits as CPUID reports them.
//
// One process-wide record, `cpuFeatures`, filled during static initialisation of the library and
// again on every call of the entry point. The SSE bit decides whether an instance can be created;
// the SSE2 bit selects the faster forms of the engine's sample loop and of texture conversion.
//
// Thread safety: ReadCpuFeatures is [any-thread]; `cpuFeatures` is rewritten by the entry point
// with the same values each time, which the host calls on one thread.

#pragma once

#include <cstdint>

namespace nevik {

// `features` bits
enum CpuFeatureBits : std::uint32_t {
    kCpuFpu = 1u << 0,           // leaf 1 EDX bit 0
    kCpuTsc = 1u << 1,           // leaf 1 EDX bit 4, time-stamp counter
    kCpuMmx = 1u << 2,           // leaf 1 EDX bit 23
    kCpuCmov = 1u << 3,          // leaf 1 EDX bit 15
    kCpu3dNow = 1u << 4,         // leaf 0x80000001 EDX bit 31
    kCpuSse = 1u << 5,           // leaf 1 EDX bit 25 (sets bit 6 as well)
    kCpuMmxExt = 1u << 6,        // leaf 1 EDX bit 25, or AMD MMX extensions (leaf 0x80000001 EDX bit 22)
    kCpu3dNowExt = 1u << 7,      // leaf 0x80000001 EDX bit 30
    kCpuClflush = 1u << 8,       // leaf 1 EDX bit 19
    kCpuSse2 = 1u << 9,          // leaf 1 EDX bit 26
    kCpuSse3 = 1u << 10,         // leaf 1 ECX bit 0
};

struct CpuFeatures {
    std::uint32_t vendor[3];     // leaf 0 EBX, EDX, ECX: the 12-character vendor string
    std::uint32_t features;      // CpuFeatureBits
    std::uint32_t family;        // 4, 5, 6; 7 for family 15 with extended family 0 or 15; else 0
};

// The registers of the leaves CpuFeatures is built from (zero for a leaf that was not read).
struct CpuidLeaves {
    std::uint32_t maxBasic;           // leaf 0 EAX
    std::uint32_t vendor[3];          // leaf 0 EBX, EDX, ECX
    std::uint32_t leaf1Eax, leaf1Ecx, leaf1Edx;
    std::uint32_t maxExtended;        // leaf 0x80000000 EAX
    std::uint32_t ext1Edx;            // leaf 0x80000001 EDX
};

// Executes CPUID (leaf 1 only when leaf 0 reports a maximum above 0, leaf 0x80000001 only when
// 0x80000000 reports a maximum above 0x80000000). All zero on processors without CPUID.
CpuidLeaves QueryCpuid();

// Turns the raw registers into the feature record (separate so that tests can feed any processor).
CpuFeatures DecodeCpuFeatures(const CpuidLeaves& leaves);

// [any-thread] Rewrites `features` from the processor.
void ReadCpuFeatures(CpuFeatures& features);

extern CpuFeatures cpuFeatures;  // process-wide

}  // namespace nevik

// cpu_features.cpp: CPUID decoding into CpuFeatures.

#include "plugin/cpu_features.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace nevik {

namespace {

// Fills all four registers from CPUID on x86; elsewhere all are zero, which DecodeCpuFeatures
// turns into no feature bits and family 0.
void Cpuid(std::uint32_t leaf, std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint32_t& d) {
#if defined(__i386__) || defined(__x86_64__)
    unsigned int ra = 0, rb = 0, rc = 0, rd = 0;
    __cpuid(leaf, ra, rb, rc, rd);
    a = ra;
    b = rb;
    c = rc;
    d = rd;
#else
    (void)leaf;
    a = b = c = d = 0;
#endif
}

// Bit 0 is the least significant: Bit(0x02000000, 25) is true.
constexpr bool Bit(std::uint32_t word, int bit) { return (word >> bit) & 1u; }

}  // namespace

CpuidLeaves QueryCpuid() {
    CpuidLeaves leaves{};
#if defined(__i386__) || defined(__x86_64__)
    // Without CPUID every leaf stays zero, as CpuidLeaves{} left it.
    if (!__get_cpuid_max(0, nullptr)) return leaves;  // no CPUID instruction (only very old 32-bit parts)
#endif
    std::uint32_t a, b, c, d;
    Cpuid(0, a, b, c, d);
    leaves.maxBasic = a;
    // Stored as EBX, EDX, ECX, the order in which the three words spell the vendor string.
    leaves.vendor[0] = b;
    leaves.vendor[1] = d;
    leaves.vendor[2] = c;
    if (leaves.maxBasic > 0) {
        Cpuid(1, a, b, c, d);
        leaves.leaf1Eax = a;
        leaves.leaf1Ecx = c;
        leaves.leaf1Edx = d;
    }
    // Read whatever leaf 0 said; a maximum at or below 0x80000000 means leaf 0x80000001 is skipped
    // and ext1Edx stays zero.
    Cpuid(0x80000000u, a, b, c, d);
    leaves.maxExtended = a;
    if (leaves.maxExtended > 0x80000000u) {
        Cpuid(0x80000001u, a, b, c, d);
        leaves.ext1Edx = d;
    }
    return leaves;
}

CpuFeatures DecodeCpuFeatures(const CpuidLeaves& leaves) {
    CpuFeatures out{};
    out.vendor[0] = leaves.vendor[0];
    out.vendor[1] = leaves.vendor[1];
    out.vendor[2] = leaves.vendor[2];

    // Registers of a leaf the maxima rule out count as zero even when the record holds values, so
    // a test's stray fields change nothing.
    const std::uint32_t edx = leaves.maxBasic > 0 ? leaves.leaf1Edx : 0;
    const std::uint32_t ecx = leaves.maxBasic > 0 ? leaves.leaf1Ecx : 0;
    const std::uint32_t ext = leaves.maxExtended > 0x80000000u ? leaves.ext1Edx : 0;

    std::uint32_t f = 0;
    if (Bit(edx, 0)) f |= kCpuFpu;
    if (Bit(edx, 4)) f |= kCpuTsc;
    if (Bit(edx, 23)) f |= kCpuMmx;
    if (Bit(edx, 15)) f |= kCpuCmov;
    if (Bit(ext, 31)) f |= kCpu3dNow;
    // Leaf 1 bit 25 sets both kCpuSse and kCpuMmxExt; extended bit 22 can set kCpuMmxExt alone.
    if (Bit(edx, 25)) f |= kCpuSse | kCpuMmxExt;
    if (Bit(ext, 22)) f |= kCpuMmxExt;
    if (Bit(ext, 30)) f |= kCpu3dNowExt;
    if (Bit(edx, 19)) f |= kCpuClflush;
    if (Bit(edx, 26)) f |= kCpuSse2;
    if (Bit(ecx, 0)) f |= kCpuSse3;
    out.features = f;

    if (leaves.maxBasic > 0) {
        // Family is EAX bits 8 to 11, extended family bits 20 to 27: EAX 0x00000F29 gives 15 and
        // 0, so family 7; 6 stays 6; 15 with extended 1 leaves 0.
        const std::uint32_t family = (leaves.leaf1Eax >> 8) & 0xF;
        const std::uint32_t extendedFamily = (leaves.leaf1Eax >> 20) & 0xFF;
        if (family >= 4 && family <= 6)
            out.family = family;
        else if (family == 15 && (extendedFamily == 0 || extendedFamily == 15))
            out.family = 7;
    }
    return out;
}

void ReadCpuFeatures(CpuFeatures& features) { features = DecodeCpuFeatures(QueryCpuid()); }

// Dynamically initialised: static initialisers of other translation units that run first see it
// all zero.
CpuFeatures cpuFeatures = DecodeCpuFeatures(QueryCpuid());

}  // namespace nevik

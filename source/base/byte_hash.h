// byte_hash.h: the byte hash and bucket counts shared by every hash map of the plug-in.
//
// Hash: h = 1, then h = h * 7 + byte for every byte (bytes unsigned), in 32-bit arithmetic; the
// bucket is h modulo the bucket count. Bucket counts come from an ascending list of 52 primes
// (5, 11, 23, ... 2147483659): the seven smallest roughly double, the rest are the first primes
// at or above the powers of sqrt(2) from 2^9 to 2^31.
//
// Table policy used with it (VfsDirectory, the settings store, the draw list's caches):
//   grow   before inserting into n entries over b buckets when 250 b < 100 n + 100,
//          to BucketCountAtLeast(2 n + 2);
//   shrink after a removal that leaves n entries with 4 n < b, to BucketCountAtLeast(n / 2);
//   an empty table frees its buckets.
//
// Thread safety: [any-thread] (pure functions and constants).

#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace nevik {

constexpr std::uint32_t ByteHash(std::string_view bytes) {
    std::uint32_t h = 1;
    for (char c : bytes) h = h * 7u + static_cast<unsigned char>(c);
    return h;
}

inline constexpr std::uint32_t kBucketPrimes[52] = {
    5u,         11u,        23u,         47u,         97u,         181u,        367u,
    521u,       727u,       1031u,       1451u,       2053u,       2897u,       4099u,
    5801u,      8209u,      11587u,      16411u,      23173u,      32771u,      46349u,
    65537u,     92683u,     131101u,     185369u,     262147u,     370759u,     524309u,
    741457u,    1048583u,   1482919u,    2097169u,    2965847u,    4194319u,    5931649u,
    8388617u,   11863289u,  16777259u,   23726569u,   33554467u,   47453149u,   67108879u,
    94906297u,  134217757u, 189812533u,  268435459u,  379625083u,  536870923u,  759250133u,
    1073741827u, 1518500279u, 2147483659u,
};

// The first prime of the list that is not below `minimum` (the last prime for larger requests).
constexpr std::uint32_t BucketCountAtLeast(std::uint64_t minimum) {
    for (std::uint32_t prime : kBucketPrimes)
        if (prime >= minimum) return prime;
    return kBucketPrimes[51];
}

// True when a table of `entries` over `buckets` must grow before one more insertion.
constexpr bool NeedsGrowBeforeInsert(std::uint64_t entries, std::uint64_t buckets) {
    return 250u * buckets < 100u * entries + 100u;
}

// True when a table left with `entries` over `buckets` after a removal should shrink.
constexpr bool NeedsShrinkAfterRemove(std::uint64_t entries, std::uint64_t buckets) {
    return entries * 4u < buckets;
}

}  // namespace nevik

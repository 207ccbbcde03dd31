// host_quirks.h: host-specific behaviour codes, decided from the host's vendor and product names.
//
// Kept free of the VST declarations so that the editor window can use it directly.

#pragma once

#include <cstdint>

namespace nevik {

enum HostQuirk : std::int32_t {
    kHostQuirkNone = 0,
    kHostQuirkTracktion = 1,   // product contains "Tracktion", vendor "Raw Material"
    kHostQuirkSamplitude = 6,  // product contains "Samplitude", vendor "MAGIX"
};

// Case-sensitive substring search; a null text contains nothing.
bool ContainsText(const char* text, const char* part);

// [any-thread] The quirk code for a host. The Samplitude test comes second and wins when both
// match. The editor window stores the result when it is constructed; codes 1 and 6 let keys the
// editor did not handle continue down the keyboard hook chain.
HostQuirk HostQuirkFor(const char* hostVendor, const char* hostProduct);

}  // namespace nevik

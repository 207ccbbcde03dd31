// host_quirks.h: host-specific behaviour codes, decided from the host's vendor and product names.
//
// The instance turns the code into the editor window's key policy (EffectPlugin::KeyPolicy).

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
// match. Codes 1 and 6 let keys the editor did not handle continue down the keyboard hook chain
// (HostKeyPolicy::kPassDownHookChain).
HostQuirk HostQuirkFor(const char* hostVendor, const char* hostProduct);

}  // namespace nevik

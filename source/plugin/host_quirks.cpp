// host_quirks.cpp: HostQuirkFor.

#include "plugin/host_quirks.h"

#include <cstring>

namespace nevik {

bool ContainsText(const char* text, const char* part) {
    return text && part && std::strstr(text, part) != nullptr;
}

HostQuirk HostQuirkFor(const char* hostVendor, const char* hostProduct) {
    // A host whose names match neither pair, or whose vendor or product is null, keeps
    // kHostQuirkNone.
    HostQuirk quirk = kHostQuirkNone;
    // Both names must match: a product containing "Tracktion" from any other vendor gets no quirk.
    if (ContainsText(hostProduct, "Tracktion") && ContainsText(hostVendor, "Raw Material"))
        quirk = kHostQuirkTracktion;
    if (ContainsText(hostProduct, "Samplitude") && ContainsText(hostVendor, "MAGIX"))
        quirk = kHostQuirkSamplitude;
    return quirk;
}

}  // namespace nevik

// capabilities.cpp: LookUpCapability.

#include "plugin/capabilities.h"

#include <cstring>

namespace nevik {

std::int32_t LookUpCapability(const char* text) {
    if (!text) return 0;
    // Linear scan in table order, so a duplicated text answers with its first row; null is
    // rejected before strcmp.
    for (const Capability& row : kCapabilities)
        if (std::strcmp(row.text, text) == 0) return row.answer;
    return 0;
}

}  // namespace nevik

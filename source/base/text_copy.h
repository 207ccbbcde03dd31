// text_copy.h: copying texts into host buffers of fixed size.

#pragma once

namespace nevik {

// Copies at most `maxChars` characters of `text` into `out`, fills the rest of the first
// `maxChars` bytes with NULs and writes a NUL at out[maxChars]: exactly maxChars + 1 bytes are
// written, the layout the host's fixed-size string fields expect. A null text gives "".
inline void CopyHostText(char* out, const char* text, int maxChars) {
    int i = 0;
    if (text)
        for (; i < maxChars && text[i]; ++i) out[i] = text[i];
    for (; i <= maxChars; ++i) out[i] = 0;
}

}  // namespace nevik

// file_name_encoding.cpp: the nine references of program and category file names.

#include "library/file_name_encoding.h"

#include <cstring>

namespace nevik {

// Any character but these nine gets an empty view, which EncodeFileName copies as the single byte
// itself; the ampersand is one of those.
std::string_view FileNameReference(char c) {
    switch (c) {
        case '"': return "&#34;";
        case '*': return "&#42;";
        case '/': return "&#47;";
        case ':': return "&#58;";
        case '<': return "&lt;";
        case '>': return "&gt;";
        case '?': return "&#63;";
        case '\\': return "&#92;";
        case '|': return "&#124;";
        default: return {};
    }
}

std::size_t EncodeFileName(std::string_view name, char* out, std::size_t capacity) {
    // With no room even for the terminating NUL, `out` is left untouched.
    if (capacity == 0) return 0;
    std::size_t length = 0;
    for (char c : name) {
        const std::string_view reference = FileNameReference(c);
        const std::string_view piece = reference.empty() ? std::string_view(&c, 1) : reference;
        // The +1 keeps room for the NUL. With capacity 6, "a?" gives "a": 1 + 5 + 1 = 7 > 6, so
        // the reference is dropped whole.
        if (length + piece.size() + 1 > capacity) break;
        std::memcpy(out + length, piece.data(), piece.size());
        length += piece.size();
    }
    out[length] = '\0';
    return length;
}

}  // namespace nevik

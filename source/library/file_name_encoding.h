// file_name_encoding.h: program and category names as file names.
//
// Windows forbids nine characters in file names. Program files and category folders carry them
// as HTML character references, and the tree keeps the names exactly as found on disk (encoded);
// the text renderer turns the references back into characters when a name is drawn.
//
//   character  "   *     /     :     <    >    ?     \     |
//   written    &#34; &#42; &#47; &#58; &lt; &gt; &#63; &#92; &#124;
//
// Every other byte, the ampersand included, is written unchanged.
//
// Thread safety: [any-thread] (touches only its arguments).
//
// Header only: the build-time tools (make-presets) use it without the plug-in's libraries.

#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace nevik {

// The reference that stands for `c` in a file name, or an empty view when `c` is written as is.
inline std::string_view FileNameReference(char c) {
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

// Writes the encoded form of `name` into `out` (capacity bytes including the terminating NUL) and
// returns its length. A name that does not fit is cut before the first character (or reference)
// that would not fit whole, so a reference is never left half written. Nothing is written when
// `capacity` is 0.
inline std::size_t EncodeFileName(std::string_view name, char* out, std::size_t capacity) {
    if (capacity == 0) return 0;
    std::size_t length = 0;
    for (const char c : name) {
        const std::string_view reference = FileNameReference(c);
        const std::string_view piece = reference.empty() ? std::string_view(&c, 1) : reference;
        if (length + piece.size() + 1 > capacity) break;
        std::memcpy(out + length, piece.data(), piece.size());
        length += piece.size();
    }
    out[length] = '\0';
    return length;
}

}  // namespace nevik

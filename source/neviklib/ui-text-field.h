// ui-text-field.h: the word layout of UiContext::TextField (ui-text-field.cpp has the rules).
//
// The layout is rebuilt every frame, and after every key that changes the text, into arrays
// that the context keeps from frame to frame: only a longer text than ever before allocates.
//
// Coordinates: view pixels, y up, in the box the field was given (after the group offset).
//
// Thread safety: [window-thread], like the context that owns it.

#pragma once

#include <vector>

#include "neviklib/ui-im-main.h"
#include "neviklib/ui-types.h"

namespace nevik {

class UiFontmap;

constexpr float kWordGap = 0.2f;    // gap between neighbouring words on a line, x size
constexpr float kTextInset = 2.0f;  // text stands this far in from the edge it is aligned to

struct UiTextFieldLayout {
    struct Word {
        int offset;    // byte offset in the text
        int length;    // bytes
        float width;   // pixels: TextWidth x size
        float x;       // box x of the word: its text starts kTextInset further right
        int line;      // index into lines
    };
    struct Line {
        int firstWord;   // index into words
        int wordCount;   // at least 1
        float baseline;  // y
    };

    // Splits `text` into words at " \t\n\r" (at most UiContext::kMaxTextFieldWords) and sets them
    // into lines of the box `placed` with the UiAlign `align`. A null font measures every word 0.
    void Build(const UiFontmap* font, const char* text, UiRect placed, float textSize, int align);
    // The NUL-terminated text of word i.
    const char* WordText(int i) const { return copy.data() + words[i].offset; }
    // The box x of a caret on a line that holds no word.
    float EmptyLineX() const;

    // Fields: the text with every delimiter turned into NUL (capacity kept between frames), the
    // words and lines of the last Build, and what it was built with.
    std::vector<char> copy;
    Word words[UiContext::kMaxTextFieldWords];
    Line lines[UiContext::kMaxTextFieldWords];
    int wordCount = 0;
    int lineCount = 0;
    int textLength = 0;                // bytes of the text
    const UiFontmap* font = nullptr;
    float size = 0.0f;                 // text size in pixels, textScale included
    UiRect box{};
    int alignment = kAlignLeft;
};

}  // namespace nevik

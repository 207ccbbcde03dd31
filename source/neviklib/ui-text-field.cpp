// ui-text-field.cpp: UiContext::TextField, a multi-line, word-wrapped editor of a byte string.
//
// Index of this file
//   [SECTION] Layout
//   [SECTION] Caret geometry
//   [SECTION] Editing
//   [SECTION] Key actions
//   [SECTION] TextField
//
// The text is the caller's NUL-terminated byte string (characters above 255 written as HTML
// character references); the caret is a byte index the caller keeps. Each frame the text is
// split into words at " \t\n\r" (at most 256; line breaks in the text are not kept) and the words
// are set into lines as wide as the box:
//
//   a word joins the current line while the words' widths plus 0.2 x size between neighbours fit;
//   otherwise it starts the next line (a word wider than the box stands alone)
//   baselines: LineAdvance x size below the top of the box, and each further line as much lower
//   alignment per line: left, right, centred, or justified (gaps widened to fill the line, the
//   last line set left); text stands 2 pixels in from the edge it is aligned to
//
// Keys (while the field has the keyboard; a change rebuilds the layout before the next key):
//
//   key                   | effect
//   ----------------------+-------------------------------------------------------------------
//   Backspace (char 8)    | deletes the byte before the caret
//   Control+C (char 3)    | puts the whole text on the clipboard (the field has no selection)
//   Control+V (char 22)   | queues the clipboard's text, one UTF-16 code unit per character,
//                         | ahead of the keys queued after it
//   chars 32..255         | inserted at the caret while the text is shorter than maxLength
//   chars above 255       | "&#<decimal>;" inserted when all of it fits within maxLength
//   other chars           | ignored (Enter, Tab, Escape, controls)
//   Left / Right          | caret one byte back / on, within the text
//   Up / Down             | the character at the same x on the line above / below (x at the
//                         | middle of the character at the caret), or that line's end
//   Home / End            | start of the caret's line / end of its last word
//   Delete                | deletes the byte at the caret
//
// Editing works on bytes, as the caret does: a character reference is deleted byte by byte.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "neviklib/ui-event.h"
#include "neviklib/ui-fontmap.h"
#include "neviklib/ui-im-main.h"
#include "neviklib/ui-text-field.h"
#include "neviklib/ui-text.h"

namespace nevik {

//-----------------------------------------------------------------------------
// [SECTION] Layout
//-----------------------------------------------------------------------------

namespace {
constexpr const char* kWordDelimiters = " \t\n\r";
constexpr UiColor kCaretColor{1.0f, 1.0f, 1.0f, 1.0f};
}  // namespace

UiTextFieldLayout* NewTextFieldLayout() { return new UiTextFieldLayout; }
void DeleteTextFieldLayout(UiTextFieldLayout* layout) { delete layout; }

float UiTextFieldLayout::EmptyLineX() const {
    const float left = box.cx - box.hw;
    switch (alignment) {
        case kAlignRight: return left + 2 * box.hw - 2 * kTextInset;
        case kAlignCentre: return box.cx - kTextInset;
        default: return left;
    }
}

void UiTextFieldLayout::Build(const UiFontmap* textFont, const char* text, UiRect placed, float textSize, int align) {
    font = textFont;
    size = textSize;
    box = placed;
    alignment = align;
    textLength = static_cast<int>(std::strlen(text));
    copy.assign(text, text + textLength + 1);  // reuses the capacity of earlier frames

    // Words.
    wordCount = 0;
    for (int i = 0; i < textLength && wordCount < UiContext::kMaxTextFieldWords;) {
        if (std::strchr(kWordDelimiters, copy[i]) != nullptr) {
            copy[i++] = '\0';
            continue;
        }
        const int start = i;
        while (i < textLength && std::strchr(kWordDelimiters, copy[i]) == nullptr) ++i;
        if (i < textLength) copy[i] = '\0';  // the delimiter after the word
        words[wordCount++] = Word{start, i - start, 0.0f, 0.0f, 0};
        if (i < textLength) ++i;
    }
    for (int w = 0; w < wordCount; ++w)
        words[w].width = font != nullptr ? font->TextWidth(WordText(w)) * size : 0.0f;

    // Lines.
    const float boxWidth = 2 * box.hw;
    const float gap = kWordGap * size;
    lineCount = 0;
    for (int w = 0; w < wordCount;) {
        Line& line = lines[lineCount];
        line.firstWord = w;
        float lineWidth = words[w].width;
        int end = w + 1;
        while (end < wordCount && lineWidth + gap + words[end].width <= boxWidth) lineWidth += gap + words[end++].width;
        line.wordCount = end - w;

        const float lineAdvance = font != nullptr ? font->LineAdvance() * size : 0.0f;
        line.baseline = box.cy + box.hh - static_cast<float>(lineCount + 1) * lineAdvance;

        // Where the line's text starts and how wide its gaps are.
        const float left = box.cx - box.hw;
        const bool lastLine = end == wordCount;
        float textStart = left + kTextInset;
        float lineGap = gap;
        switch (align) {
            case kAlignRight: textStart = left + boxWidth - kTextInset - lineWidth; break;
            case kAlignCentre: textStart = left + (boxWidth - lineWidth) / 2; break;
            case kAlignJustify:
                if (!lastLine && line.wordCount > 1)
                    lineGap = gap + (boxWidth - 2 * kTextInset - lineWidth) / static_cast<float>(line.wordCount - 1);
                break;
            default: break;
        }
        float x = textStart - kTextInset;
        for (int i = w; i < end; ++i) {
            words[i].x = x;
            words[i].line = lineCount;
            x += words[i].width + lineGap;
        }
        ++lineCount;
        w = end;
    }
}

//-----------------------------------------------------------------------------
// [SECTION] Caret geometry
//-----------------------------------------------------------------------------
// Carets are byte indices into the text; a caret stands before the character that starts at
// it. Inside a word the font places it (CaretX, em); in the gap after a word it stands one word
// gap behind the word; before the first word, at the start of the first line.

namespace {

// One decoded character of a word: its code point and its first and last byte.
struct Character {
    std::uint32_t codePoint;
    int first;
    int last;
};

// Calls visit(character) for each character of `word` in order until it returns true; returns
// whether one did.
template <class Visit>
bool FindCharacter(const UiFontmap& font, const char* word, Visit&& visit) {
    TextDecoder decoder(word, font.Encoding(), font.Entities());
    Character c{0, 0, 0};
    std::size_t last = 0;
    while (decoder.Next(c.codePoint, last)) {
        c.last = static_cast<int>(last);
        if (visit(c)) return true;
        c.first = c.last + 1;
    }
    return false;
}

// The start of the character of `word` whose last byte is `lastByte`.
int CharacterStart(const UiFontmap& font, const char* word, int lastByte) {
    int start = 0;
    FindCharacter(font, word, [&](const Character& c) {
        start = c.first;
        return c.last >= lastByte;
    });
    return start;
}

// The caret's x in em within `word` for a caret `index` bytes into it (inside a character
// reference: before it).
float CaretXInWord(const UiFontmap& font, const char* word, int index) {
    int lastByte = static_cast<int>(std::strlen(word));  // past the end: after the last character
    FindCharacter(font, word, [&](const Character& c) {
        if (index < c.first || index > c.last) return false;
        lastByte = c.last;
        return true;
    });
    return font.CaretX(word, lastByte);
}

// The character boundary of `word` nearest to x (em): the start of the first character whose
// middle lies right of x, or the word's end.
int BoundaryNear(const UiFontmap& font, const char* word, float x) {
    float pen = 0.0f;
    int boundary = static_cast<int>(std::strlen(word));
    FindCharacter(font, word, [&](const Character& c) {
        const float advance = font.GlyphAdvance(c.codePoint);
        if (pen + advance / 2 > x) {
            boundary = c.first;
            return true;
        }
        pen += advance;
        return false;
    });
    return boundary;
}

// The caret under x on line `line`: the character under x, the start of the word after a gap,
// the end of the line's last word right of it.
int CaretOnLine(const UiTextFieldLayout& layout, int line, float x) {
    const UiTextFieldLayout::Line& l = layout.lines[line];
    for (int w = l.firstWord; w < l.firstWord + l.wordCount; ++w) {
        const UiTextFieldLayout::Word& word = layout.words[w];
        const float textX = word.x + kTextInset;
        if (x < textX) return word.offset;
        if (x < textX + word.width) {
            int index = -1;
            if (layout.font != nullptr && layout.size > 0.0f) {
                const float em = (x - textX) / layout.size;
                const int hit = layout.font->CharIndexAt(layout.WordText(w), em);
                index = hit >= 0 ? CharacterStart(*layout.font, layout.WordText(w), hit)
                                 : BoundaryNear(*layout.font, layout.WordText(w), em);
            }
            return word.offset + (index >= 0 ? index : word.length);
        }
    }
    const UiTextFieldLayout::Word& lastWord = layout.words[l.firstWord + l.wordCount - 1];
    return lastWord.offset + lastWord.length;
}

// The caret under the point: on the lowest line whose baseline + (ascent + descent) x size lies
// above the pointer (the first line when none does).
int CaretAtPoint(const UiTextFieldLayout& layout, float px, float py) {
    if (layout.lineCount == 0) return 0;
    const float band =
        layout.font != nullptr ? (layout.font->Ascent() + layout.font->Descent()) * layout.size : 0.0f;
    int line = 0;
    for (int i = 0; i < layout.lineCount; ++i)
        if (layout.lines[i].baseline + band > py) line = i;
    return CaretOnLine(layout, line, px);
}

struct CaretPlace {
    int line;
    float x;      // box x of the caret: it is drawn kTextInset further right
    float width;  // pixels of the character at the caret (0 at a word's end or in a gap)
};

CaretPlace PlaceCaret(const UiTextFieldLayout& layout, int caret) {
    int before = -1;  // the last word starting at or before the caret
    for (int w = 0; w < layout.wordCount && layout.words[w].offset <= caret; ++w) before = w;
    if (before < 0) return CaretPlace{0, layout.wordCount > 0 ? layout.words[0].x : layout.EmptyLineX(), 0.0f};
    const UiTextFieldLayout::Word& word = layout.words[before];
    if (caret > word.offset + word.length)
        return CaretPlace{word.line, word.x + word.width + kWordGap * layout.size, 0.0f};
    if (layout.font == nullptr) return CaretPlace{word.line, word.x, 0.0f};
    const char* text = layout.WordText(before);
    const int index = caret - word.offset;
    const float x = CaretXInWord(*layout.font, text, index);
    // Width of the character at the caret: up to the caret after it.
    float width = 0.0f;
    if (index < word.length) {
        TextDecoder decoder(text + index, layout.font->Encoding(), layout.font->Entities());
        std::uint32_t codePoint = 0;
        std::size_t last = 0;
        if (decoder.Next(codePoint, last)) width = layout.font->GlyphAdvance(codePoint) * layout.size;
    }
    return CaretPlace{word.line, word.x + x * layout.size, width};
}

//-----------------------------------------------------------------------------
// [SECTION] Editing
//-----------------------------------------------------------------------------

// Inserts `n` bytes at `caret` into the NUL-terminated `text` of `length` bytes.
void InsertBytes(char* text, int length, int caret, const char* bytes, int n) {
    std::memmove(text + caret + n, text + caret, static_cast<std::size_t>(length - caret + 1));
    std::memcpy(text + caret, bytes, static_cast<std::size_t>(n));
}

void DeleteByte(char* text, int length, int at) {
    std::memmove(text + at, text + at + 1, static_cast<std::size_t>(length - at));
}


//-----------------------------------------------------------------------------
// [SECTION] Key actions
//-----------------------------------------------------------------------------
// What a key does to a field that has the keyboard. Characters edit the text: Backspace deletes
// before the caret, a byte (32..255) goes in at the caret, a character beyond a byte goes in as
// its numeric entity ("&#8364;"), each only while the text stays within its length. Keys move the
// caret or delete at it, as the table below says. Control+C and Control+V reach the clipboard
// (TextField itself).

constexpr int kBackspace = 8;
constexpr int kControlC = 3;
constexpr int kControlV = 22;

// One key's view of the field.
struct FieldKey {
    const UiTextFieldLayout& layout;
    char* text;
    int length;     // bytes of the text before the key
    int maxLength;
    int at;         // the caret, moved by the key
    bool edited;    // the key changed the text
};

void TypeCharacter(FieldKey& f, int character) {
    if (character == kBackspace) {
        if (f.at > 0) {
            DeleteByte(f.text, f.length, --f.at);
            f.edited = true;
        }
    } else if (character >= 32 && character <= 255) {
        if (f.length < f.maxLength) {
            const char byte = static_cast<char>(static_cast<unsigned char>(character));
            InsertBytes(f.text, f.length, f.at++, &byte, 1);
            f.edited = true;
        }
    } else if (character > 255) {
        char entity[16];
        const int n = std::snprintf(entity, sizeof entity, "&#%d;", character);
        if (n > 0 && f.length + n <= f.maxLength) {
            InsertBytes(f.text, f.length, f.at, entity, n);
            f.at += n;
            f.edited = true;
        }
    }
}

// The caret's place on the pointer's x, a line up or down: its middle, so that it lands on the
// character nearest below or above it.
void CaretToLine(FieldKey& f, int direction) {
    if (f.layout.lineCount == 0) return;
    const CaretPlace place = PlaceCaret(f.layout, f.at);
    const int line = place.line + direction;
    if (line >= 0 && line < f.layout.lineCount)
        f.at = CaretOnLine(f.layout, line, place.x + kTextInset + place.width / 2);
}

void CaretLeft(FieldKey& f) { f.at = f.at > 0 ? f.at - 1 : 0; }
void CaretRight(FieldKey& f) { f.at = f.at < f.length ? f.at + 1 : f.length; }
void CaretUp(FieldKey& f) { CaretToLine(f, -1); }
void CaretDown(FieldKey& f) { CaretToLine(f, +1); }
void CaretHome(FieldKey& f) {
    if (f.layout.lineCount == 0) {
        f.at = 0;
        return;
    }
    const CaretPlace place = PlaceCaret(f.layout, f.at);
    f.at = f.layout.words[f.layout.lines[place.line].firstWord].offset;
}
void CaretEnd(FieldKey& f) {
    if (f.layout.lineCount == 0) {
        f.at = f.length;
        return;
    }
    const CaretPlace place = PlaceCaret(f.layout, f.at);
    const UiTextFieldLayout::Line& line = f.layout.lines[place.line];
    const UiTextFieldLayout::Word& last = f.layout.words[line.firstWord + line.wordCount - 1];
    f.at = last.offset + last.length;
}
void DeleteAtCaret(FieldKey& f) {
    if (f.at < f.length) {
        DeleteByte(f.text, f.length, f.at);
        f.edited = true;
    }
}

struct KeyAction {
    int key;                    // UiKey
    void (*apply)(FieldKey&);
};
constexpr KeyAction kKeyActions[] = {
    {kKeyLeft, CaretLeft},   {kKeyRight, CaretRight}, {kKeyUp, CaretUp},          {kKeyDown, CaretDown},
    {kKeyHome, CaretHome},   {kKeyEnd, CaretEnd},     {kKeyDelete, DeleteAtCaret},
};

}  // namespace

// Control+V: the clipboard's text goes in where Control+V was typed: the keys queued after it
// (typed before the text arrived) are queued again behind the text.
void UiContext::PasteAheadOfQueuedKeys() {
    keysAfterPaste.clear();
    std::uint32_t later = 0;
    while (keyQueue.Queued() >= sizeof later) {
        keyQueue.Read(&later, sizeof later);
        keysAfterPaste.push_back(later);
    }
    QueueClipboardText();
    for (std::uint32_t key : keysAfterPaste)
        if (!QueueKey(key)) break;
}


//-----------------------------------------------------------------------------
// [SECTION] TextField
//-----------------------------------------------------------------------------

bool UiContext::TextField(int id, UiRect r, char* text, float size, int align, int& caret, int maxLength) {
    if (skipAll || text == nullptr) return false;
    // 1. id
    const int fullId = FullId(id);
    const bool enabled = fullId != kDisabledId;
    // 2. layout
    const UiRect placed = Placed(r);
    const float textSize = size * textScale;
    UiTextFieldLayout& layout = *textLayout;
    layout.Build(font, text, placed, textSize, align);
    int at = caret < 0 ? 0 : (caret > layout.textLength ? layout.textLength : caret);
    // 3. hit test
    const bool over = enabled && PointerOver(placed);
    // 4. behaviour: a press gives the field the keyboard and puts the caret under the pointer
    if (over) {
        hotId = fullId;
        if (TakeLeftButton(fullId)) {
            keyFocusId = fullId;
            at = CaretAtPoint(layout, mouseX, mouseY);
        }
    }
    const bool hasKeyboard = enabled && keyFocusId == fullId;
    bool changed = false;
    if (hasKeyboard) {
        keyboardTakenThisFrame = true;
        if (host != nullptr) host->WantKeyboard();

        std::uint32_t value = 0;
        while (keyQueue.Queued() >= sizeof value) {
            keyQueue.Read(&value, sizeof value);
            FieldKey field{layout, text, layout.textLength, maxLength, at, false};
            if ((value & 0xFFFF0000u) == kCharacterTag) {
                const int character = static_cast<int>(value & 0xFFFFu);
                if (character == kControlC) CopyToClipboard(text);
                else if (character == kControlV) PasteAheadOfQueuedKeys();  // read on by this loop
                else TypeCharacter(field, character);
            } else {
                for (const KeyAction& action : kKeyActions)
                    if (action.key == static_cast<int>(value)) action.apply(field);
            }
            at = field.at;
            if (field.edited) {
                changed = true;
                layout.Build(font, text, placed, textSize, align);
            }
        }
    }
    if (changed) MarkChanged(id);
    // 5. draw: every word, its baseline on its line, in the Label colours; the caret over them
    if (font != nullptr) {
        const float centring = (font->Ascent() + font->Descent()) / 2 * textSize;
        for (int w = 0; w < layout.wordCount; ++w) {
            const UiTextFieldLayout::Word& word = layout.words[w];
            DrawText(font, layout.WordText(w), labelBackground, labelText, labelShadow, word.x,
                     layout.lines[word.line].baseline + centring, 0.0f, 0.0f, textSize, kAlignLeft);
        }
    }
    if (hasKeyboard) {
        const CaretPlace place = PlaceCaret(layout, at);
        const float baseline = layout.lineCount > 0 ? layout.lines[place.line].baseline
                                                     : placed.cy + placed.hh - (font != nullptr ? font->LineAdvance() * textSize : 0.0f);
        const float ascent = font != nullptr ? font->Ascent() * textSize : 0.0f;
        const float descent = font != nullptr ? font->Descent() * textSize : 0.0f;
        const float caretX = place.x + kTextInset;
        const int previousLayer = drawList.GetLayer();
        drawList.NextLayer();
        drawList.Line(UiPoint{caretX, baseline + descent}, UiPoint{caretX, baseline + ascent}, kCaretColor);
        drawList.SetLayer(previousLayer);
    }
    caret = at;
    return changed;
}

}  // namespace nevik

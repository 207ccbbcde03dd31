// calculator.h: the pocket calculator of the calculator page, without its drawing.
//
// Index
//   [SECTION] Keys of the page
//   [SECTION] Calculator
//
// The page draws three groups of keys and hands each group's result to one of the Press...
// operations below; everything a key does lives here, so the page only draws the keys and the
// display text that Format writes.
//
// The model is a classic chain calculator: `x` is the value being worked on, `y` the one before
// it, and the text being keyed in (the entry) is kept apart from both as characters. An operator
// key first turns the entry into x (Enter: y = x, x = entry), completes the pending operation with
// y on its left, shows the result and remembers itself as the new pending operation, so
// 2 + 3 x 4 = is (2 + 3) x 4 = 20: left to right, no precedence. A shown result is an entry
// too (state kShowingResult): the next Enter reads it back, rounded as it is shown.
//
// The entry, in the order Format writes it:
//   "-" when `negative` | `mantissa` ("0" when empty) | "e" "+"/"-" `exponent` ("0" when empty),
//   the exponent part only when `hasExponent`.
// The mantissa holds digits and at most one "." (or "inf" / "nan" after Show), 12 characters at
// most; the exponent 3 digits at most.
//
// Thread safety: [window-thread] like every page; the object belongs to one editor.

#pragma once

#include <cstddef>
#include <cstdint>

namespace nevik {

// ============================================================================================
// [SECTION] Keys of the page
// ============================================================================================

// Ids of the digit pad group; ids 1 to 9 are the digits themselves.
enum CalculatorPadKey : int {
    kPadKeyZero = 10,       // "0"
    kPadKeyPoint = 11,      // "&middot;"
    kPadKeySign = 12,       // "&plusmn;"
    kPadKeyExponent = 13,   // "E"
    kPadKeyBackspace = 14,  // "&laquo;"
    kPadKeyPi = 15,         // "&#x3c0;"
};

// Ids of the operator group. 1 to 5 are also the values of `pendingOp`.
enum CalculatorOperatorKey : int {
    kOpNone = 0,
    kOpAdd = 1,            // "+"
    kOpSubtract = 2,       // "&minus;"
    kOpMultiply = 3,       // "&times;"
    kOpDivide = 4,         // "&divide;"
    kOpPower = 5,          // "&uarr;"  y to the power x
    kOpKeyClear = 6,       // "C"
    kOpKeyEquals = 7,      // "="
    kOpKeySquareRoot = 8,  // "&radic;"
};

// Ids of the conversion group.
enum CalculatorConversionKey : int {
    kConvKeyInverse = 1,  // "INV": toggles `inverse`, which the next conversions read
    kConvKeyDecibel = 2,  // "dB": decibels to gain, inverted gain to decibels
    kConvKeyFeet = 3,     // "ft": feet to metres, inverted metres to feet
    kConvKeyBpm = 4,      // "BPM": beats per minute to seconds per beat; its own inverse
};

// `entryState`
enum CalculatorEntryState : std::int32_t {
    kEnteringInteger = 0,   // digits go before the point
    kEnteringDecimals = 1,  // the mantissa holds its "."
    kEnteringExponent = 2,  // digits go to the exponent
    kShowingResult = 3,     // a result or pi is shown; the next digit starts a new number
};

constexpr int kMantissaChars = 12;       // characters of the mantissa, the point included
constexpr int kExponentDigits = 3;       // digits of the exponent
constexpr std::size_t kCalculatorTextSize = 64;  // display text and the text Enter converts
constexpr double kCalculatorPi = 3.141592653589793;

// ============================================================================================
// [SECTION] Calculator
// ============================================================================================

// All fields zero is the cleared calculator (the editor clears it once when it is constructed).
// The fields are public: the page reads `inverse` for the lit "INV" key, and tests look at the
// entry. They are kept in the order the editor has always held them; nothing stores this record.
struct Calculator {
    std::int32_t entryState;           // CalculatorEntryState
    std::int32_t pendingOp;            // CalculatorOperatorKey 0..5, waiting for its right operand
    std::uint8_t negative;             // the entered mantissa is negative
    std::int32_t mantissaLength;       // characters in `mantissa`, 0..12
    char mantissa[kMantissaChars];     // digits and at most one "."; not NUL-terminated
    std::uint8_t exponentNegative;     // sign of the exponent
    std::int32_t exponentLength;       // digits in `exponent`, 0..3
    char exponent[kExponentDigits];    // digits; not NUL-terminated
    std::uint8_t hasExponent;          // the entry has an "e" part
    double x;                          // current value
    double y;                          // previous value, the left operand of `pendingOp`
    std::uint8_t inverse;              // "INV" mode of the conversion keys

    // --- keys of the entry ---------------------------------------------------------------

    // Every field to zero: entry "0", x = y = 0, no pending operation, INV off.
    void Clear();
    // d = 0..9. Leading zeros of the integer part are dropped; digits past the limits (12
    // mantissa characters, 3 exponent digits) are ignored; after a result it starts a new entry.
    void Digit(int d);
    // Starts the decimals ("0." on an empty entry or after a result); once only.
    void Point();
    // Removes the last character of the part being entered; after a result it clears the entry.
    void Backspace();
    // The exponent's sign while the exponent is entered, the mantissa's sign otherwise.
    void ToggleSign();
    // "E": starts the exponent of a non-empty mantissa that is being entered.
    void StartExponent();

    // --- values --------------------------------------------------------------------------

    // The entry as text (see the file comment), cut to `capacity` - 1 characters and always
    // NUL-terminated; nothing is written when capacity is 0.
    void Format(char* text, std::size_t capacity) const;
    // y = x; x = the number that Format shows.
    void Enter();
    void SetOp(std::int32_t op) { pendingOp = op; }
    // x = y (pendingOp) x; then no operation is pending. Nothing pending leaves x as it is.
    void Evaluate();
    // Puts v into the entry as a result (state kShowingResult), rounded to 12 characters; see
    // calculator.cpp for the rule.
    void Show(double v);
    void ShowValue() { Show(x); }

    // --- the page's groups ---------------------------------------------------------------

    // The result of the digit pad, the operator and the conversion group (0: no key pressed;
    // unknown ids are ignored).
    void PressPadKey(int id);
    void PressOperatorKey(int id);
    void PressConversionKey(int id);

private:
    void ClearEntry();
    void AppendMantissa(char c);
};

}  // namespace nevik

// calculator.cpp: the calculator's keys, its chain of operations and the shown number.
//
// Index
//   [SECTION] Entry
//   [SECTION] Values
//   [SECTION] Showing a value
//   [SECTION] Keys of the page

#include "editor/calculator.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace nevik {

namespace {

constexpr double kDecibelsPerDecade = 20.0;     // 20 log10: amplitude decibels
constexpr double kDecadesPerDecibel = 0.05;     // 1 / 20
constexpr double kMetresPerFoot = 0.3048;
constexpr double kFeetPerMetre = 3.2808398950131235;
constexpr double kSecondsPerMinute = 60.0;      // BPM <-> seconds per beat

}  // namespace

// ============================================================================================
// [SECTION] Entry
// ============================================================================================

void Calculator::Clear() { *this = Calculator{}; }

// Everything of the entry but the state: sign, mantissa, exponent and its sign, the "e".
void Calculator::ClearEntry() {
    negative = 0;
    mantissaLength = 0;
    std::memset(mantissa, 0, sizeof mantissa);
    exponentNegative = 0;
    exponentLength = 0;
    std::memset(exponent, 0, sizeof exponent);
    hasExponent = 0;
}

void Calculator::AppendMantissa(char c) {
    if (mantissaLength < kMantissaChars) mantissa[mantissaLength++] = c;
}

void Calculator::Digit(int d) {
    if (d < 0 || d > 9) return;
    const char c = static_cast<char>('0' + d);
    switch (entryState) {
        case kEnteringInteger:
            if (d == 0 && mantissaLength == 0) return;  // no leading zeros
            AppendMantissa(c);
            return;
        case kEnteringDecimals:
            AppendMantissa(c);
            return;
        case kEnteringExponent:
            if (exponentLength < kExponentDigits) exponent[exponentLength++] = c;
            return;
        case kShowingResult:
            ClearEntry();
            entryState = kEnteringInteger;
            if (d != 0) AppendMantissa(c);
            return;
        default: return;
    }
}

void Calculator::Point() {
    switch (entryState) {
        case kEnteringInteger:
            if (mantissaLength == 0) {
                AppendMantissa('0');
                AppendMantissa('.');
                entryState = kEnteringDecimals;
            } else if (mantissaLength < kMantissaChars) {
                // With all 12 characters taken there is no room for the point; the entry then
                // stays in the integer state, so a Backspace makes room and "." works again.
                AppendMantissa('.');
                entryState = kEnteringDecimals;
            }
            return;
        case kShowingResult:
            ClearEntry();
            AppendMantissa('0');
            AppendMantissa('.');
            entryState = kEnteringDecimals;
            return;
        default: return;  // the point is there already, or the exponent is being entered
    }
}

void Calculator::Backspace() {
    switch (entryState) {
        case kEnteringInteger:
        case kEnteringDecimals: {
            if (mantissaLength == 0) return;
            const char removed = mantissa[--mantissaLength];
            if (mantissaLength == 1 && mantissa[0] == '0') mantissaLength = 0;  // a lone "0" is the empty entry
            if (removed == '.') entryState = kEnteringInteger;
            return;
        }
        case kEnteringExponent:
            // With no exponent digits the "e" stays; only digits are removed here.
            if (exponentLength == 0) return;
            --exponentLength;
            if (exponentLength == 1 && exponent[0] == '0') exponentLength = 0;
            return;
        case kShowingResult:
            ClearEntry();
            entryState = kEnteringInteger;
            return;
        default: return;
    }
}

void Calculator::ToggleSign() {
    if (entryState == kEnteringExponent)
        exponentNegative ^= 1;
    else
        negative ^= 1;
}

void Calculator::StartExponent() {
    if ((entryState == kEnteringInteger || entryState == kEnteringDecimals) && mantissaLength > 0) {
        hasExponent = 1;
        entryState = kEnteringExponent;
    }
}

// ============================================================================================
// [SECTION] Values
// ============================================================================================

void Calculator::Format(char* text, std::size_t capacity) const {
    if (text == nullptr || capacity == 0) return;
    std::size_t length = 0;
    const auto put = [&](char c) {
        if (length + 1 < capacity) text[length++] = c;
    };
    if (negative) put('-');
    if (mantissaLength == 0) put('0');
    for (int i = 0; i < mantissaLength; ++i) put(mantissa[i]);
    if (hasExponent) {
        put('e');
        put(exponentNegative ? '-' : '+');
        if (exponentLength == 0) put('0');
        for (int i = 0; i < exponentLength; ++i) put(exponent[i]);
    }
    text[length] = '\0';
}

// The text is read with strtod, the standard conversion: it takes "inf" and "nan" back as
// they are shown, and an exponent beyond the range of a double as an infinity or 0. The
// point is the C locale's; the plug-in never changes the locale.
void Calculator::Enter() {
    char text[kCalculatorTextSize];
    Format(text, sizeof text);
    y = x;
    x = std::strtod(text, nullptr);
}

void Calculator::Evaluate() {
    switch (pendingOp) {
        case kOpAdd: x = x + y; break;
        case kOpSubtract: x = y - x; break;
        case kOpMultiply: x = x * y; break;
        case kOpDivide: x = y / x; break;  // 1 / 0 is an infinity, shown "inf"
        case kOpPower: x = std::pow(y, x); break;
        default: break;
    }
    pendingOp = kOpNone;
}

// ============================================================================================
// [SECTION] Showing a value
// ============================================================================================
//
// Show(v) writes |v| into the mantissa digit by digit, at most 12 characters with the point,
// and rounds the last written digit half up by the digit after it, carrying through the digits
// before it; then trailing zeros after the point, and a trailing point, are removed.
//
// With n the decimal exponent of |v| (10^n <= |v| < 10^(n+1)), the plain form is used for
// n = -6..11 ("0.00000123", "123456789012"); outside that range the mantissa is |v| / 10^n
// ("1.2345") and the exponent |n| with its sign is added: 1e12 shows as 1e+12.
//
// The digits are taken from the exact decimal expansion of |v| (printf "%.20e", 21 significant
// digits, more than a double holds), not from log10 and repeated multiplication: that keeps n
// right next to powers of ten that doubles cannot hold (the double nearest 1e23 lies below it,
// so n is 22), and the rounding digit is the true one.
//
// Rounding can carry out of the first digit only when every written digit was a 9; the value
// then is 10^(n+1) and is shown as that, in the form that n + 1 calls for (999999999999.7 shows
// as 1e+12, 9.999999999999e-7 as 0.000001), so the display never needs a 13th character.
//
// Values without digits: 0 (either sign) shows as "0"; an infinity as "inf" with its sign; a NaN
// (the square root of a negative number, 0 / 0) as "nan", never with a sign. strtod reads "inf"
// and "nan" back, so a following operation goes on with what is shown.

namespace {

constexpr int kSignificantDigits = 21;  // digits of "%.20e"
constexpr int kLayoutChars = 48;        // the longest laid-out text: "0." + 5 zeros + 21 digits

// Plain form for n = -6..11, otherwise the mantissa with an exponent: n + 6 > 17 as unsigned.
bool NeedsExponent(int n) { return static_cast<unsigned>(n + 6) > 17u; }

struct ShownNumber {
    char mantissa[kMantissaChars];
    int length;
    int n;           // decimal exponent of the value as shown (after a carry out of the first digit)
    bool exponent;   // the mantissa is scaled by 10^-n
};

// Lays the significant digits out for exponent n, keeps 12 characters and rounds the last
// written digit half up. Returns false when the carry runs out of the first digit.
bool LayOut(const char (&digits)[kSignificantDigits], int n, ShownNumber& out) {
    char laid[kLayoutChars];
    int count = 0;
    int next = 0;  // next significant digit to place
    const auto digit = [&]() { return next < kSignificantDigits ? digits[next++] : '0'; };
    out.exponent = NeedsExponent(n);
    out.n = n;
    if (out.exponent) {
        laid[count++] = digit();
        laid[count++] = '.';
    } else if (n >= 0) {
        // n <= 11 here; the bound on count also tells the optimizer so (GCC -O3 warns otherwise).
        for (int i = 0; i <= n && count < kLayoutChars - 1; ++i) laid[count++] = digit();
        laid[count++] = '.';
    } else {
        laid[count++] = '0';
        laid[count++] = '.';
        for (int i = 0; i < -n - 1; ++i) laid[count++] = '0';
    }
    while (count < kLayoutChars) laid[count++] = digit();

    // laid[12] (or laid[13] when the point falls on it) is the first digit not written.
    const int rounding = laid[kMantissaChars] == '.' ? kMantissaChars + 1 : kMantissaChars;
    std::memcpy(out.mantissa, laid, kMantissaChars);
    out.length = kMantissaChars;
    if (laid[rounding] >= '5') {
        int i = kMantissaChars - 1;
        for (; i >= 0; --i) {
            if (out.mantissa[i] == '.') continue;
            if (out.mantissa[i] != '9') {
                ++out.mantissa[i];
                break;
            }
            out.mantissa[i] = '0';
        }
        if (i < 0) return false;
    }
    // Trailing zeros after the point, then the point itself.
    if (std::memchr(out.mantissa, '.', kMantissaChars) != nullptr) {
        while (out.length > 0 && out.mantissa[out.length - 1] == '0') --out.length;
        if (out.length > 0 && out.mantissa[out.length - 1] == '.') --out.length;
    }
    return true;
}

}  // namespace

void Calculator::Show(double v) {
    ClearEntry();
    entryState = kShowingResult;
    negative = v < 0.0;
    if (v == 0.0) return;  // empty mantissa: "0"
    if (std::isinf(v) || std::isnan(v)) {
        const char* word = std::isinf(v) ? "inf" : "nan";
        for (int i = 0; i < 3; ++i) AppendMantissa(word[i]);
        return;
    }

    // "d.dddddddddddddddddddde+nnn": the first digit, 20 more, then the exponent.
    char scientific[40];
    std::snprintf(scientific, sizeof scientific, "%.20e", std::fabs(v));
    char digits[kSignificantDigits];
    digits[0] = scientific[0];
    std::memcpy(digits + 1, scientific + 2, kSignificantDigits - 1);
    const int n = std::atoi(scientific + kSignificantDigits + 2);  // after the "e"

    ShownNumber shown{};
    if (!LayOut(digits, n, shown)) {
        // Every written digit was a 9 and rounded up: the value shown is 10^(n+1).
        char power[kSignificantDigits];
        std::memset(power, '0', sizeof power);
        power[0] = '1';
        LayOut(power, n + 1, shown);
    }
    std::memcpy(mantissa, shown.mantissa, static_cast<std::size_t>(shown.length));
    mantissaLength = shown.length;
    if (shown.exponent) {
        hasExponent = 1;
        exponentNegative = shown.n < 0;
        char digitsOfN[8];
        const int written = std::snprintf(digitsOfN, sizeof digitsOfN, "%d", std::abs(shown.n));
        exponentLength = written < kExponentDigits ? written : kExponentDigits;  // a double's |n| <= 324
        std::memcpy(exponent, digitsOfN, static_cast<std::size_t>(exponentLength));
    }
}

// ============================================================================================
// [SECTION] Keys of the page
// ============================================================================================

void Calculator::PressPadKey(int id) {
    if (id >= 1 && id <= 9) {
        Digit(id);
        return;
    }
    switch (id) {
        case kPadKeyZero: Digit(0); break;
        case kPadKeyPoint: Point(); break;
        case kPadKeySign: ToggleSign(); break;
        case kPadKeyExponent: StartExponent(); break;
        case kPadKeyBackspace: Backspace(); break;
        case kPadKeyPi: Show(kCalculatorPi); break;  // an entry: it becomes x at the next Enter
        default: break;
    }
}

void Calculator::PressOperatorKey(int id) {
    switch (id) {
        case kOpAdd:
        case kOpSubtract:
        case kOpMultiply:
        case kOpDivide:
        case kOpPower:
            // The operator first completes the pending one, so chains work left to right.
            Enter();
            Evaluate();
            ShowValue();
            SetOp(id);
            break;
        case kOpKeyClear: Clear(); break;
        case kOpKeyEquals:
            Enter();
            Evaluate();
            ShowValue();
            break;
        case kOpKeySquareRoot:
            Enter();
            x = std::sqrt(x);
            ShowValue();
            break;
        default: break;
    }
}

// A conversion works on the entry alone and keeps `pendingOp`; its Enter moves x into y like
// every Enter, so a conversion typed while an operation waits replaces that operation's left
// operand with x.
void Calculator::PressConversionKey(int id) {
    switch (id) {
        case kConvKeyInverse: inverse ^= 1; return;
        case kConvKeyDecibel:
            Enter();
            x = inverse ? kDecibelsPerDecade * std::log10(x) : std::pow(10.0, x * kDecadesPerDecibel);
            break;
        case kConvKeyFeet:
            Enter();
            x = inverse ? x * kFeetPerMetre : x * kMetresPerFoot;
            break;
        case kConvKeyBpm:
            Enter();
            x = kSecondsPerMinute / x;
            break;
        default: return;
    }
    ShowValue();  // `inverse` stays as it is
}

}  // namespace nevik

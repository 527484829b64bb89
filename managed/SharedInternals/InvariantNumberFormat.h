#pragma once
// Numbers as text in the invariant culture, whatever the process locale says:
// '.' as the decimal point, ',' between groups of three integral digits,
// "NaN", "Infinity" and "-Infinity". The standard format letters D, E, F, G,
// N, P, R and X, each with an optional precision of up to two digits; digits
// are cut from the value's exact decimal expansion, halves rounded away from
// zero. Without a letter (or with G and no precision) a floating value gives
// its shortest round-trip digits, fixed up to 15 significant digits (7 for a
// float) and scientific beyond, or below 0.0001.
#include <cstddef>
#include <cstdint>

struct InvariantNumberFormat
{
    char letter = 'G';
    int32_t precision = -1; // -1: the letter's default
};

// The longest text any number gives in any format, with room to spare.
struct InvariantNumberText
{
    char text[640];
    size_t length = 0;

    void Append(char c)
    {
        if (length < sizeof(text))
            text[length++] = c;
    }
    void Append(const char* characters, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            Append(characters[i]);
    }
};

// "", or a letter with up to two digits ("F2", "x8"); false for anything
// else (custom patterns are not standard formats).
bool ParseInvariantNumberFormat(const char16_t* units, int32_t count, InvariantNumberFormat& format);

// False when the letter does not apply to the value (D and X for floating
// values, unknown letters). Defined for the primitive numeric types.
template <class T>
bool FormatInvariantNumber(T value, InvariantNumberFormat format, InvariantNumberText& out);

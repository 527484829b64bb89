#pragma once
// The system's font files through fontconfig: the best installed face of a
// family with bold and italic wishes, and every installed face. Families that
// are not installed match nothing (fontconfig's fallback face is not taken).
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

struct FontMatch
{
    core::string name;   // the PostScript name, else the full name
    core::string family;
    core::string style;
    core::string path;
    bool bold = false;
    bool italic = false;
};
template <>
struct IsTriviallyRelocatable<FontMatch> : std::true_type
{
};

// False when no face of the family is installed.
bool MatchFont(const char* family, bool bold, bool italic, FontMatch& match);
// The best installed face that covers the language ("ja", "zh-TW"); false
// when no face covers it.
bool MatchFontForLanguage(const char* language, FontMatch& match);
// Sorted by family, then by name.
dynamic_array<FontMatch> ListFonts();

#pragma once
// The installed font files the text rendering loads: the face that matches a
// family with bold and italic wishes, and every installed face, each with its
// names, file path and style bits.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

struct FontMatch;

struct OSFontInfo
{
    core::string name;
    core::string familyName;
    core::string styleName;
    core::string path; // empty when unknown or longer than the 255 bytes the text rendering takes
    uint8_t bold = 0;
    uint8_t italic = 0;
};
template <>
struct IsTriviallyRelocatable<OSFontInfo> : std::true_type
{
};

inline constexpr size_t kOSFontPathBufferSize = 256;

// All texts empty and both flags false when the family is not installed.
OSFontInfo FindOSFont(const core::string& family, bool bold, bool italic);
dynamic_array<OSFontInfo> ListOSFonts();
OSFontInfo DescribeFontDescriptor(const FontMatch& descriptor);

/*
 * Turns the font matcher's results into the plain records the text rendering reads. The single
 * lookup and the full listing both go through DescribeFontDescriptor, so a face is described the
 * same way either way.
 */
#include "PlatformDependent/iPhonePlayer/OSFonts.h"
#include "Platform/Fonts/FontMatcher.h"

OSFontInfo FindOSFont(const core::string& family, bool bold, bool italic)
{
    FontMatch match;
    if (!MatchFont(family.c_str(), bold, italic, match))
        return OSFontInfo();
    return DescribeFontDescriptor(match);
}

dynamic_array<OSFontInfo> ListOSFonts()
{
    dynamic_array<OSFontInfo> fonts;
    for (const FontMatch& match : ListFonts())
        fonts.push_back(DescribeFontDescriptor(match));
    return fonts;
}

OSFontInfo DescribeFontDescriptor(const FontMatch& descriptor)
{
    OSFontInfo info;
    info.name = descriptor.name;
    info.familyName = descriptor.family;
    info.styleName = descriptor.style;
    // A path of 255 bytes still leaves room for the terminator; from 256 on the text stays empty.
    if (descriptor.path.size() < kOSFontPathBufferSize)
        info.path = descriptor.path;
    info.bold = descriptor.bold ? 1 : 0;
    info.italic = descriptor.italic ? 1 : 0;
    return info;
}

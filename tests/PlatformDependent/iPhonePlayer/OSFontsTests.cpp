// OS font lookup over fontconfig: an installed family's face with its
// names, path and style bits; nothing for a family that is not installed;
// every installed face listed; over-long paths reported empty.
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include "Platform/Fonts/FontMatcher.h"
#include "PlatformDependent/iPhonePlayer/OSFonts.h"

namespace
{
bool EndsWithText(const core::string& text, const char* end)
{
    const std::string whole(text.c_str());
    const std::string tail(end);
    return whole.size() >= tail.size() && whole.compare(whole.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(OSFonts, AnInstalledFamilyGivesTheFaceOfItsWishes)
{
    const struct
    {
        bool bold;
        bool italic;
        const char* style;
        const char* file;
    } cases[] = {
        {false, false, "Book", "/DejaVuSans.ttf"},
        {true, false, "Bold", "/DejaVuSans-Bold.ttf"},
        {true, true, "Bold Oblique", "/DejaVuSans-BoldOblique.ttf"},
    };
    for (const auto& c : cases)
    {
        const OSFontInfo font = FindOSFont("DejaVu Sans", c.bold, c.italic);
        EXPECT_STREQ(font.familyName.c_str(), "DejaVu Sans");
        EXPECT_STREQ(font.styleName.c_str(), c.style);
        EXPECT_TRUE(EndsWithText(font.path, c.file)) << font.path.c_str();
        EXPECT_EQ(access(font.path.c_str(), R_OK), 0) << font.path.c_str();
        EXPECT_EQ(font.bold, c.bold ? 1 : 0) << c.style;
        EXPECT_EQ(font.italic, c.italic ? 1 : 0) << c.style;
        EXPECT_FALSE(font.name.empty());
    }
    EXPECT_STREQ(FindOSFont("DejaVu Sans", true, true).name.c_str(), "DejaVuSans-BoldOblique");
}

TEST(OSFonts, AFamilyThatIsNotInstalledGivesTheEmptyRecord)
{
    for (const char* family : {"No Such Family Quarn", ""})
    {
        const OSFontInfo font = FindOSFont(family, true, false);
        EXPECT_TRUE(font.name.empty() && font.familyName.empty() && font.styleName.empty() && font.path.empty()) << family;
        EXPECT_EQ(font.bold, 0);
        EXPECT_EQ(font.italic, 0);
    }
}

TEST(OSFonts, EveryInstalledFaceIsListed)
{
    const dynamic_array<OSFontInfo> fonts = ListOSFonts();
    size_t dejaVuSans = 0;
    for (const OSFontInfo& font : fonts)
    {
        EXPECT_FALSE(font.familyName.empty());
        if (font.familyName == "DejaVu Sans")
            ++dejaVuSans;
    }
    EXPECT_GE(dejaVuSans, 4u) << "Book, Bold, Oblique, Bold Oblique";
}

TEST(OSFonts, APathLongerThan255BytesIsReportedEmpty)
{
    FontMatch match;
    match.family = "Family";
    match.path = core::string(std::string(255, 'p').c_str());
    EXPECT_EQ(DescribeFontDescriptor(match).path.size(), 255u);
    match.path = core::string(std::string(256, 'p').c_str());
    const OSFontInfo font = DescribeFontDescriptor(match);
    EXPECT_TRUE(font.path.empty());
    EXPECT_STREQ(font.familyName.c_str(), "Family");
}
} // namespace

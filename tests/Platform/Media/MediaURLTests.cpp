/*
 * Checks how MediaURL splits URLs into scheme and path, and how percent escapes are added and
 * removed.
 */
#include <gtest/gtest.h>
#include "Platform/Media/MediaURL.h"

TEST(MediaURLTest, SchemesAndPathsOfFileAndOtherURLs)
{
    const MediaURL file = MediaURL::FileURLWithPath("/data/clips/intro movie.mp4");
    // The space is escaped in the URL text and restored by GetPath, so a file path survives the
    // round trip.
    EXPECT_EQ(file.GetAbsoluteString(), "file:///data/clips/intro%20movie.mp4");
    EXPECT_TRUE(file.IsFileURL());
    EXPECT_EQ(file.GetPath(), "/data/clips/intro movie.mp4");

    const MediaURL web = MediaURL::WithString("HTTPS://example.org/a.mp4");
    EXPECT_TRUE(web.IsHttpURL());
    EXPECT_FALSE(web.IsFileURL());
    EXPECT_EQ(web.GetPath(), "/a.mp4");

    const MediaURL plain = MediaURL::WithString("clips/intro.mp4");
    EXPECT_EQ(plain.GetScheme(), "");
    EXPECT_EQ(plain.GetPath(), "clips/intro.mp4");
    EXPECT_EQ(MediaURL::WithString("quarnvideo:///x/y.bin").GetScheme(), "quarnvideo");
}

TEST(MediaURLTest, EscapesAreUndoneAndBrokenOnesStay)
{
    // The percent sign is itself escaped, slashes are kept, and é becomes its two UTF-8 bytes.
    EXPECT_EQ(MediaAddPercentEscapes("a b%c#d/é"), "a%20b%25c%23d/%C3%A9");
    // An escape needs two hex digits: the cut-off "%2" and the "%zz" below stay as text, while
    // "%41" after it still decodes to A.
    EXPECT_EQ(MediaRemovePercentEscapes("a%20b%2"), "a b%2");
    EXPECT_EQ(MediaRemovePercentEscapes("%zz%41"), "%zzA");
}

// Addresses in the log keep scheme, host (with port) and path; user info,
// query and fragment are dropped, control characters escaped.
#include <gtest/gtest.h>
#include "PlatformDependent/iPhonePlayer/LoggedURL.h"

namespace
{
TEST(LoggedURL, KeepsSchemeHostAndPathOnly)
{
    const struct
    {
        const char* url;
        const char* logged;
    } cases[] = {
        {"https://example.com", "https://example.com"},
        {"https://example.com:8443/a/b.html", "https://example.com:8443/a/b.html"},
        {"https://name:secret@example.com/a?token=abc#part", "https://example.com/a"},
        {"https://name:p@ss@example.com/", "https://example.com/"},
        {"https://example.com/a@b/c", "https://example.com/a@b/c"},
        {"http://example.com?q=1", "http://example.com"},
        {"http://example.com#top", "http://example.com"},
        {"http:/name:secret@example.com/a", "http:/example.com/a"},
        {"http:\\\\name:secret@example.com\\a", "http:\\\\example.com\\a"},
        {"name:secret@example.com/a", "name:example.com/a"},
        {"mailto:someone@example.com?subject=hi", "mailto:example.com"},
        {"file:///etc/passwd", "file:///etc/passwd"},
        {"www.example.com/a?b=c", "www.example.com/a"},
        {"http://example.com/a\nForged line\r", "http://example.com/a%0AForged line%0D"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(URLForLog(c.url), c.logged) << c.url;
    EXPECT_EQ(URLForLog(nullptr), "");
}
} // namespace

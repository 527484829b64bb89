#include "PlatformDependent/iPhonePlayer/LoggedURL.h"
#include <cstdio>
#include <cstring>

namespace
{
bool IsSchemeCharacter(char c, bool first)
{
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (first)
        return letter;
    return letter || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// The length of "scheme:" at the start of the text, or 0 when it has none.
size_t SchemeLength(const char* url, size_t length)
{
    size_t i = 0;
    while (i < length && IsSchemeCharacter(url[i], i == 0))
        ++i;
    return i > 0 && i < length && url[i] == ':' ? i + 1 : 0;
}

// Where the authority ends: the first '/', '\\', '?' or '#' (browsers read a
// backslash as a slash in web addresses).
size_t AuthorityEnd(const char* url, size_t begin, size_t length)
{
    size_t i = begin;
    while (i < length && url[i] != '/' && url[i] != '\\' && url[i] != '?' && url[i] != '#')
        ++i;
    return i;
}

void Append(core::string& out, const char* text, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F)
        {
            char escaped[4];
            std::snprintf(escaped, sizeof(escaped), "%%%02X", c);
            out.append(escaped);
        }
        else
            out.push_back(char(c));
    }
}
} // namespace

core::string URLForLog(const char* url)
{
    core::string out(kMemString);
    if (!url)
        return out;
    const size_t length = std::strlen(url);
    size_t at = SchemeLength(url, length);
    Append(out, url, at);
    // The first segment after the scheme and its slashes is read as an
    // authority whether or not "//" is there, as browsers read "http:/a@b"
    // and "http:\\a@b": "name:password@host" without a scheme reads as the
    // scheme "name" followed by the rest.
    size_t begin = at;
    while (begin < length && (url[begin] == '/' || url[begin] == '\\'))
        ++begin;
    const size_t end = AuthorityEnd(url, begin, length);
    size_t host = begin;
    for (size_t i = begin; i < end; ++i)
    {
        // The last '@' ends the user info: a password may hold an unescaped '@'.
        if (url[i] == '@')
            host = i + 1;
    }
    Append(out, url + at, begin - at);
    Append(out, url + host, end - host);
    at = end;
    size_t pathEnd = at;
    while (pathEnd < length && url[pathEnd] != '?' && url[pathEnd] != '#')
        ++pathEnd;
    Append(out, url + at, pathEnd - at);
    return out;
}

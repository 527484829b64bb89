/*
 * Picks URL text apart on demand and converts between local paths and file URLs. An object stores
 * only its text, so scheme and path are searched for afresh on each call and malformed text is
 * kept as given. FileURLWithPath escapes what GetPath later unescapes, so an absolute path
 * survives the round trip.
 */
#include "Platform/Media/MediaURL.h"
#include <cctype>
#include <cstring>
#include <strings.h>
#include <unistd.h>

namespace
{
// Letters, then letters, digits, "+", "-" or ".", then "://"; npos otherwise.
size_t SchemeLength(const std::string& text)
{
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0])))
        return std::string::npos;
    size_t i = 1;
    while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '+' || text[i] == '-' || text[i] == '.'))
        ++i;
    // At the end of the text compare sees an empty remainder, so "http" alone gives npos.
    return text.compare(i, 3, "://") == 0 ? i : std::string::npos;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

MediaURL MediaURL::WithString(const std::string& text)
{
    MediaURL url;
    url.m_Text = text;
    return url;
}

MediaURL MediaURL::FileURLWithPath(const std::string& path)
{
    std::string absolute = path;
    if (absolute.empty() || absolute[0] != '/')
    {
        char folder[4096];
        if (getcwd(folder, sizeof(folder)))
            absolute = std::string(folder) + "/" + absolute;
    }
    return WithString("file://" + MediaAddPercentEscapes(absolute));
}

std::string MediaURL::GetScheme() const
{
    const size_t length = SchemeLength(m_Text);
    return length == std::string::npos ? std::string() : m_Text.substr(0, length);
}

bool MediaURL::IsFileURL() const
{
    return strcasecmp(GetScheme().c_str(), "file") == 0;
}

bool MediaURL::IsHttpURL() const
{
    const std::string scheme = GetScheme();
    return strcasecmp(scheme.c_str(), "http") == 0 || strcasecmp(scheme.c_str(), "https") == 0;
}

std::string MediaURL::GetPath() const
{
    const size_t length = SchemeLength(m_Text);
    if (length == std::string::npos)
        return m_Text;
    const size_t hostStart = length + 3;
    const size_t pathStart = m_Text.find('/', hostStart);
    return pathStart == std::string::npos ? std::string() : MediaRemovePercentEscapes(m_Text.substr(pathStart));
}

std::string MediaAddPercentEscapes(const std::string& text)
{
    // "%" is left out, so a literal one becomes "%25" and is not taken for an escape later.
    static const char kKept[] = "!$&'()*+,-./:;=?@_~";
    static const char kDigits[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text)
    {
        const unsigned char byte = static_cast<unsigned char>(c);
        // strchr also matches the terminating null, so a zero byte has to be ruled out first.
        if (std::isalnum(byte) || (byte != 0 && std::strchr(kKept, c)))
            escaped += c;
        else
        {
            escaped += '%';
            escaped += kDigits[byte >> 4];
            escaped += kDigits[byte & 15];
        }
    }
    return escaped;
}

std::string MediaRemovePercentEscapes(const std::string& text)
{
    std::string plain;
    plain.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        const int high = text[i] == '%' && i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
        const int low = high >= 0 ? HexValue(text[i + 2]) : -1;
        if (low >= 0)
        {
            // "%20" gives 2 * 16 + 0 = 32, a space. Output is not scanned again, so "%2541" ends
            // as "%41".
            plain += static_cast<char>(high * 16 + low);
            i += 2;
        }
        else
            plain += text[i];
    }
    return plain;
}

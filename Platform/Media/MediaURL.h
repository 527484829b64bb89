#pragma once
// A URL as the media layer takes it: the text, its scheme, and for file URLs
// the local path it names. Nothing here resolves or fetches anything.
#include <string>

class MediaURL
{
public:
    MediaURL() = default;
    // The text as given.
    static MediaURL WithString(const std::string& text);
    // "file://" and the path made absolute (against the working folder) and escaped.
    static MediaURL FileURLWithPath(const std::string& path);

    bool IsEmpty() const { return m_Text.empty(); }
    const std::string& GetAbsoluteString() const { return m_Text; }
    // The letters before "://" ("" when the text has none).
    std::string GetScheme() const;
    // The scheme is "file", in any letter case.
    bool IsFileURL() const;
    // The scheme is "http" or "https", in any letter case.
    bool IsHttpURL() const;
    // What follows "scheme://" and the host, unescaped; the whole text for a text without a scheme.
    std::string GetPath() const;

private:
    std::string m_Text;
};

// Escapes every byte that may not stand in a URL as "%XX".
std::string MediaAddPercentEscapes(const std::string& text);
// The reverse; a "%" not followed by two hexadecimal digits stays as it is.
std::string MediaRemovePercentEscapes(const std::string& text);

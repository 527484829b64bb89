#pragma once
// System.Uri's parsing as plain text work (RFC 3986): a URI reference split
// into its parts, references resolved against a base, and the canonical
// escaped text. Works on UTF-8 bytes; failures give a message and no URI, and
// the managed callers raise System.UriFormatException with it.
#include <string>

struct CorlibUri
{
    // Lower-case; empty for a relative reference.
    std::string scheme;
    bool hasAuthority = false;
    bool hasUserInfo = false;
    std::string userInfo;
    // Lower-case; an IP literal keeps its brackets.
    std::string host;
    // Digits only; empty when none was given.
    std::string port;
    // As written: escapes stay, dot segments of hierarchical paths removed.
    std::string path;
    bool hasQuery = false;
    std::string query;
    bool hasFragment = false;
    std::string fragment;

    bool IsAbsolute() const { return !scheme.empty(); }
    bool IsFile() const { return scheme == "file"; }
    // No host, "localhost", an IPv4 loopback address or "[::1]".
    bool IsLoopbackHost() const;
    // The escaped path; "/" for an empty path under an authority.
    std::string AbsolutePath() const;
    // The escaped path and "?query".
    std::string PathAndQuery() const;
    // "#fragment" escaped, or "".
    std::string Fragment() const;
    // Every part in its canonical escaped form, the scheme's default port left out.
    std::string ToString() const;
};

enum class CorlibUriKind
{
    kAbsolute,
    kRelative,
    kRelativeOrAbsolute,
};

// Leading and trailing white space is ignored. False with the message when
// the text is no URI reference of that kind.
bool CorlibUriParse(const std::string& text, CorlibUriKind kind, CorlibUri& out, std::string& error);
// The text as the parser reads it: without the white space and control bytes around it.
std::string CorlibUriTrim(const std::string& text);
// The reference resolved against an absolute base (RFC 3986, 5.2).
CorlibUri CorlibUriResolve(const CorlibUri& base, const CorlibUri& reference);
// Removes "." and ".." segments of a path (RFC 3986, 5.2.4).
std::string CorlibUriRemoveDotSegments(const std::string& path);

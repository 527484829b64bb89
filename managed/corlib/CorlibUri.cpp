// The URI parser and the exception its managed users raise.
#include "managed/corlib/CorlibUri.h"
#include <cstdint>
#include "managed/corlib/CorlibTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace System
{
// Splits URI text into a CorlibUri, resolves references against a base and writes the parts back
// as escaped text. CorlibUriParse trims its input and cuts scheme, authority, path, query and
// fragment from left to right, while ParseAuthority takes user info, host and port out of the
// authority. Path, query and fragment are stored without escaping; Escape runs only when
// AbsolutePath, PathAndQuery, Fragment or ToString builds output. CorlibUriResolve works on values
// already parsed and shares CorlibUriRemoveDotSegments with the parser.
struct UriFormatException : FormatException {};
} // namespace System

namespace
{
bool IsAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsHex(char c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

std::string LowerText(const std::string& text)
{
    std::string lower = text;
    for (char& c : lower)
        c = Lower(c);
    return lower;
}

bool IsUnreserved(char c)
{
    return IsAlpha(c) || IsDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

bool IsSubDelimiter(char c)
{
    switch (c)
    {
        case '!': case '$': case '&': case '\'': case '(': case ')': case '*': case '+': case ',': case ';': case '=':
            return true;
        default:
            return false;
    }
}

bool IsControl(unsigned char c)
{
    // The parameter is unsigned because a signed char would make UTF-8 bytes such as 0xC3
    // negative, and the first test would take them for control characters.
    return c < 0x20 || c == 0x7F;
}

// Escapes what may not stand in a part as it is: a '%' begins an escape only
// before two hex digits, otherwise it is escaped itself.
std::string Escape(const std::string& text, const char* alsoAllowed)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        // Keeps an escape that is already there, so escaping twice changes nothing: "%41" stays,
        // while the '%' of "100%" becomes "%25". Copying the '%' alone is enough, since the hex
        // digits pass as unreserved characters in the next rounds.
        if (c == '%' && i + 2 < text.size() && IsHex(text[i + 1]) && IsHex(text[i + 2]))
        {
            out += c;
            continue;
        }
        bool allowed = IsUnreserved(c) || IsSubDelimiter(c) || c == ':' || c == '@';
        for (const char* extra = alsoAllowed; !allowed && *extra; ++extra)
            allowed = c == *extra;
        if (allowed)
        {
            out += c;
            continue;
        }
        // The shift and the mask need an unsigned value, as a negative char would index outside
        // kHex. The bytes C3 A9 become "%C3%A9".
        const unsigned char byte = static_cast<unsigned char>(c);
        out += '%';
        out += kHex[byte >> 4];
        out += kHex[byte & 15];
    }
    return out;
}

// Expects a lower-case scheme, as CorlibUriParse stores it. Null means that no default is known,
// so test for it before reading the result as a number.
const char* DefaultPort(const std::string& scheme)
{
    if (scheme == "http" || scheme == "ws")
        return "80";
    if (scheme == "https" || scheme == "wss")
        return "443";
    if (scheme == "ftp")
        return "21";
    return nullptr;
}

// Schemes whose URIs name a host.
bool NeedsHost(const std::string& scheme)
{
    return DefaultPort(scheme) != nullptr;
}

bool ParseAuthority(const std::string& authority, CorlibUri& out, std::string& error)
{
    std::string rest = authority;
    // The last '@' ends the user info, so "a@b@host" gives the user info "a@b" and the host
    // "host".
    const size_t at = rest.rfind('@');
    if (at != std::string::npos)
    {
        out.hasUserInfo = true;
        out.userInfo = rest.substr(0, at);
        rest = rest.substr(at + 1);
    }
    std::string port;
    if (!rest.empty() && rest[0] == '[')
    {
        // Colons inside the brackets belong to the address, so the port is looked for only after
        // the ']': "[::1]:8080" gives the host "[::1]" and the port "8080".
        const size_t close = rest.find(']');
        if (close == std::string::npos)
        {
            error = "Invalid URI: The hostname could not be parsed.";
            return false;
        }
        for (size_t i = 1; i < close; ++i)
        {
            if (!IsHex(rest[i]) && rest[i] != ':' && rest[i] != '.')
            {
                error = "Invalid URI: The hostname could not be parsed.";
                return false;
            }
        }
        out.host = LowerText(rest.substr(0, close + 1));
        rest = rest.substr(close + 1);
        if (!rest.empty() && rest[0] != ':')
        {
            error = "Invalid URI: The hostname could not be parsed.";
            return false;
        }
        port = rest.empty() ? std::string() : rest.substr(1);
        if (!rest.empty() && port.empty())
            rest.clear();
    }
    else
    {
        // Without a colon, substr(0, npos) takes the whole rest as the host. With two, as in
        // "a:b:80", the host is "a:b" and fails the character check below.
        const size_t colon = rest.rfind(':');
        out.host = LowerText(rest.substr(0, colon));
        if (colon != std::string::npos)
            port = rest.substr(colon + 1);
        for (size_t i = 0; i < out.host.size(); ++i)
        {
            const char c = out.host[i];
            const bool escape = c == '%' && i + 2 < out.host.size() && IsHex(out.host[i + 1]) && IsHex(out.host[i + 2]);
            if (!IsUnreserved(c) && !IsSubDelimiter(c) && !escape && static_cast<unsigned char>(c) < 0x80)
            {
                error = "Invalid URI: The hostname could not be parsed.";
                return false;
            }
        }
    }
    // Five digits make at most 99999, so value cannot overflow in the loop and the range test
    // after it sees the true number. Leading zeros count towards the length: "00080" passes,
    // "000080" does not.
    if (port.size() > 5)
    {
        error = "Invalid URI: Invalid port specified.";
        return false;
    }
    uint32_t value = 0;
    for (const char c : port)
    {
        if (!IsDigit(c))
        {
            error = "Invalid URI: Invalid port specified.";
            return false;
        }
        value = value * 10 + uint32_t(c - '0');
    }
    if (value > 65535)
    {
        error = "Invalid URI: Invalid port specified.";
        return false;
    }
    out.port = port;
    return true;
}

std::string Trim(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 0x20)
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 0x20)
        --end;
    return text.substr(begin, end - begin);
}

// The scheme's length when the text begins with one and its ':'; 0 otherwise.
size_t SchemeLength(const std::string& text)
{
    if (text.empty() || !IsAlpha(text[0]))
        return 0;
    for (size_t i = 1; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c == ':')
            return i;
        // A '/', '?' or '#' before the first ':' ends the search, so in "a/b:c" the colon belongs
        // to the path and the length is 0.
        if (!IsAlpha(c) && !IsDigit(c) && c != '+' && c != '-' && c != '.')
            return 0;
    }
    return 0;
}

std::string MergePaths(const CorlibUri& base, const std::string& reference)
{
    if (base.hasAuthority && base.path.empty())
        return "/" + reference;
    // The reference replaces what follows the base's last slash: "/a/b" with "c" gives "/a/c".
    const size_t slash = base.path.rfind('/');
    return slash == std::string::npos ? reference : base.path.substr(0, slash + 1) + reference;
}
} // namespace

bool CorlibUri::IsLoopbackHost() const
{
    if (host.empty() || host == "localhost" || host == "[::1]")
        return true;
    if (host.compare(0, 4, "127.") != 0)
        return false;
    // A name can begin with "127." too, so a character that is neither a dot nor a digit, as in
    // "127.example.org", ends the test with false.
    int dots = 0;
    for (const char c : host)
    {
        if (c == '.')
            ++dots;
        else if (!IsDigit(c))
            return false;
    }
    return dots == 3;
}

std::string CorlibUri::AbsolutePath() const
{
    if (hasAuthority && path.empty())
        return "/";
    return Escape(path, "/");
}

std::string CorlibUri::PathAndQuery() const
{
    std::string text = AbsolutePath();
    if (hasQuery)
        text += "?" + Escape(query, "/?");
    return text;
}

std::string CorlibUri::Fragment() const
{
    return hasFragment ? "#" + Escape(fragment, "/?") : std::string();
}

std::string CorlibUri::ToString() const
{
    std::string text;
    if (!scheme.empty())
        text = scheme + ":";
    if (hasAuthority)
    {
        text += "//";
        if (hasUserInfo)
            text += Escape(userInfo, "") + "@";
        text += host;
        const char* defaultPort = DefaultPort(scheme);
        // The empty test comes first because std::stoul throws on text without digits. Comparing
        // numbers instead of text leaves out "0080" under http just like "80", and "08080" is
        // written as "8080".
        if (!port.empty() && !(defaultPort && std::stoul(port) == std::stoul(defaultPort)))
            text += ":" + std::to_string(std::stoul(port));
    }
    return text + PathAndQuery() + Fragment();
}

// Takes segments from the front of input and moves the finished ones to output. For "/a/b/../c",
// "/a" and "/b" move over, "/../c" takes "/b" away again and leaves "/c", and the result is
// "/a/c". Each round shortens input, which is what ends the loop.
std::string CorlibUriRemoveDotSegments(const std::string& path)
{
    std::string input = path;
    std::string output;
    while (!input.empty())
    {
        if (input.compare(0, 3, "../") == 0)
            input.erase(0, 3);
        else if (input.compare(0, 2, "./") == 0)
            input.erase(0, 2);
        else if (input.compare(0, 3, "/./") == 0)
            input.erase(0, 2);
        else if (input == "/.")
            input = "/";
        else if (input.compare(0, 4, "/../") == 0 || input == "/..")
        {
            input = input.size() == 3 ? "/" : input.substr(3);
            // Drops the last finished segment together with its slash. When output is already
            // empty it stays so: "/../a" gives "/a".
            const size_t slash = output.rfind('/');
            output.erase(slash == std::string::npos ? 0 : slash);
        }
        else if (input == "." || input == "..")
            input.clear();
        else
        {
            // The search starts behind a leading '/'. Otherwise it would find that slash at once,
            // move nothing and loop forever.
            const size_t next = input.find('/', input[0] == '/' ? 1 : 0);
            output += input.substr(0, next);
            input.erase(0, next == std::string::npos ? input.size() : next);
        }
    }
    return output;
}

std::string CorlibUriTrim(const std::string& text)
{
    return Trim(text);
}

bool CorlibUriParse(const std::string& written, CorlibUriKind kind, CorlibUri& out, std::string& error)
{
    out = CorlibUri();
    const std::string text = Trim(written);
    // Runs after Trim, so a line break at either end is dropped while one inside the text fails.
    for (const char c : text)
    {
        if (IsControl(static_cast<unsigned char>(c)))
        {
            error = "Invalid URI: The URI contains control characters.";
            return false;
        }
    }
    const size_t schemeLength = kind == CorlibUriKind::kRelative ? 0 : SchemeLength(text);
    if (kind == CorlibUriKind::kAbsolute && schemeLength == 0)
    {
        error = "Invalid URI: The format of the URI could not be determined.";
        return false;
    }
    if (kind == CorlibUriKind::kRelative && text.empty())
    {
        error = "Invalid URI: The URI is empty.";
        return false;
    }
    // A relative path's first segment holds no ':', which would make it a scheme.
    if (kind == CorlibUriKind::kRelative && SchemeLength(text) > 0)
    {
        error = "Invalid URI: A relative URI cannot begin with a scheme.";
        return false;
    }
    size_t position = 0;
    if (schemeLength > 0)
    {
        out.scheme = LowerText(text.substr(0, schemeLength));
        // Steps over the ':'. For "mailto:" this is text.size(), a start position that compare and
        // substr still accept.
        position = schemeLength + 1;
    }
    if (text.compare(position, 2, "//") == 0)
    {
        const size_t end = text.find_first_of("/?#", position + 2);
        const std::string authority = text.substr(position + 2, end == std::string::npos ? std::string::npos : end - position - 2);
        out.hasAuthority = true;
        if (!ParseAuthority(authority, out, error))
            return false;
        position = end == std::string::npos ? text.size() : end;
    }
    // A relative reference such as "//h/a" is exempt here, as its scheme comes from the base
    // later.
    if (out.IsAbsolute() && NeedsHost(out.scheme) && (!out.hasAuthority || out.host.empty()))
    {
        error = "Invalid URI: The hostname could not be parsed.";
        return false;
    }
    // Looking for '#' along with '?' keeps a '?' inside a fragment from starting a query: "a#b?c"
    // has the fragment "b?c" and no query.
    const size_t pathEnd = text.find_first_of("?#", position);
    out.path = text.substr(position, pathEnd == std::string::npos ? std::string::npos : pathEnd - position);
    position = pathEnd == std::string::npos ? text.size() : pathEnd;
    if (position < text.size() && text[position] == '?')
    {
        const size_t queryEnd = text.find('#', position);
        // The flag tells "a?", with an empty query, from "a", with none, so that PathAndQuery can
        // write the '?' back.
        out.hasQuery = true;
        out.query = text.substr(position + 1, queryEnd == std::string::npos ? std::string::npos : queryEnd - position - 1);
        position = queryEnd == std::string::npos ? text.size() : queryEnd;
    }
    if (position < text.size() && text[position] == '#')
    {
        out.hasFragment = true;
        out.fragment = text.substr(position + 1);
    }
    // Relative references keep their dot segments until CorlibUriResolve has merged them with a
    // base, because a leading "../" must remove a segment of that base.
    if (out.IsAbsolute() && !out.path.empty() && out.path[0] == '/')
        out.path = CorlibUriRemoveDotSegments(out.path);
    return true;
}

CorlibUri CorlibUriResolve(const CorlibUri& base, const CorlibUri& reference)
{
    if (reference.IsAbsolute())
    {
        CorlibUri target = reference;
        target.path = CorlibUriRemoveDotSegments(reference.path);
        return target;
    }
    CorlibUri target;
    target.scheme = base.scheme;
    if (reference.hasAuthority)
    {
        target.hasAuthority = true;
        target.hasUserInfo = reference.hasUserInfo;
        target.userInfo = reference.userInfo;
        target.host = reference.host;
        target.port = reference.port;
        target.path = CorlibUriRemoveDotSegments(reference.path);
        target.hasQuery = reference.hasQuery;
        target.query = reference.query;
    }
    else
    {
        target.hasAuthority = base.hasAuthority;
        target.hasUserInfo = base.hasUserInfo;
        target.userInfo = base.userInfo;
        target.host = base.host;
        target.port = base.port;
        if (reference.path.empty())
        {
            target.path = base.path;
            target.hasQuery = reference.hasQuery || base.hasQuery;
            target.query = reference.hasQuery ? reference.query : base.query;
        }
        else
        {
            // Merging comes before the removal, since ".." has to see the base's segments:
            // "/a/b/c" with "../d" becomes "/a/b/../d" and then "/a/d".
            target.path = CorlibUriRemoveDotSegments(reference.path[0] == '/' ? reference.path : MergePaths(base, reference.path));
            target.hasQuery = reference.hasQuery;
            target.query = reference.query;
        }
    }
    // The base's fragment is not inherited, whichever branch ran above.
    target.hasFragment = reference.hasFragment;
    target.fragment = reference.fragment;
    return target;
}

KX_CLASS(kCorlibImage, "System", "UriFormatException", System::UriFormatException, System::FormatException)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
KX_END()

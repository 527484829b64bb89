// QuarnEngineInternal.WebRequestUtils: the normalisation of every URL a
// script sets and the resolution of a redirect's location, over the base
// class library's URI parser.
#include <string>
#include "managed/QuarnWebRequestModule/QuarnWebRequestModuleTypes.h"
#include "managed/corlib/CorlibTypes.h"
#include "managed/corlib/CorlibUri.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace
{
// Turns the text a script gives as a URL into the string the engine is to use, and resolves
// redirect locations. NormalizeUrl first decides how to read the text (rooted path, bare host,
// absolute URL or relative reference), then BuildUrlString picks the spelling by scheme. The
// WebRequestText functions report failure by returning false with a message, and the managed
// WebRequestUtils wrappers turn that into a UriFormatException.
const char kSchemeSeparator[] = "://";
const char kArchiveScheme[] = "jar";
const char kEmbeddedFileUrl[] = "file:/";
const char kFileUrlPrefix[] = "file://";
const char kPercentSign = '%';

bool IsLetterOrDigit(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A DNS label: letters, digits and inner hyphens.
size_t MatchLabel(const std::string& text, size_t position)
{
    size_t end = position;
    while (end < text.size() && (IsLetterOrDigit(text[end]) || text[end] == '-'))
        ++end;
    if (end == position || text[position] == '-' || text[end - 1] == '-')
        return std::string::npos;
    return end;
}

bool HasPercent(const std::string& text)
{
    return text.find(kPercentSign) != std::string::npos;
}

// The text is what was parsed, and prependScheme says it was completed from the base URL. The
// scheme's length is used as an index into the text, which only makes sense when the text itself
// begins with that scheme.
std::string BuildUrlString(const CorlibUri& uri, const std::string& text, bool prependScheme)
{
    if (!uri.IsFile())
    {
        const size_t schemeLength = uri.scheme.size();
        if (!prependScheme && text.size() >= schemeLength + 2 && text[schemeLength + 1] != '/')
        {
            std::string opaque = uri.scheme + ":";
            if (uri.scheme == kArchiveScheme)
            {
                std::string path = uri.AbsolutePath();
                // Decoding is limited to paths with a percent sign because URLDecode also turns
                // '+' into a space; "/a+b" must stay as it is.
                if (HasPercent(path))
                    path = WebRequestText::URLDecode(path);
                const size_t embeddedLength = sizeof(kEmbeddedFileUrl) - 1;
                if (path.compare(0, embeddedLength, kEmbeddedFileUrl) == 0 && path.compare(0, embeddedLength + 1, "file://") != 0)
                    path = kFileUrlPrefix + path.substr(embeddedLength - 1);
                return opaque + path;
            }
            return opaque + uri.PathAndQuery() + uri.Fragment();
        }
        return HasPercent(text) ? text : uri.ToString();
    }
    if (!uri.IsLoopbackHost())
        return text;
    std::string path = uri.AbsolutePath();
    if (HasPercent(path))
        path = WebRequestText::URLDecode(path);
    if (path.empty() || path[0] != '/')
        path = "/" + path;
    return kFileUrlPrefix + path;
}

struct WebRequestUtils : KavexObject
{
    static KavexString* NormalizeUrl(KavexString* target, KavexString* localUrl)
    {
        std::string out, error;
        if (!WebRequestText::NormalizeUrl(CorlibStringToUTF8(target), CorlibStringToUTF8(localUrl), out, error))
            CorlibRaise("UriFormatException", error.c_str());
        return CorlibStringFromUTF8(out);
    }
    static KavexString* RedirectTo(KavexString* base, KavexString* target)
    {
        std::string out, error;
        if (!WebRequestText::RedirectTo(CorlibStringToUTF8(base), CorlibStringToUTF8(target), out, error))
            CorlibRaise("UriFormatException", error.c_str());
        return CorlibStringFromUTF8(out);
    }
    static KavexString* UrlDecode(KavexString* text)
    {
        return CorlibStringFromUTF8(WebRequestText::URLDecode(CorlibStringToUTF8(text)));
    }
};
} // namespace

bool WebRequestText::LooksLikeHost(const std::string& text)
{
    size_t position = MatchLabel(text, 0);
    if (position == std::string::npos)
        return false;
    int labels = 1;
    // MatchLabel has ruled out an empty label and a leading hyphen, so a first character that is
    // no digit is a letter.
    bool lastStartsWithLetter = !IsDigit(text[0]);
    while (position < text.size() && text[position] == '.')
    {
        const size_t start = position + 1;
        const size_t end = MatchLabel(text, start);
        if (end == std::string::npos)
            return false;
        lastStartsWithLetter = !IsDigit(text[start]);
        position = end;
        ++labels;
    }
    bool port = false;
    if (position < text.size() && text[position] == ':')
    {
        const size_t start = ++position;
        while (position < text.size() && IsDigit(text[position]))
            ++position;
        // Checks the number of digits, not the value. A colon with no digit after it, as in
        // "mailto:x", is a scheme's and not a port's.
        if (position == start || position - start > 5)
            return false;
        port = true;
    }
    // Whatever follows must begin a path, query or fragment; "user:12@host" stops at '@' and is
    // refused.
    if (position < text.size() && text[position] != '/' && text[position] != '?' && text[position] != '#')
        return false;
    // A single name needs a port; a dotted one a top-level label that is no number.
    return port || (labels > 1 && lastStartsWithLetter);
}

bool WebRequestText::NormalizeUrl(const std::string& target, const std::string& localUrl, std::string& out, std::string& error)
{
    // Every test made on the text below must see the text the parser sees.
    std::string text = CorlibUriTrim(target);
    // Returns before the base is parsed, so empty text succeeds whatever localUrl holds.
    if (text.empty())
    {
        out.clear();
        return true;
    }
    CorlibUri base;
    if (!CorlibUriParse(localUrl, CorlibUriKind::kAbsolute, base, error))
        return false;
    CorlibUri uri;
    bool parsed = false;
    bool prependScheme = false;
    if (text[0] == '/')
    {
        // Parsed strictly as relative, so that a leading slash is not read as an absolute file
        // path.
        CorlibUri reference;
        if (!CorlibUriParse(text, CorlibUriKind::kRelative, reference, error))
            return false;
        uri = CorlibUriResolve(base, reference);
        parsed = true;
        prependScheme = true;
    }
    if (!parsed && LooksLikeHost(text))
    {
        text = base.scheme + kSchemeSeparator + text;
        prependScheme = true;
    }
    std::string absoluteError;
    // Text starting with a dot, such as "../a", goes straight to the relative parse. The message
    // is kept apart from the caller's error, since failing here is no failure yet.
    if (!parsed && text[0] != '.')
        parsed = CorlibUriParse(text, CorlibUriKind::kAbsolute, uri, absoluteError);
    if (!parsed)
    {
        CorlibUri reference;
        std::string relativeError;
        if (!CorlibUriParse(text, CorlibUriKind::kRelative, reference, relativeError))
        {
            // The absolute parse's message is preferred; it is empty when that parse was skipped.
            error = absoluteError.empty() ? relativeError : absoluteError;
            return false;
        }
        uri = CorlibUriResolve(base, reference);
        prependScheme = true;
    }
    out = BuildUrlString(uri, text, prependScheme);
    return true;
}

bool WebRequestText::RedirectTo(const std::string& base, const std::string& target, std::string& out, std::string& error)
{
    CorlibUri reference;
    const CorlibUriKind kind = !target.empty() && target[0] == '/' ? CorlibUriKind::kRelative : CorlibUriKind::kRelativeOrAbsolute;
    if (!CorlibUriParse(target, kind, reference, error))
        return false;
    // An absolute location is returned without looking at the base, so a base that does not parse
    // matters only for relative ones.
    if (reference.IsAbsolute())
    {
        out = reference.ToString();
        return true;
    }
    CorlibUri baseUri;
    if (!CorlibUriParse(base, CorlibUriKind::kAbsolute, baseUri, error))
        return false;
    out = CorlibUriResolve(baseUri, reference).ToString();
    return true;
}

KX_CLASS(kQuarnWebRequestModuleImage, "QuarnEngineInternal", "WebRequestUtils", WebRequestUtils, KavexObject)
    kx.Flags(kKavexClassAbstract | kKavexClassSealed);
    // Self picks the wrappers on managed strings, not the WebRequestText functions of the same
    // names.
    kx.StaticMethod<&Self::NormalizeUrl>("NormalizeUrl");
    kx.StaticMethod<&Self::RedirectTo>("RedirectTo");
    kx.StaticMethod<&Self::UrlDecode>("UrlDecode");
KX_END()

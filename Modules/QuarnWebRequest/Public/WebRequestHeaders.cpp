/*
 * Keeps header lists, judges request headers and stores the response of each transfer attempt. A
 * caller's header goes through CheckRequestHeader, which returns the first rule broken and stores
 * nothing itself. A server's raw line goes through AddHeaderLine, which trims it and puts it in
 * the record's own list, joining repeats. ResponseHelper owns the records and publishes the newest
 * through an atomic pointer, so another thread can read its status while the owner adds more.
 */
#include "Modules/QuarnWebRequest/Public/WebRequestHeaders.h"
#include "Modules/QuarnWebRequest/Public/WebRequestMemory.h"

namespace
{
const char* const kWebRequestHeadersSourceFile = "Modules/QuarnWebRequest/Public/WebRequestHeaders.cpp";

char FoldHeaderCase(char c)
{
    // Folds ASCII letters only and ignores the locale, so the same two names compare alike on
    // every device.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringCase(TextSpan a, TextSpan b)
{
    if (a.size() != b.size())
        return false;
    for (uint64_t i = 0; i < a.size(); ++i)
    {
        if (FoldHeaderCase(a[i]) != FoldHeaderCase(b[i]))
            return false;
    }
    return true;
}

bool BeginsIgnoringCase(TextSpan text, TextSpan prefix)
{
    // The length test comes first, or the shortened span would reach past the end of a text
    // shorter than the prefix.
    return text.size() >= prefix.size() && EqualsIgnoringCase(TextSpan(text.data(), prefix.size()), prefix);
}

bool EqualsExactly(TextSpan a, const char* b)
{
    const TextSpan other(b);
    if (a.size() != other.size())
        return false;
    for (uint64_t i = 0; i < a.size(); ++i)
    {
        if (a[i] != other[i])
            return false;
    }
    return true;
}

bool IsHeaderNameByte(char c)
{
    // Bytes above 0x7F fail here whether char is signed (they are negative) or unsigned (they
    // exceed '~').
    if (c < '!' || c > '~')
        return false;
    switch (c)
    {
        case '(': case ')': case '<': case '>': case '@': case ',': case ';': case ':': case '\\':
        case '/': case '[': case ']': case '?': case '=': case '{': case '}': case '"':
            return false;
        default:
            return true;
    }
}

bool IsValidHeaderName(TextSpan name)
{
    if (name.empty())
        return false;
    for (char c : name)
    {
        if (!IsHeaderNameByte(c))
            return false;
    }
    return true;
}

// The headers the system sets itself or that belong to the connection;
// compared byte for byte.
const char* const kSystemHeaderNames[] = {
    "Accept-Charset", "Access-Control-Request-Headers", "Access-Control-Request-Method", "Connection", "Content-Length",
    "Date", "DNT", "Expect", "Host", "Keep-Alive", "Origin", "Referer", "TE", "Trailer", "Transfer-Encoding", "Upgrade",
    "Via", "X-Quarn-Version",
};

bool IsOptionalWhitespace(char c)
{
    return c == ' ' || c == '\t';
}
} // namespace

HeaderHelper::HeaderHelper() : m_Entries(kMemWebRequest) {}

// The pointer leads into the list: a later Set can rewrite the value or move the entries, so use
// it before changing the list.
const core::string* HeaderHelper::Find(TextSpan name) const
{
    for (const WebRequestHeader& entry : m_Entries)
    {
        if (EqualsIgnoringCase(entry.name, name))
            return &entry.value;
    }
    return nullptr;
}

// Since this is the only way in, a name has at most one entry, under the spelling it first came
// with. "Vary" with "A" and then "vary" with "B", without replace, leaves one entry "Vary" with
// "A,B".
void HeaderHelper::Set(TextSpan name, TextSpan value, bool replace)
{
    for (WebRequestHeader& entry : m_Entries)
    {
        if (!EqualsIgnoringCase(entry.name, name))
            continue;
        if (replace)
            entry.value.assign(value.data(), value.size());
        else
        {
            entry.value.append(",", 1);
            entry.value.append(value.data(), value.size());
        }
        return;
    }
    m_Entries.push_back(WebRequestHeader{core::string(name, kMemWebRequest), core::string(value, kMemWebRequest)});
}

bool IsValidHeaderValue(TextSpan name, TextSpan value)
{
    // The three names are matched without regard to case; for them a '(' outside quotes fails the
    // value at once.
    const bool commentsAllowed = !EqualsIgnoringCase(name, "Accept-Encoding") && !EqualsIgnoringCase(name, "Accept-Language") &&
                                 !EqualsIgnoringCase(name, "From");
    bool inQuotes = false;
    int64_t commentDepth = 0;
    const uint64_t size = value.size();
    for (uint64_t i = 0; i < size; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(value[i]);
        if (c == '"')
        {
            inQuotes = !inQuotes;
            continue;
        }
        if (c == '\\')
        {
            // An escape that ends the value moves i past the size; the loop stops with the quote
            // still open, and the last line refuses it.
            if (!inQuotes)
                return false;
            // The escaped byte is part of the quoted text whatever it is.
            ++i;
            continue;
        }
        if (c == '\r')
        {
            // Only a folded line: CR LF and then a space or a tab.
            if (size - i < 3 || value[i + 1] != '\n' || !IsOptionalWhitespace(value[i + 2]))
                return false;
            // In "a", CR, LF, space, "b" the CR is at 1: i becomes 3, the loop steps to 4 and goes
            // on at "b".
            i += 2;
            continue;
        }
        if (!inQuotes && c == '(')
        {
            if (!commentsAllowed)
                return false;
            ++commentDepth;
            continue;
        }
        if (!inQuotes && c == ')')
        {
            if (commentDepth == 0)
                return false;
            --commentDepth;
            continue;
        }
        // A tab is below 0x20 too, so outside an escape it passes only as part of a folded line.
        if (c < 0x20 || c >= 0x7F)
            return false;
    }
    return !inQuotes && commentDepth == 0;
}

QuarnWebRequestError CheckRequestHeader(TextSpan name, TextSpan value)
{
    // The order decides the error reported: "Host" with a bad value gives the value error, not the
    // system header one.
    if (!IsValidHeaderName(name))
        return kWebErrorHeaderNameContainsInvalidCharacters;
    if (!IsValidHeaderValue(name, value))
        return kWebErrorHeaderValueContainsInvalidCharacters;
    if (BeginsIgnoringCase(name, "sec-") || BeginsIgnoringCase(name, "proxy-"))
        return kWebErrorCannotOverrideSystemHeaders;
    for (const char* systemName : kSystemHeaderNames)
    {
        if (EqualsExactly(name, systemName))
            return kWebErrorCannotOverrideSystemHeaders;
    }
    return kWebErrorOK;
}

StatusHelper::StatusHelper() = default;

bool StatusHelper::IsError() const
{
    return GetStatusCode() >= 400;
}

bool StatusHelper::IsRedirect() const
{
    const int64_t status = GetStatusCode();
    return status >= 300 && status <= 308 && status != 304 && status != 306;
}

bool StatusHelper::IsFinal() const
{
    const int64_t status = GetStatusCode();
    // A record whose status is still 0 counts as final as well, so the status must be set before
    // this answer means anything.
    return !IsRedirect() && status != 100 && status != 101;
}

bool StatusHelper::AddHeaderLine(TextSpan line)
{
    uint64_t end = line.size();
    while (end > 0 && (line[end - 1] == '\n' || line[end - 1] == '\r'))
        --end;
    uint64_t colon = 0;
    while (colon < end && line[colon] != ':')
        ++colon;
    // A status line such as "HTTP/1.1 200 OK" has no colon and stops here, as does a blank line,
    // whose end is 0.
    if (colon == end)
        return false;
    const TextSpan name(line.data(), colon);
    if (!IsValidHeaderName(name))
        return false;
    uint64_t first = colon + 1;
    while (first < end && IsOptionalWhitespace(line[first]))
        ++first;
    while (end > first && IsOptionalWhitespace(line[end - 1]))
        --end;
    // For "Vary:  A " the colon is at 4, first at 7 and end at 8, so the value is the one byte
    // "A". Nothing after the colon gives an empty value, which is still stored.
    m_Headers.Set(name, TextSpan(line.data() + first, end - first), false);
    return true;
}

ResponseHelper::ResponseHelper() : m_Records(kMemWebRequest) {}

ResponseHelper::~ResponseHelper()
{
    for (StatusHelper* record : m_Records)
        DeleteWebRequestObject(record);
}

StatusHelper& ResponseHelper::Append()
{
    StatusHelper* record = NewWebRequestObject<StatusHelper>(kWebRequestHeadersSourceFile, __LINE__);
    m_Records.push_back(record);
    // Stored last and with release order, so a thread that gets the pointer from Last sees a fully
    // built record.
    m_Last.store(record, std::memory_order_release);
    return *record;
}

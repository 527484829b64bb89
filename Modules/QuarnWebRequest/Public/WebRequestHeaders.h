#pragma once
// Header lists of requests and responses, the rules a request header must
// pass, and the response records of a request's transfer attempts.
#include <atomic>
#include <cstdint>
#include "Modules/QuarnWebRequest/Public/QuarnWebRequestError.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

struct WebRequestHeader
{
    core::string name;
    core::string value;
};

template <>
struct IsTriviallyRelocatable<WebRequestHeader> : std::true_type
{
};

// Looked up by name without regard to ASCII case; insertion order kept.
class HeaderHelper
{
public:
    HeaderHelper();

    // The value of the first entry of that name, or null.
    const core::string* Find(TextSpan name) const;
    // A new entry when none has the name; otherwise the value is replaced, or
    // without replace joined to the old one with a bare comma.
    void Set(TextSpan name, TextSpan value, bool replace);
    const dynamic_array<WebRequestHeader>& GetEntries() const { return m_Entries; }
    uint64_t Count() const { return m_Entries.size(); }

private:
    dynamic_array<WebRequestHeader> m_Entries;
};

// The request-header rules in their order: 32 for a name that is empty or
// holds a byte outside '!'..'~' or a separator; 33 for a value that fails the
// value check; 34 for a name of the "sec-" or "proxy-" families or one of the
// names the system sets itself; 0 otherwise.
QuarnWebRequestError CheckRequestHeader(TextSpan name, TextSpan value);
// Printable ASCII, quoted strings with backslash escapes, folded lines (CR LF
// then a space or tab) and balanced comments, which "Accept-Encoding",
// "Accept-Language" and "From" do not allow.
bool IsValidHeaderValue(TextSpan name, TextSpan value);

// One response: its status (0 until the transport sets one) and headers.
class StatusHelper
{
public:
    StatusHelper();

    int64_t GetStatusCode() const { return m_StatusCode.load(std::memory_order_acquire); }
    void SetStatusCode(int64_t status) { m_StatusCode.store(status, std::memory_order_release); }
    // 400 and up.
    bool IsError() const;
    // 300 to 308, 304 and 306 excepted.
    bool IsRedirect() const;
    // Neither a redirect nor 100 or 101.
    bool IsFinal() const;

    HeaderHelper& GetHeaders() { return m_Headers; }
    const HeaderHelper& GetHeaders() const { return m_Headers; }
    // One raw header line as a server sends it ("Name: value", line break
    // optional): the name must be a valid header name, the value loses the
    // spaces and tabs around it, and a repeated name joins its values. Status
    // lines, blank lines and lines without a valid name are passed over (false).
    bool AddHeaderLine(TextSpan line);

private:
    std::atomic<int64_t> m_StatusCode{0};
    HeaderHelper m_Headers;
};

// The responses of a request's transfer attempts, one record per attempt
// (the first transfer and each redirect hop). Records never move, so the
// transport of an attempt may fill its record while another thread reads the
// current status.
class ResponseHelper
{
public:
    ResponseHelper();
    ~ResponseHelper();
    ResponseHelper(const ResponseHelper&) = delete;
    ResponseHelper& operator=(const ResponseHelper&) = delete;

    // Owner's thread: appends a fresh record and makes it the current one.
    StatusHelper& Append();
    // The current record, null before the first attempt; any thread.
    StatusHelper* Last() const { return m_Last.load(std::memory_order_acquire); }
    uint64_t Count() const { return m_Records.size(); }
    StatusHelper& At(uint64_t index) const { return *m_Records[index]; }

private:
    dynamic_array<StatusHelper*> m_Records;
    std::atomic<StatusHelper*> m_Last{nullptr};
};

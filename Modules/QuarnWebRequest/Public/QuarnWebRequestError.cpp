/*
 * Turns numeric results into fixed English texts through two constant tables, one for the module's
 * own error codes and one for HTTP status codes. The error table is dense and indexed directly,
 * while the status table has gaps and is searched. The two lookups differ on a miss: an error code
 * outside the table gives null, which a caller must check, whereas an unlisted status still gives
 * a text. The returned pointers refer to string literals, so they stay valid and must not be
 * freed.
 */
#include "Modules/QuarnWebRequest/Public/QuarnWebRequestError.h"

namespace
{
// Indexed by code minus kWebErrorUnknown, so the order has to follow the enum. With the first code
// at 2, an abort (17) reads entry 15, "Request aborted".
const char* const kWebErrorTexts[] = {
    "Unknown Error",
    "Backend Initialization Error",
    "Unsupported Protocol",
    "Malformed URL",
    "Cannot resolve proxy",
    "Cannot resolve destination host",
    "Cannot connect to destination host",
    "Access denied",
    "Generic/unknown HTTP error",
    "Unable to write data",
    "Unable to read data",
    "Out of memory",
    "Request timeout",
    "Error during HTTP POST transmission",
    "Unable to complete SSL connection",
    "Request aborted",
    "Redirect limit exceeded",
    "Received no data in response",
    "Destination host does not support SSL",
    "Failed to transmit data",
    "Failed to receive data",
    "Destination host has an erroneous SSL certificate",
    "Unable to load SSL Cipher for verification",
    "SSL CA certificate error",
    "Unrecognized content-encoding",
    "Login failed",
    "SSL shutdown failed",
    "Redirect limit is invalid",
    "Encountered invalid redirect (missing Location header?)",
    "Cannot modify request at this time",
    "Header name contains invalid characters",
    "Header value contains invalid characters",
    "Cannot override system-specified headers",
    "Request already transmitted",
    "Invalid HTTP Method",
    "Not implemented",
    "No Internet Connection",
};
// Catches a code added without its text or the reverse, but not two texts that have changed
// places.
static_assert(sizeof(kWebErrorTexts) / sizeof(kWebErrorTexts[0]) == kWebErrorNoInternetConnection - kWebErrorUnknown + 1);

struct HTTPStatusText
{
    int64_t status;
    const char* text;
};

// In ascending order of status.
const HTTPStatusText kHTTPStatusTexts[] = {
    {100, "Continue"},
    {101, "Switching Protocols"},
    {102, "Processing"},
    {200, "OK"},
    {201, "Created"},
    {202, "Accepted"},
    {203, "Non-Authoritative Information"},
    {204, "No Content"},
    {205, "Reset Content"},
    {206, "Partial Content"},
    {207, "Multi-Status"},
    {208, "Already Reported"},
    {226, "IM Used"},
    {300, "Multiple Choices"},
    {301, "Moved Permanently"},
    {302, "Found"},
    {303, "See Other"},
    {304, "Not Modified"},
    {305, "Use Proxy"},
    {307, "Temporary Redirect"},
    {308, "Permanent Redirect"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {402, "Payment Required"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Timeout"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Payload Too Large"},
    {414, "URI Too Long"},
    {415, "Unsupported Media Type"},
    {416, "Range Not Satisfiable"},
    {417, "Expectation Failed"},
    {418, "I'm a teapot"},
    {421, "Misdirected Request"},
    {422, "Unprocessable Entity"},
    {423, "Locked"},
    {424, "Failed Dependency"},
    {426, "Upgrade Required"},
    {428, "Precondition Required"},
    {429, "Too Many Requests"},
    {431, "Request Header Fields Too Large"},
    {451, "Unavailable For Legal Reasons"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},
    {505, "HTTP Version Not Supported"},
    {506, "Variant Also Negotiates"},
    {507, "Insufficient Storage"},
    {508, "Loop Detected"},
    {510, "Not Extended"},
    {511, "Network Authentication Required"},
};
} // namespace

const char* GetWebErrorString(int64_t code)
{
    // Success lies below the first entry, so it has no text and gives null like any other code out
    // of range.
    if (code < kWebErrorUnknown || code > kWebErrorNoInternetConnection)
        return nullptr;
    return kWebErrorTexts[code - kWebErrorUnknown];
}

const char* GetHTTPStatusString(int64_t status)
{
    for (const HTTPStatusText& entry : kHTTPStatusTexts)
    {
        if (entry.status == status)
            return entry.text;
        // Relies on the ascending order: 306 passes 305, meets 307 and stops there. An entry
        // placed after a larger status would never be found. A status above the last entry simply
        // runs off the end, with the same fallback text.
        if (entry.status > status)
            break;
    }
    return "Unknown HTTP status";
}

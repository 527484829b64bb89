// Request headers under the header rules and response header lines as a
// server sends them, from arbitrary bytes: the first line is a request
// header "name:value" (the first colon splits), every further line a
// response header line; the download handler then reads the response's type
// and length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include "Modules/QuarnWebRequest/Public/DownloadHandler.h"
#include "Modules/QuarnWebRequest/Public/WebRequestHeaders.h"

namespace
{
constexpr uint64_t kFuzzReservableBytes = uint64_t(64) << 20;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    size_t lineEnd = 0;
    while (lineEnd < size && text[lineEnd] != '\n')
        ++lineEnd;
    size_t colon = 0;
    while (colon < lineEnd && text[colon] != ':')
        ++colon;
    const TextSpan name(text, colon);
    const TextSpan value = colon < lineEnd ? TextSpan(text + colon + 1, lineEnd - colon - 1) : TextSpan();
    HeaderHelper request;
    if (CheckRequestHeader(name, value) == kWebErrorOK)
    {
        request.Set(name, value, true);
        const core::string* stored = request.Find(name);
        if (!stored || stored->size() != value.size())
            abort();
    }

    StatusHelper response;
    size_t start = lineEnd < size ? lineEnd + 1 : size;
    while (start < size)
    {
        size_t end = start;
        while (end < size && text[end] != '\n')
            ++end;
        response.AddHeaderLine(TextSpan(text + start, end - start + (end < size ? 1 : 0)));
        start = end + 1;
    }
    DownloadHandlerBuffer handler;
    handler.OnReceiveHeaders(response.GetHeaders());
    // Lengths the run's memory cap can reserve, and those the handler refuses to reserve ahead.
    const uint64_t length = handler.GetContentLength();
    if (length > kFuzzReservableBytes && length <= DownloadHandlerBuffer::kMaxReservedAhead)
        return 0;
    handler.OnReceiveContentLength(length);
    if (length <= DownloadHandlerBuffer::kMaxReservedAhead ? handler.GetReservedSize() < length : handler.GetReservedSize() != 0)
        abort();
    return 0;
}

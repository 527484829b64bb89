// Arbitrary bytes as the URL text a script sets, as a redirect's location and
// its base, and as form-encoded text: normalised, resolved and decoded; the
// form encoding must decode back to the bytes it was given.
#include <cstddef>
#include <cstdint>
#include <string>
#include "managed/QuarnWebRequestModule/QuarnWebRequestModuleTypes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string out, error;
    WebRequestText::NormalizeUrl(text, WebRequestText::kLocalBaseUrl, out, error);
    WebRequestText::RedirectTo("http://example.org/a/b?q", text, out, error);
    WebRequestText::RedirectTo(text, "../c", out, error);
    WebRequestText::URLDecode(text);
    if (WebRequestText::URLDecode(WebRequestText::URLEncode(text)) != text)
        __builtin_trap();
    return 0;
}

#include "Modules/QuarnWebRequest/Public/TransportiPhone.h"
#include "Runtime/Utilities/Word.h"

bool IsHTTPURL(const core::string& url)
{
    return BeginsWithCaseInsensitive(url.c_str(), "http://") || BeginsWithCaseInsensitive(url.c_str(), "https://");
}

bool TransportiPhone::CanRedirectTo(const core::string& url)
{
    // A hop to a file or another scheme would reach a transport not made for it.
    return IsHTTPURL(url);
}

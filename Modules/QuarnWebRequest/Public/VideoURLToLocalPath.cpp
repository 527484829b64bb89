/*
 * Sorts a video's URL text into file URL, other URL or plain path, and resolves all but the
 * second.
 */
#include "Modules/QuarnWebRequest/Public/VideoURLToLocalPath.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/ResolvePathThroughVFS.h"

namespace
{
constexpr char kVideoFileScheme[] = "file://";
constexpr size_t kVideoFileSchemeLength = sizeof(kVideoFileScheme) - 1;
} // namespace

core::string VideoURLToLocalPath(const core::string& url)
{
    const char* text = url.c_str();
    if (BeginsWithCaseInsensitive(text, kVideoFileScheme))
        return ResolvePathThroughVFS(text + kVideoFileSchemeLength);
    if (HasURLScheme(url))
        return url;
    return ResolvePathThroughVFS(text);
}

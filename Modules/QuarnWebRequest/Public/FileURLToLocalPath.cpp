/*
 * Turns file URLs and plain paths into local paths through the virtual file system, and returns
 * URLs of other schemes unchanged.
 */
#include "Modules/QuarnWebRequest/Public/FileURLToLocalPath.h"
#include <cctype>
#include <cstring>
#include <strings.h>
#include "Runtime/VirtualFileSystem/ResolvePathThroughVFS.h"

namespace
{
constexpr char kFileScheme[] = "file://";
constexpr size_t kFileSchemeLength = sizeof(kFileScheme) - 1;
} // namespace

bool HasURLScheme(const char* text)
{
    size_t i = 0;
    while (text[i] && std::isalpha(static_cast<unsigned char>(text[i])))
        ++i;
    return i > 0 && std::strncmp(text + i, "://", 3) == 0;
}

core::string FileURLToLocalPath(const core::string& url)
{
    const char* text = url.c_str();
    if (strncasecmp(text, kFileScheme, kFileSchemeLength) == 0)
        return ResolvePathThroughVFS(text + kFileSchemeLength);
    if (HasURLScheme(text))
        return url;
    return ResolvePathThroughVFS(text);
}

/*
 * Splits, joins and rewrites path text. The extension and last-component functions search
 * backwards through FindLast and copy the chosen part with MakeString, while the joiners append
 * into a reserved string. Only "/" counts as a separator; "\" has to be converted first, as
 * RebasePath does on its own copies. Most functions return new strings, but ReplaceBackslashes
 * edits in place and SkipPathPrefix returns a pointer into its input.
 */
#include "Runtime/Utilities/PathNameUtility.h"
#include <cstring>

namespace
{
// No valid index can equal this value, since an index is below the text's size.
constexpr uint64_t kNotFound = ~uint64_t(0);

core::string MakeString(const char* text, uint64_t length)
{
    return core::string(text, length, kMemString);
}

// The end is exclusive and i runs one above the index examined, so the unsigned counter stops at 0
// without wrapping.
uint64_t FindLast(TextSpan text, char c, uint64_t end)
{
    for (uint64_t i = end; i > 0; --i)
    {
        if (text[i - 1] == c)
            return i - 1;
    }
    return kNotFound;
}

uint64_t LastSeparator(TextSpan path)
{
    return FindLast(path, '/', path.size());
}
}

core::string AppendPathName(TextSpan a, TextSpan b)
{
    // The empty cases leave before a[a.size() - 1] and b[0] are read, and they add no separator.
    if (b.empty())
        return MakeString(a.data(), a.size());
    if (a.empty())
        return MakeString(b.data(), b.size());
    const bool aEnds = a[a.size() - 1] == '/';
    const bool bStarts = b[0] == '/';
    core::string result(kMemString);
    result.reserve(a.size() + b.size() + 1);
    result.assign(a.data(), a.size());
    // Drops one "/" when both sides bring one: "a/" and "/b" give "a/b".
    if (aEnds && bStarts)
        result.append(b.data() + 1, b.size() - 1);
    else
    {
        if (!aEnds && !bStarts)
            result.append("/", 1);
        result.append(b.data(), b.size());
    }
    return result;
}

core::string AppendPathNameExtension(TextSpan path, TextSpan extension)
{
    if (extension.empty())
        return MakeString(path.data(), path.size());
    core::string result(kMemString);
    result.reserve(path.size() + 1 + extension.size());
    result.assign(path.data(), path.size());
    // The dot is added unconditionally, so the extension is passed without one.
    result.append(".", 1);
    result.append(extension.data(), extension.size());
    return result;
}

core::string GetPathNameExtension(TextSpan path)
{
    const uint64_t dot = FindLast(path, '.', path.size());
    if (dot == kNotFound)
        return core::string(kMemString);
    const uint64_t slash = LastSeparator(path);
    // A dot before the last separator belongs to a directory: "v1.2/readme" has its dot at 2 and
    // its slash at 4, so there is no extension.
    if (slash != kNotFound && slash > dot)
        return core::string(kMemString);
    return MakeString(path.data() + dot + 1, path.size() - dot - 1);
}

core::string DeletePathNameExtension(TextSpan path)
{
    const uint64_t dot = FindLast(path, '.', path.size());
    const uint64_t slash = LastSeparator(path);
    if (dot == kNotFound || (slash != kNotFound && slash > dot))
        return MakeString(path.data(), path.size());
    // Cuts at the last dot only: "a.tar.gz" becomes "a.tar", and ".profile" becomes empty.
    return MakeString(path.data(), dot);
}

core::string DeleteLastPathNameComponent(TextSpan path)
{
    // For "a/b//" the end moves from 5 to 3, the slash is found at 1, and "a" is returned. A path
    // of separators alone ends at 0 and gives an empty string.
    uint64_t end = path.size();
    while (end > 0 && path[end - 1] == '/')
        --end;
    const uint64_t slash = FindLast(path, '/', end);
    if (slash == kNotFound)
        return core::string(kMemString);
    // Repeated separators before the last component go too, so "a//b" also gives "a".
    uint64_t parentEnd = slash;
    while (parentEnd > 0 && path[parentEnd - 1] == '/')
        --parentEnd;
    if (parentEnd == 0)
        return MakeString("/", 1);
    return MakeString(path.data(), parentEnd);
}

core::string GetLastPathNameComponent(TextSpan path)
{
    const uint64_t slash = LastSeparator(path);
    if (slash == kNotFound)
        return MakeString(path.data(), path.size());
    // Separators at the end are not skipped here, so "a/b/" gives an empty string, unlike in
    // DeleteLastPathNameComponent.
    return MakeString(path.data() + slash + 1, path.size() - slash - 1);
}

core::string GetPathAfterFirstSeparator(TextSpan path)
{
    const void* slash = path.empty() ? nullptr : memchr(path.data(), '/', path.size());
    if (!slash)
        return core::string(kMemString);
    const uint64_t offset = static_cast<uint64_t>(static_cast<const char*>(slash) - path.data()) + 1;
    return MakeString(path.data() + offset, path.size() - offset);
}

core::string StripLeadingSlash(TextSpan path)
{
    if (path.size() > 1 && path[0] == '/' && path[1] != '/')
        return MakeString(path.data() + 1, path.size() - 1);
    return MakeString(path.data(), path.size());
}

char* ReplaceBackslashes(char* path)
{
    for (; *path; ++path)
    {
        if (*path == '\\')
            *path = '/';
    }
    return path;
}

void ReplaceBackslashes(core::string& path)
{
    if (!memchr(path.c_str(), '\\', path.size()))
        return;
    char* p = path.begin();
    for (uint64_t i = 0; i < path.size(); ++i)
    {
        if (p[i] == '\\')
            p[i] = '/';
    }
}

const char* SkipPathPrefix(const char* text, const char* prefix, size_t prefixLength, bool anchored)
{
    const char* p = text;
    if (anchored)
    {
        // strncmp stops at a NUL shared by both strings, so strnlen also checks that the text
        // really has prefixLength characters before the pointer moves that far.
        if (strncmp(text, prefix, prefixLength) == 0 && strnlen(text, prefixLength) == prefixLength)
            p = text + prefixLength;
    }
    else if (prefixLength > 0)
    {
        for (const char* s = text; *s; ++s)
        {
            if (*s == prefix[0] && strncmp(s, prefix, prefixLength) == 0 && strnlen(s, prefixLength) == prefixLength)
            {
                p = s + prefixLength;
                break;
            }
        }
    }
    // Runs whether or not the prefix matched, so leading separators are skipped in either case.
    while (*p == '/')
        ++p;
    return p;
}

core::string RebasePath(TextSpan path, TextSpan oldRoot, TextSpan newRoot)
{
    core::string fixedPath(path, kMemString);
    core::string fixedNewRoot(newRoot, kMemString);
    ReplaceBackslashes(fixedPath);
    ReplaceBackslashes(fixedNewRoot);
    // The old root only contributes its length, which "\" to "/" keeps.
    const uint64_t skip = oldRoot.size() < fixedPath.size() ? oldRoot.size() : fixedPath.size();
    // The old root is not compared. With "old\x\y", "old" and "new\r", skip is 3, the rest is
    // "/x/y" and the result "new/r/x/y".
    return AppendPathName(fixedNewRoot, TextSpan(fixedPath.c_str() + skip, fixedPath.size() - skip));
}

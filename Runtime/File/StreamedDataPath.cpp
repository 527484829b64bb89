/*
 * Vets a path in one pass over its bytes, after refusing certain first characters and two handler
 * prefixes.
 */
#include "Runtime/File/StreamedDataPath.h"
#include <cstddef>

namespace
{
bool StartsWithIgnoringCase(TextSpan text, const char* prefix, size_t length)
{
    if (text.size() < length)
        return false;
    for (size_t i = 0; i < length; ++i)
    {
        char c = text.data()[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        // Only text is folded to lower case, so prefix must be given in lower case.
        if (c != prefix[i])
            return false;
    }
    return true;
}
}

bool IsSafeDataPath(TextSpan path)
{
    const char* text = path.data();
    const size_t size = path.size();
    if (size == 0 || text[0] == '/' || text[0] == '~')
        return false;
    if (StartsWithIgnoringCase(path, "res:", 4) || StartsWithIgnoringCase(path, "mem:", 4))
        return false;
    size_t componentStart = 0;
    // Runs one step past the last byte so the final component is tested too: in "a/.." the step i
    // = 4 finds length 4 - 2 = 2 and refuses, while "..." has length 3 and passes.
    for (size_t i = 0; i <= size; ++i)
    {
        if (i < size && (text[i] == '\0' || text[i] == '\\'))
            return false;
        if (i < size && text[i] != '/')
            continue;
        if (i - componentStart == 2 && text[componentStart] == '.' && text[componentStart + 1] == '.')
            return false;
        componentStart = i + 1;
    }
    return true;
}

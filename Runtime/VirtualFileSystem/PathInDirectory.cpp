#include "Runtime/VirtualFileSystem/PathInDirectory.h"
#include "Runtime/Containers/CoreString.h"

namespace
{
constexpr char kPathSeparator = '/';

char FoldAsciiCapital(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}
} // namespace

bool IsPathInDirectory(const core::string& path, const core::string& directory)
{
    uint64_t pathLength = path.size();
    uint64_t directoryLength = directory.size();
    if (directoryLength > 0 && directory[directoryLength - 1] == kPathSeparator)
        --directoryLength;
    if (pathLength > 0 && path[pathLength - 1] == kPathSeparator)
        --pathLength;
    if (pathLength < directoryLength)
        return false;
    if (directoryLength == 0)
        return true;
    // A separator facing any other character is a difference: the sorted
    // enumeration relies on the first entry past the directory testing false.
    for (uint64_t i = 0; i < directoryLength; ++i)
    {
        if (FoldAsciiCapital(path[i]) != FoldAsciiCapital(directory[i]))
            return false;
    }
    if (pathLength == directoryLength)
        return true;
    if (path[directoryLength] == kPathSeparator)
        return true;
    // Only a directory that ended in two separators still ends in one here.
    return directory[directoryLength - 1] == kPathSeparator;
}

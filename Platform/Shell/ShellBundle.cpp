/*
 * Keeps the path in one static buffer, so pointers handed out earlier show whatever was set last.
 */
#include "Platform/Shell/ShellBundle.h"
#include <climits>
#include <cstdio>

namespace
{
char gBundlePath[PATH_MAX];
} // namespace

const char* ShellMainBundlePath()
{
    return gBundlePath;
}

void ShellSetMainBundlePath(const char* path)
{
    std::snprintf(gBundlePath, sizeof(gBundlePath), "%s", path ? path : "");
}

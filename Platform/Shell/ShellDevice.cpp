/*
 * Describes the system through uname and the kit through a version text that tests can replace.
 * Feature tests go through ShellKitVersionAtLeast, which compares that text by
 * ShellCompareVersions, so "9.0" ranks below "12.0".
 */
#include "Platform/Shell/ShellDevice.h"
#include <cstdio>
#include <sys/utsname.h>

namespace
{
constexpr const char* kKitVersion = "12.0";
constexpr size_t kVersionSize = 65;

const char* gKitVersion = kKitVersion;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Compares the digit runs at a and b by value and moves both past them.
int CompareNumber(const char*& a, const char*& b)
{
    // Leading zeros carry no value: "007" and "7" compare equal.
    while (*a == '0')
        ++a;
    while (*b == '0')
        ++b;
    const char* startA = a;
    const char* startB = b;
    while (IsDigit(*a))
        ++a;
    while (IsDigit(*b))
        ++b;
    // Without leading zeros the longer run is the larger number, so 12 beats 9 and no run is too
    // long to compare.
    if (a - startA != b - startB)
        return (a - startA) < (b - startB) ? -1 : 1;
    for (const char *x = startA, *y = startB; x < a; ++x, ++y)
    {
        if (*x != *y)
            return *x < *y ? -1 : 1;
    }
    return 0;
}
} // namespace

const char* ShellDeviceSystemName()
{
    return "Linux";
}

const char* ShellDeviceSystemVersion()
{
    static char sRelease[kVersionSize];
    // The initialiser runs once, on the first call; if uname fails, the zeroed buffer stays an
    // empty string.
    static const bool sRead = [] {
        utsname name;
        if (uname(&name) == 0)
            std::snprintf(sRelease, sizeof(sRelease), "%s", name.release);
        return true;
    }();
    (void)sRead;
    return sRelease;
}

const char* ShellKitVersion()
{
    return gKitVersion;
}

void SetShellKitVersionForTests(const char* version)
{
    gKitVersion = version ? version : kKitVersion;
}

bool ShellKitVersionAtLeast(const char* version)
{
    return ShellCompareVersions(gKitVersion, version) >= 0;
}

int ShellCompareVersions(const char* a, const char* b)
{
    // Null ranks below every text and equals another null.
    if (!a || !b)
        return a == b ? 0 : (a ? 1 : -1);
    while (*a && *b)
    {
        if (IsDigit(*a) && IsDigit(*b))
        {
            if (const int order = CompareNumber(a, b))
                return order;
            continue;
        }
        if (*a != *b)
            return static_cast<unsigned char>(*a) < static_cast<unsigned char>(*b) ? -1 : 1;
        ++a;
        ++b;
    }
    if (*a == *b)
        return 0;
    // The text with something left is the greater: "12.0" ranks above "12".
    return *a ? 1 : -1;
}

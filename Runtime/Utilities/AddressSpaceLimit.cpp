/*
 * Compares the process's mapped size with its soft RLIMIT_AS and appends the difference to a
 * message the caller has begun.
 */
#include "Runtime/Utilities/AddressSpaceLimit.h"
#include <sys/resource.h>
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstring>

bool AppendAddressSpaceCause(char* text, size_t capacity, const char* what)
{
    rlimit limit{};
    if (!text || getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return false;
    // The mapped size, in pages: the first figure of the process's statm.
    unsigned long pages = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    const bool read = statm && std::fscanf(statm, "%lu", &pages) == 1;
    if (statm)
        std::fclose(statm);
    // The text must already be terminated, with room for at least one more character; a longer
    // cause is cut at capacity and still returns true.
    const size_t length = std::strlen(text);
    if (!read || length + 1 >= capacity)
        return false;
    const uint64_t used = uint64_t(pages) * uint64_t(sysconf(_SC_PAGESIZE));
    // Clamped, since the unsigned difference would wrap if usage exceeded the limit.
    const uint64_t left = used < limit.rlim_cur ? limit.rlim_cur - used : 0;
    std::snprintf(text + length, capacity - length, ": out of memory for %s, %llu MiB of the address-space limit of %llu MiB left",
                  what ? what : "it", static_cast<unsigned long long>(left >> 20),
                  static_cast<unsigned long long>(uint64_t(limit.rlim_cur) >> 20));
    return true;
}

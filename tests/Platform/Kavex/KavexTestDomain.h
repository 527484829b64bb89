#pragma once
// Starts the root domain once for a test executable (on the main thread,
// where gtest runs the tests), and a stack scrubber for weak-handle tests.
#include <cstring>
#include "Platform/Kavex/KavexApi.h"

inline KavexDomain* EnsureKavexTestDomain()
{
    if (KavexDomain* domain = KavexDomainGet())
        return domain;
    return KavexDomainInit("KAVEX Root Domain");
}

// Overwrites the stack below the caller so that no stale copy of a pointer
// keeps an object alive for the conservative collector.
__attribute__((noinline)) inline void ScrubKavexTestStack()
{
    volatile char area[16384];
    memset(const_cast<char*>(area), 0, sizeof(area));
    asm volatile("" : : "r"(area) : "memory");
}

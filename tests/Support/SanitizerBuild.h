#pragma once
// Whether the test program is built with a sanitizer (address, thread or
// memory). These reserve terabytes of shadow address space at start-up and
// stop the program on an allocation larger than they serve, so tests of
// address-space limits and of allocations no system can give skip there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUARN_SANITIZER_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define QUARN_SANITIZER_BUILD 1
#endif
#endif
#ifndef QUARN_SANITIZER_BUILD
#define QUARN_SANITIZER_BUILD 0
#endif

inline constexpr bool kSanitizerBuild = QUARN_SANITIZER_BUILD != 0;

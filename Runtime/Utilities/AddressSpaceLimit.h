#pragma once
// The process's address-space limit (RLIMIT_AS, as `ulimit -v` sets it) and
// the room left under it. Under such a limit a request the system refuses
// (a thread's stack, a library's mapping) is refused for want of memory,
// whatever error the call gave: messages name that cause with these figures.
#include <cstddef>

// Appends ": out of memory for <what>, N MiB of the address-space limit of
// M MiB left" to the text (within capacity). Nothing without a limit, or
// when the room left cannot be read; false then.
bool AppendAddressSpaceCause(char* text, size_t capacity, const char* what);

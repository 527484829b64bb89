#pragma once
// The seek rule of files whose data has a fixed length: the target is the
// origin's base (start, position, or length for kSeekEnd) plus the offset,
// and must lie within [0, length]; seeking exactly to the end succeeds.
#include <cstdint>

// False, target untouched, for an unknown origin or a target outside the data.
bool BoundedSeekTarget(uint64_t position, uint64_t length, int64_t offset, int32_t origin, uint64_t& target);

#pragma once
// The bytes a streaming record names in its resource file, read at once for
// the readers that are given a destination for them.
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

struct StreamingInfo;

// Reads the record's range into destination (resized to it); false and
// nothing read for an empty path. The path comes from data: one that leaves
// the data folder, a file that cannot be opened or a range past its end is
// logged once and leaves destination empty.
bool ReadStreamedData(const StreamingInfo& info, dynamic_array<uint8_t>& destination);

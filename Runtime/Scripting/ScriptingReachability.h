#pragma once
// The managed half of unused-asset collection: which engine objects managed
// code can still reach. Roots are the static fields of every class and the
// managed instances of all script components; every reachable wrapper of an
// engine object names its native object as used.
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

namespace Scripting
{
// Appends the instance id of every native object whose wrapper is reachable,
// each once. Nothing without a scripting domain. Main thread.
void CollectObjectsUsedByManagedCode(dynamic_array<int32_t>& usedInstanceIDs);
} // namespace Scripting

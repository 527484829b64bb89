#pragma once
// Precompiled once for the managed code (the engine's managed modules and the
// game's scripts): the Kavex layer's headers it is written against and the
// standard headers it uses most. It holds no engine header: the managed
// namespaces repeat the engine's class names, and a file that opens one
// (QuarnEngine) would meet both. A unit still includes what it uses.
#include "Platform/Kavex/KavexClassBuilder.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

/*
 * Holds a constant-initialised flag, so no static constructor's write is lost.
 */
#include "tests/Support/LinkProbe.h"

bool gUnreferencedUnitInitialized = false;

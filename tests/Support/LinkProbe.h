#pragma once
// Set by a static object in a translation unit that nothing references; the
// build links libraries whole, so it must have run before main.
extern bool gUnreferencedUnitInitialized;

#pragma once
// The vertex layouts that units declare statically, and the shared cache of
// vertex-format objects they resolve to. No layout is declared yet.
#include <cstdint>

// Looks each declared layout up (or creates it) in the shared cache.
void ResolveStaticVertexFormats();
// Clears the resolved results.
void ForgetStaticVertexFormats();
bool AreStaticVertexFormatsResolved();
// Releases the device-side data of the shared cache.
void ReleaseVertexFormatCache();

#pragma once
// The vertex layouts of generated geometry, declared as static objects and
// resolved to shared vertex formats when graphics start, and the shared
// cache they resolve into.
class MeshVertexFormat;

// Position, colour, first texture coordinate (mask 0x19): most generated geometry.
extern MeshVertexFormat gVertexFormatPositionColorUV;
// Position and first texture coordinate (0x11).
extern MeshVertexFormat gVertexFormatPositionUV;
// Position, normal, tangent, colour, first texture coordinate (0x1F).
extern MeshVertexFormat gVertexFormatLit;
// The same with the second texture coordinate (0x3F).
extern MeshVertexFormat gVertexFormatLitUV2;
// TexCoord4 alone, Float32 x3 in stream 0 at offset 0 (skinning).
extern MeshVertexFormat gVertexFormatSkinTexCoord4;

// Looks each declared layout up (or creates it) in the shared cache.
void ResolveStaticVertexFormats();
// Clears the resolved results.
void ForgetStaticVertexFormats();
bool AreStaticVertexFormatsResolved();
// Destroys the shared cache with its formats.
void ReleaseVertexFormatCache();

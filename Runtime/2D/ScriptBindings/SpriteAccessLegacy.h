#pragma once
// The geometry of a sprite as scripts read it: managed copies of the
// positions (x and y), the 16-bit indices and the first texture coordinates.
// Geometry without the channel read (positions for the indices) gives an
// empty array.
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

class Sprite;

namespace SpriteAccessLegacy
{
ScriptingArrayPtr GetSpriteVertices(const Sprite& sprite);
ScriptingArrayPtr GetSpriteIndices(const Sprite& sprite);
// Prepares the render data (coordinates and buffers) first.
ScriptingArrayPtr GetSpriteUVs(Sprite& sprite);
} // namespace SpriteAccessLegacy

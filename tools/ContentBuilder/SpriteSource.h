#pragma once
// A Sprite source's import settings: the "sprite" member beside its fields
// (texture, rectangle, pivot, borders, pixels per unit, atlas tags), built
// into what an import gives: a full-rectangle quad of two triangles around
// the pivot in units, the offset of the pivot from the rectangle's centre,
// the texture rectangle and the position-to-texel transform.
#include <string>
#include "tools/ContentBuilder/JsonSource.h"

class ReferenceResolver;
class Sprite;

// Fields a sprite with a "sprite" member takes from it, not from its source.
bool IsSpriteSourceField(const std::string& name);

// False with the source's file and line: malformed or unknown members, a
// rectangle without area, borders wider than the rectangle, a texture
// reference that is not a Texture2D.
bool BuildSpriteSource(Sprite& sprite, const JsonValue& source, const std::string& fileName, ReferenceResolver& resolver,
                       ContentError& error);

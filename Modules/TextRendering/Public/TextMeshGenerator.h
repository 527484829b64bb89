#pragma once
// The cache of generated text meshes: text drawn every frame by the engine
// itself (the immediate-mode GUI, GUI text) is laid out once per text and
// settings and kept while it is asked for.
#include <cstdint>

namespace TextRendering
{
class TextMeshGenerator
{
public:
    // Destroys every cached generator.
    static void Flush();
};
} // namespace TextRendering

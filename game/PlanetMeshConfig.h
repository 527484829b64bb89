#pragma once
// "Game.dll": the mesh configuration of one planet: the chunk grid (N
// vertices per chunk edge), the texture kind with the map side of each
// quadtree level, and the N x N read-back texture and target the generator
// copies a chunk's heights through.
#include <cstdint>
#include "managed/CoreModule/CoreValueTypes.h"

namespace QuarnEngine
{
struct Texture2D;
struct RenderTexture;
} // namespace QuarnEngine

namespace Game
{
struct ChunkMeshConfig : KavexObject
{
    static constexpr int32_t kPresetCount = 5;
    static constexpr int32_t kKindCount = 5;
    // Used in place of a preset or kind outside 0..4.
    static constexpr int32_t kFallbackChoice = 2;

    uint16_t resolution; // N
    uint16_t textureSize;
    uint16_t readbackSize; // N
    uint16_t spanA;
    uint16_t spanB;
    uint16_t vertexCount; // N x N
    KavexArrayOf<uint16_t>* mapSizes; // map side by level
    QuarnEngine::Texture2D* readbackTexture;
    QuarnEngine::RenderTexture* readbackTarget;

    void ctor(int32_t preset, int32_t kind, bool smooth);
    static ChunkMeshConfig* New(int32_t preset, int32_t kind, bool smooth);
    // The grid and map-size fields alone; a preset or kind outside 0..4 logs
    // one error and takes 2.
    void ApplySizes(int32_t preset, int32_t kind);
    // The map side of a chunk at this level: the last entry serves all deeper levels.
    uint16_t GetIndexClamped(int32_t level);
    uint16_t get_LastIndex();
    // Destroys the read-back texture and target when present.
    void Release();
    void Touch() {}

    uint16_t get_Resolution() { return resolution; }
    uint16_t get_TextureSize() { return textureSize; }
    uint16_t get_ReadbackSize() { return readbackSize; }
    uint16_t get_SpanA() { return spanA; }
    uint16_t get_SpanB() { return spanB; }
    uint16_t get_VertexCount() { return vertexCount; }
    QuarnEngine::Texture2D* get_ReadbackTexture() { return readbackTexture; }
    QuarnEngine::RenderTexture* get_ReadbackTarget() { return readbackTarget; }

private:
    void MakeReadbackTargets(bool smooth);
};
} // namespace Game

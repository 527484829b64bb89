#pragma once
// One slot of the renderer scene as culling reads it.
#include <cstdint>

class BaseRenderer;

// Index of a slot in the renderer scene; -1: not in the scene.
using SceneHandle = int32_t;
constexpr SceneHandle kInvalidSceneHandle = -1;

// Scene-node flags: bits 0-27 LOD group index (0 none), 28 a component handles
// "OnWillRenderObject", 29 removal pending, 30-31 shadow-casting mode.
constexpr uint32_t kSceneNodeLODGroupMask = 0x0fffffffu;
constexpr uint32_t kSceneNodeWillRenderObjectBit = 1u << 28;
constexpr uint32_t kSceneNodeRemovalPendingBit = 1u << 29;
constexpr uint32_t kSceneNodeShadowModeShift = 30;
constexpr uint32_t kShadowCastingModeShadowsOnly = 3;

struct SceneNode
{
    BaseRenderer* renderer = nullptr;
    int32_t layer = 0;
    // Index in occlusion-culling data; always -1 (no such data).
    int32_t staticIndex = -1;
    uint16_t lodDataIndex = 0;
    uint8_t lodMask = 0;
    uint8_t dynamicOccludee = 1;
    uint32_t flags = 0;

    uint32_t GetLODGroupIndex() const { return flags & kSceneNodeLODGroupMask; }
    uint32_t GetShadowCastingMode() const { return flags >> kSceneNodeShadowModeShift; }
    bool IsRemovalPending() const { return (flags & kSceneNodeRemovalPendingBit) != 0; }
};

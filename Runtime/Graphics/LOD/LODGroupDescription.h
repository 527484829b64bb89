#pragma once
// What the LOD group manager reads of a LOD group: its LODs (screen-relative
// transition height, fade transition width, renderers), reference point and
// size in the space of its transform, and how it fades. Whoever owns a group
// fills this record and hands it to the manager.
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

class BaseRenderer;
class Transform;
enum RendererKind : uint8_t;

constexpr int32_t kMaximumLODLevels = 8;

enum LODFadeMode : int32_t
{
    kLODFadeModeNone = 0,
    kLODFadeModeCrossFade = 1,
    kLODFadeModeGeometry = 2,
};

struct LODGroupLevel
{
    // Fraction of the screen height below which the next LOD takes over.
    float screenRelativeHeight = 0.0f;
    float fadeTransitionWidth = 0.0f;
    dynamic_array<BaseRenderer*> renderers{kMemRenderer};
};

struct LODGroupDescription
{
    // Context of the group's warnings; 0 for none.
    int32_t instanceID = 0;
    // Null: the reference point and size are taken as world values.
    Transform* transform = nullptr;
    Vector3f localReferencePoint = Vector3f(0, 0, 0);
    float size = 1.0f;
    int32_t lodCount = 0;
    LODGroupLevel lods[kMaximumLODLevels];
    int32_t fadeMode = kLODFadeModeNone;
    bool animateCrossFading = false;
    // With this flag a last LOD whose single renderer is of billboardKind
    // counts as a billboard LOD, as one of kind kRendererBillboard always does.
    bool lastLODIsBillboard = false;
    RendererKind billboardKind = RendererKind(0);
    // -1: none.
    int32_t forcedLOD = -1;
    // The group's record in its manager; 0 while it has none.
    int32_t recordIndex = 0;
    // Told when the manager moves the group to another record (another's
    // removal filled the gap): whoever copied the index refreshes it.
    void (*recordMoved)(LODGroupDescription& group) = nullptr;

    // Bit i set when LOD i lists the renderer.
    uint8_t GetLODMask(const BaseRenderer& renderer) const;
    // Takes the renderer out of every LOD that lists it (the last entry moves into its place).
    void RemoveRenderer(const BaseRenderer& renderer);
};

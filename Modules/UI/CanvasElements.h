#pragma once
// A canvas's elements: one per canvas renderer it draws (two for a renderer with a pop pass), plus
// a placeholder per nested canvas. Renderers write them once per frame; the canvas's jobs read them.
#include <cstdint>
#include "Runtime/Graphics/Mesh/MeshTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

class SharedMeshData;

namespace UI
{
constexpr int32_t kMaxCanvasMaterialSlots = 8;

// Bits of the canvas's element flag word.
enum CanvasElementFlags : uint16_t
{
    kCanvasBatchesDirty = 2,
    kCanvasElementOrderDirty = 4,
};

// The four-lane forms of a canvas-space rectangle: low (minX, minY, -maxX, -maxY) and high
// (maxX, maxY, -minX, -minY). A overlaps B exactly when every lane of A's low form is below B's high.
struct CanvasRectForms
{
    float low[4];
    float high[4];
};

inline bool CanvasRectsOverlap(const CanvasRectForms& a, const CanvasRectForms& b)
{
    return a.low[0] < b.high[0] && a.low[1] < b.high[1] && a.low[2] < b.high[2] && a.low[3] < b.high[3];
}

CanvasRectForms MakeCanvasRectForms(const Vector3f& min, const Vector3f& max);

struct CanvasElement
{
    int32_t materialIDs[kMaxCanvasMaterialSlots] = {};
    SubMesh subMeshes[kMaxCanvasMaterialSlots] = {};
    int32_t slotCount = 0;
    int32_t mainTextureID = 0;
    int32_t alphaTextureID = 0;
    float texelSize[4] = {};
    SharedMeshData* meshData = nullptr; // one counted reference
    uint32_t elementIndex = 0;
    Matrix4x4f transform = Matrix4x4f::identity;
    Vector3f localMin{0.0f, 0.0f, 0.0f};
    Vector3f localMax{0.0f, 0.0f, 0.0f};
    Vector3f canvasMin{INFINITY, INFINITY, INFINITY};
    Vector3f canvasMax{-INFINITY, -INFINITY, -INFINITY};
    CanvasRectForms rect{};
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float inheritedAlpha = 1.0f;
    float clipRect[4] = {};
    uint8_t alphaOnly = 0;
    uint8_t clipEnabled = 0;
    uint8_t nestedCanvas = 0;
    uint8_t flat = 1;
    uint8_t cull = 0;
    uint8_t cullTransparentMesh = 0;
};

class CanvasElementList;

// Held by a canvas renderer for its main and its pop element; unbound = {null, -1, -1, -1}.
struct CanvasElementHandle
{
    CanvasElementList* list = nullptr;
    int32_t elementIndex = -1;
    int32_t handleIndex = -1;
    int32_t absoluteDepth = -1;

    bool IsBound() const { return list != nullptr; }
    void Unbind() { *this = CanvasElementHandle(); }
};

class CanvasElementList
{
public:
    CanvasElementList();
    ~CanvasElementList();
    CanvasElementList(const CanvasElementList&) = delete;
    CanvasElementList& operator=(const CanvasElementList&) = delete;

    // Appends a default element for the handle and binds it; batches and order become dirty.
    void Add(CanvasElementHandle& handle);
    // Releases the handle's element mesh and unbinds it; the element stays until the next rebuild.
    void Remove(CanvasElementHandle& handle);
    // Appends an element that no handle owns: the placeholder of a nested canvas.
    CanvasElement& AddPlaceholder();
    // Unbinds every handle, releases every mesh and empties the list.
    void Clear();

    CanvasElement& GetElement(const CanvasElementHandle& handle) { return m_Elements[handle.elementIndex]; }
    dynamic_array<CanvasElement>& GetElements() { return m_Elements; }
    // One entry per handle ever added since the last clear; null where the handle was removed.
    const dynamic_array<CanvasElementHandle*>& GetHandles() const { return m_Handles; }
    uint64_t GetElementCount() const { return m_Elements.size(); }
    bool IsEmpty() const { return m_Elements.empty(); }

    uint32_t GetVertexTotal() const { return m_VertexTotal; }
    uint32_t GetIndexTotal() const { return m_IndexTotal; }
    // Replaces one contributor's share of the totals.
    void ReplaceContribution(uint32_t& stored, uint32_t replacement, bool vertices);

    uint16_t GetFlags() const { return m_Flags; }
    void SetFlags(uint16_t flags) { m_Flags |= flags; }
    void ClearFlags(uint16_t flags) { m_Flags &= static_cast<uint16_t>(~flags); }

private:
    dynamic_array<CanvasElementHandle*> m_Handles;
    dynamic_array<CanvasElement> m_Elements;
    uint32_t m_VertexTotal;
    uint32_t m_IndexTotal;
    uint16_t m_Flags;
};
} // namespace UI

/*
 * Keeps a canvas's flat list of elements, the handles bound to them, and running vertex and index
 * totals. Add ties a handle to a new slot by index, while placeholders take a slot without a
 * handle. Removal leaves slots in place so that other indices stay valid, and only Clear empties
 * the arrays. Adding or removing marks both batches and element order dirty.
 */
#include "Modules/UI/CanvasElements.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"

namespace UI
{
namespace
{
void ReleaseElementMesh(CanvasElement& element)
{
    if (element.meshData)
        element.meshData->Release();
    element.meshData = nullptr;
}
} // namespace

CanvasRectForms MakeCanvasRectForms(const Vector3f& min, const Vector3f& max)
{
    // Negating one corner lets a single four-way "less or equal" test one rectangle's first form
    // against another's second form for overlap. Min (0, 0) and max (10, 5) give {0, 0, -10, -5}
    // and {10, 5, 0, 0}.
    return CanvasRectForms{{min.x, min.y, -max.x, -max.y}, {max.x, max.y, -min.x, -min.y}};
}

CanvasElementList::CanvasElementList() : m_Handles(kMemRenderer), m_Elements(kMemRenderer), m_VertexTotal(0), m_IndexTotal(0), m_Flags(0) {}

CanvasElementList::~CanvasElementList()
{
    Clear();
}

void CanvasElementList::Add(CanvasElementHandle& handle)
{
    handle.list = this;
    handle.elementIndex = static_cast<int32_t>(m_Elements.size());
    // The two indices drift apart once a placeholder is added: handle, placeholder, handle gives
    // elements 0 and 2 but handles 0 and 1.
    handle.handleIndex = static_cast<int32_t>(m_Handles.size());
    m_Elements.push_back(CanvasElement());
    m_Elements.back().elementIndex = static_cast<uint32_t>(handle.elementIndex);
    m_Handles.push_back(&handle);
    m_Flags |= kCanvasBatchesDirty | kCanvasElementOrderDirty;
}

CanvasElement& CanvasElementList::AddPlaceholder()
{
    m_Elements.push_back(CanvasElement());
    m_Elements.back().elementIndex = static_cast<uint32_t>(m_Elements.size() - 1);
    m_Elements.back().nestedCanvas = 1;
    m_Flags |= kCanvasBatchesDirty | kCanvasElementOrderDirty;
    return m_Elements.back();
}

void CanvasElementList::Remove(CanvasElementHandle& handle)
{
    if (handle.list == this)
    {
        ReleaseElementMesh(m_Elements[handle.elementIndex]);
        // The slot is nulled, not erased, so the indices stored in the other handles still fit.
        m_Handles[handle.handleIndex] = nullptr;
        handle.Unbind();
    }
    m_Flags |= kCanvasBatchesDirty | kCanvasElementOrderDirty;
}

void CanvasElementList::Clear()
{
    for (CanvasElementHandle* handle : m_Handles)
    {
        if (handle && handle->list == this)
            handle->Unbind();
    }
    for (CanvasElement& element : m_Elements)
        ReleaseElementMesh(element);
    m_Handles.clear();
    m_Elements.clear();
    m_VertexTotal = 0;
    m_IndexTotal = 0;
    m_Flags = 0;
}

void CanvasElementList::ReplaceContribution(uint32_t& stored, uint32_t replacement, bool vertices)
{
    if (stored == replacement)
        return;
    uint32_t& total = vertices ? m_VertexTotal : m_IndexTotal;
    // Swaps one element's share of the total: 100 with 30 replaced by 50 becomes 120. The test
    // keeps the unsigned subtraction from wrapping below zero.
    total = (total > stored ? total - stored : 0) + replacement;
    stored = replacement;
}
} // namespace UI

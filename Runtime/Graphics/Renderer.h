#pragma once
// The base of every component that draws (class 25): its material slots, the
// shadow flags, sorting, the enabled flag and the static batch root it was
// batched under (no reference of its own). No renderer scene is in this build, so
// a renderer is never registered there (scene index -1) and nothing is
// mirrored into a scene node.
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/dynamic_array.h"

class Material;

// The low two bits of a shadow-casting mode are stored (0 off .. 3 shadows only).
enum ShadowCastingMode : int32_t
{
    kShadowCastingOff = 0,
    kShadowCastingOn = 1,
    kShadowCastingTwoSided = 2,
    kShadowCastingShadowsOnly = 3,
};

class Renderer : public Component
{
public:
    Renderer(MemLabelId label, ObjectCreationMode mode);
    ~Renderer() override = default;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    bool HasEnabledFlag() const override { return true; }
    bool GetEnabled() const override { return m_Enabled; }
    void SetEnabled(bool enabled) override { m_Enabled = enabled; }

    // Material slots.
    virtual int32_t GetMaterialCount() const { return static_cast<int32_t>(m_Materials.size()); }
    virtual int32_t GetMaterialInstanceID(int32_t slot) const;
    // Out-of-range slots are ignored.
    virtual void SetMaterialInstanceID(int32_t slot, int32_t instanceID);
    // New slots are empty.
    virtual void SetMaterialCount(int32_t count);
    // The slot's material resolved; null for an empty, missing or out-of-range slot.
    Material* GetMaterial(int32_t slot) const;
    // The slot's material instanced for this renderer: stored into the slot
    // (growing the list to slot + 1) when a new instance was made.
    Material* GetAndAssignInstantiatedMaterial(int32_t slot, bool dontLogEditMode);

    // Flags word: bits 6-7 the shadow-casting mode, bit 8 receive shadows.
    uint32_t GetFlags() const { return m_Flags; }
    void SetShadowCastingMode(int32_t mode);
    int32_t GetShadowCastingMode() const { return static_cast<int32_t>((m_Flags >> kShadowModeShift) & 3u); }
    void SetReceiveShadows(bool receive);
    bool GetReceiveShadows() const { return (m_Flags & kReceiveShadowsBit) != 0; }

    // The layer value is relative to the default sorting layer.
    int16_t GetSortingLayerValue() const { return m_SortingLayer; }
    void SetSortingLayerValue(int16_t value) { m_SortingLayer = value; }
    int16_t GetSortingOrder() const { return m_SortingOrder; }
    void SetSortingOrder(int16_t order) { m_SortingOrder = order; }
    // The unique id of the renderer's sorting layer; 0 when out of range.
    uint32_t GetSortingLayerID() const;

    void SetStaticBatchRoot(PPtr<Object> root) { m_StaticBatchRoot = root; }
    PPtr<Object> GetStaticBatchRoot() const { return m_StaticBatchRoot; }

    // The renderer's index in the renderer scene; -1 while not registered.
    int32_t GetSceneHandle() const { return m_SceneHandle; }

    // Set when the bounds must be computed again; the bounds update clears it.
    void MarkBoundsDirty() { m_BoundsDirty = true; }
    bool AreBoundsDirty() const { return m_BoundsDirty; }
    void ClearBoundsDirty() { m_BoundsDirty = false; }

    DECLARE_OBJECT_TRANSFER();

private:
    static constexpr uint32_t kShadowModeShift = 6;
    static constexpr uint32_t kShadowModeMask = 3u << kShadowModeShift;
    static constexpr uint32_t kReceiveShadowsBit = 1u << 8;

    dynamic_array<PPtr<Material>> m_Materials;
    PPtr<Object> m_StaticBatchRoot;
    uint32_t m_Flags;
    int16_t m_SortingLayer = 0;
    int16_t m_SortingOrder = 0;
    int32_t m_SceneHandle = -1;
    bool m_Enabled = true;
    bool m_BoundsDirty = true;
};

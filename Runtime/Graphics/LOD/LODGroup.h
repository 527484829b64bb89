#pragma once
// The component that groups renderers into levels of detail (class 205): up
// to eight LODs, each a screen-relative height below which the next takes over
// and the renderers it shows. While live it hands its description to the LOD
// group manager and tells each listed renderer its group, so that culling
// draws a renderer only in the LODs the camera's distance picks.
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/TriviallyRelocatable.h"
#include "Runtime/Graphics/LOD/LODGroupDescription.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

class Renderer;

// One LOD as stored.
struct LODGroupLOD
{
    static const char* GetTypeString() { return "LOD"; }
    float screenRelativeHeight = 0.0f;
    float fadeTransitionWidth = 0.0f;
    dynamic_array<PPtr<Renderer>> renderers{kMemRenderer};

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Its renderer list holds no pointer into the record itself.
template <>
struct IsTriviallyRelocatable<LODGroupLOD> : std::true_type
{
};

class LODGroup : public Behaviour
{
public:
    LODGroup(MemLabelId label, ObjectCreationMode mode);
    ~LODGroup() override = default;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    void AwakeFromLoad(int32_t mode) override;
    void CleanupBeforeDelete() override;

    // Replaces the LODs (at most eight are kept); a live group re-registers.
    void SetLODs(const dynamic_array<LODGroupLOD>& lods);
    const dynamic_array<LODGroupLOD>& GetLODs() const { return m_LODs; }
    void SetLocalReferencePoint(const Vector3f& point) { m_LocalReferencePoint = point; }
    void SetSize(float size) { m_Size = size; }
    const LODGroupDescription& GetDescription() const { return m_Description; }

    DECLARE_OBJECT_TRANSFER();

protected:
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    static void OnRecordMoved(LODGroupDescription& group);
    // Gives every renderer that listed names the group (null: none).
    static void TellRenderers(const LODGroupDescription& listed, LODGroupDescription* group);

    Vector3f m_LocalReferencePoint = Vector3f(0, 0, 0);
    float m_Size = 1.0f;
    int32_t m_FadeMode = kLODFadeModeNone;
    bool m_AnimateCrossFading = false;
    bool m_LastLODIsBillboard = false;
    dynamic_array<LODGroupLOD> m_LODs{kMemRenderer};
    LODGroupDescription m_Description;
};

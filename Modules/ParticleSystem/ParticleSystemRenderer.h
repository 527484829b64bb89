#pragma once
// The renderer of a particle system (kind 7). It keeps what the particle core
// tells it (whether the system plays, transform and bounds changes) and its
// render mode and mesh slots; it draws nothing until particle geometry is in
// the build.
#include <cstdint>
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/Vector3.h"

class ParticleSystemRenderer : public Renderer
{
public:
    static constexpr int kMeshSlotCount = 4;

    ParticleSystemRenderer(MemLabelId label, ObjectCreationMode mode);

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    // The particle system started or stopped playing.
    void SetVisible(bool playing) { m_SystemPlaying = playing; }
    bool IsSystemPlaying() const { return m_SystemPlaying; }
    void OnTransformChanged() { ++m_TransformNotices; }
    void OnBoundsChanged() { ++m_BoundsNotices; }
    int32_t GetTransformNotices() const { return m_TransformNotices; }
    int32_t GetBoundsNotices() const { return m_BoundsNotices; }
    // In the renderer scene, its visibility bit from the last culling.
    bool IsInRendererScene() const { return GetSceneHandle() >= 0; }

    // 0 billboards, 1 stretched billboards, 4 meshes.
    int32_t GetRenderMode() const { return m_RenderMode; }
    void SetRenderMode(int32_t mode) { m_RenderMode = mode; }
    // Instance ids of the meshes of mesh particles; 0 is an empty slot.
    int32_t GetMeshInstanceID(int slot) const { return m_Meshes[slot]; }
    void SetMeshInstanceID(int slot, int32_t instanceID) { m_Meshes[slot] = instanceID; }
    // How far a stretched billboard trails behind: per unit of speed, and per
    // unit of start size along its motion.
    float GetVelocityScale() const { return m_VelocityScale; }
    float GetLengthScale() const { return m_LengthScale; }
    void SetStretchScales(float velocityScale, float lengthScale)
    {
        m_VelocityScale = velocityScale;
        m_LengthScale = lengthScale;
    }
    // The particles' offset from their position, in units of their size.
    const Vector3f& GetPivot() const { return m_Pivot; }
    void SetPivot(const Vector3f& pivot) { m_Pivot = pivot; }
    int32_t GetMeshCount() const;

    // A geometry job reading the system's buffers depends on its update.
    static void PushFenceHolder(const JobFence& fence);

    DECLARE_OBJECT_TRANSFER();

private:
    int32_t m_RenderMode;
    int32_t m_Meshes[kMeshSlotCount];
    // Not stored yet: the renderer's drawing settings arrive with its geometry.
    float m_VelocityScale = 0.0f;
    float m_LengthScale = 2.0f;
    Vector3f m_Pivot = Vector3f(0.0f, 0.0f, 0.0f);
    bool m_SystemPlaying;
    int32_t m_TransformNotices;
    int32_t m_BoundsNotices;
};

#pragma once
// The project-wide 2D physics settings (manager table slot 14): the gravity
// and iteration counts every 2D scene steps with, the 2D library's tunables
// and job options (pushed into the library's process-wide record after a
// reset or a load), the query and callback options and the 32 x 32 layer
// collision matrix.
#include <cstdint>
#include "External/Rigid2D/Rigid2D/Common/r2Settings.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialize/TransferFunctionsFwd.h"
#include "Runtime/Utilities/dynamic_array.h"

class Physics2DSettings : public GlobalGameManager
{
public:
    static constexpr int32_t kPersistentTypeID = 19;
    static constexpr int32_t kSerializedVersion = 4;
    static constexpr int32_t kLayerCount = 32;
    // A stored count beyond this would stall every fixed step.
    static constexpr int32_t kMaximumIterations = 1000;
    static constexpr int32_t kMaximumJobCount = 1000000;

    Physics2DSettings(MemLabelId label, ObjectCreationMode mode);
    ~Physics2DSettings() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    void Reset() override;
    void AwakeFromLoad(int32_t mode) override;
    // Applies the clamps of every field; a non-finite float takes its default.
    void CheckConsistency() override;
    // Rewrites the library's tunables and job options from these settings.
    void PushTunables() const;
    DECLARE_OBJECT_TRANSFER();

    // True when bit layer2 of entry layer1 is clear; false (after an error) outside 0..31.
    bool GetIgnoreLayerCollision(int32_t layer1, int32_t layer2) const;
    // Whether the matrix lets the layers meet, without a message: layers outside 0..31 meet.
    bool LayersCollideQuietly(int32_t layer1, int32_t layer2) const;
    bool GetAutoSyncTransforms() const { return m_AutoSyncTransforms; }
    void SetAutoSyncTransforms(bool sync) { m_AutoSyncTransforms = sync; }
    bool GetQueriesHitTriggers() const { return m_QueriesHitTriggers; }

    Vector2f m_Gravity;
    PPtr<Object> m_DefaultMaterial;
    int32_t m_VelocityIterations;
    int32_t m_PositionIterations;
    float m_VelocityThreshold;
    float m_MaxLinearCorrection;
    float m_MaxAngularCorrection;
    float m_MaxTranslationSpeed;
    float m_MaxRotationSpeed;
    float m_BaumgarteScale;
    float m_BaumgarteTimeOfImpactScale;
    float m_TimeToSleep;
    float m_LinearSleepTolerance;
    float m_AngularSleepTolerance;
    float m_DefaultContactOffset;
    PhysicsJobOptions2D m_JobOptions;
    bool m_AutoSimulation;
    bool m_QueriesHitTriggers;
    bool m_QueriesStartInColliders;
    // Stored and loaded; nothing reads it.
    bool m_CallbacksOnDisable;
    bool m_ReuseCollisionCallbacks;
    bool m_AutoSyncTransforms;
    // Entry i, bit j set: layers i and j may collide.
    dynamic_array<uint32_t> m_LayerCollisionMatrix;
};

Physics2DSettings& GetPhysics2DSettings();
// Null while no settings object is in the manager table.
Physics2DSettings* GetPhysics2DSettingsPtr();
// The job options as a fresh settings object holds them.
PhysicsJobOptions2D DefaultPhysics2DJobOptions();

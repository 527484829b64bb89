#pragma once
// The experience kind: manifest array "experience" (singular). The provider
// fills the play area's boundary and signals changes from any thread; the
// pump (list 6) turns the signals into at most one event of each kind per frame.
#include <atomic>
#include <cstdint>
#include "Modules/XR/Subsystems/XRSubsystemKind.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

// Plug-in ABI, 32 bytes: three functions of script operations not offered
// here (all required), never called.
struct QuarnXRExperienceProvider
{
    void* userData;
    int32_t (*FirstFunction)(QuarnSubsystemHandle handle, void* userData);
    int32_t (*SecondFunction)(QuarnSubsystemHandle handle, void* userData);
    int32_t (*ThirdFunction)(QuarnSubsystemHandle handle, void* userData);
};
static_assert(sizeof(QuarnXRExperienceProvider) == 32);

// Plug-in ABI: the table under the experience kind's GUID.
struct IQuarnXRExperience
{
    int32_t (*RegisterLifecycleProvider)(const char* pluginName, const char* id, const QuarnLifecycleProvider* provider);
    int32_t (*RegisterExperienceProvider)(QuarnSubsystemHandle handle, const QuarnXRExperienceProvider* provider);
    // 2 for a null handle, a boundary handle other than the handle or a
    // non-null *out; else the boundary becomes count zeroed points, *out the first.
    int32_t (*AllocateBoundary)(QuarnSubsystemHandle handle, QuarnSubsystemHandle boundary, uint32_t count, Vector3f** out);
    void (*NotifyExperienceTypeChanged)(QuarnSubsystemHandle handle);
    void (*NotifyBoundaryChanged)(QuarnSubsystemHandle handle);
};
static_assert(sizeof(IQuarnXRExperience) == 40);

struct XRExperienceKind
{
    static constexpr const char* kArrayName = "experience";
    static constexpr const char* kDescriptorClass = "XRExperienceSubsystemDescriptor";
    static constexpr const char* kManagedClass = "QuarnEngine.Experimental.XR.XRExperienceSubsystem";
    static constexpr const char* kManagedDescriptorClass = "QuarnEngine.Experimental.XR.XRExperienceSubsystemDescriptor";
    static constexpr uint32_t kLegacyVRRoles = 0;
    struct Fields
    {
        void Read(JSONRead& /*reader*/) {}
    };
    static void RegisterInterface();
};

class XRExperienceSubsystem final : public XRKindSubsystem<XRExperienceKind>
{
public:
    XRExperienceSubsystem();

    // Discards the notifications made while stopped.
    int32_t Start() override;
    void Stop() override;
    // Frees the boundary's storage.
    void Shutdown() override;

    int32_t RegisterExperienceProvider(const QuarnXRExperienceProvider* provider);
    int32_t AllocateBoundary(QuarnSubsystemHandle boundary, uint32_t count, Vector3f** out);
    // Any thread.
    void NotifyExperienceTypeChanged() { m_ExperienceTypeChanged.store(1, std::memory_order_release); }
    void NotifyBoundaryChanged() { m_BoundaryChanged.store(1, std::memory_order_release); }
    // List 6.
    void Pump();

    const QuarnXRExperienceProvider& GetProvider() const { return m_Provider; }
    const dynamic_array<Vector3f>& GetBoundary() const { return m_Boundary; }
    bool IsExperienceTypeDirty() const { return m_ExperienceTypeDirty != 0; }
    bool IsBoundaryDirty() const { return m_BoundaryDirty != 0; }

private:
    QuarnXRExperienceProvider m_Provider;
    dynamic_array<Vector3f> m_Boundary;
    uint8_t m_ExperienceTypeDirty = 1;
    uint8_t m_BoundaryDirty = 1;
    std::atomic<uint8_t> m_ExperienceTypeChanged{0};
    std::atomic<uint8_t> m_BoundaryChanged{0};
};

using XRExperienceSubsystemDescriptor = XRKindDescriptor<XRExperienceKind, XRExperienceSubsystem>;

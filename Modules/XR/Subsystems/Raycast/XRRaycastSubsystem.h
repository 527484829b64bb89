#pragma once
// The raycast kind: manifest array "raycasts". The provider's raycast fills a
// caller's array of hits through ResizeHits and AppendHits; the script-side
// raycast that calls it is not built here.
#include <cstdint>
#include "Modules/XR/Subsystems/XRSubsystemKind.h"
#include "Runtime/Utilities/dynamic_array.h"

// Plug-in ABI: one hit, 56 bytes whose layout is the scripts'.
struct XRRaycastHit
{
    uint8_t bytes[56];
};
static_assert(sizeof(XRRaycastHit) == 56);

using XRRaycastHitArray = dynamic_array<XRRaycastHit>;

// Plug-in ABI, 16 bytes.
struct QuarnXRRaycastProvider
{
    void* userData;
    int32_t (*Raycast)(QuarnSubsystemHandle handle, void* userData);
};
static_assert(sizeof(QuarnXRRaycastProvider) == 16);

// Plug-in ABI: the table under the raycast kind's GUID.
struct IQuarnXRRaycast
{
    int32_t (*RegisterLifecycleProvider)(const char* pluginName, const char* id, const QuarnLifecycleProvider* provider);
    int32_t (*RegisterRaycastProvider)(QuarnSubsystemHandle handle, const QuarnXRRaycastProvider* provider);
    // The array's length becomes count: new hits zeroed, earlier ones kept; the first hit, null for a null array.
    XRRaycastHit* (*ResizeHits)(XRRaycastHitArray* hits, uint32_t count);
    // count zeroed hits appended; the first of them, null for a null array.
    XRRaycastHit* (*AppendHits)(XRRaycastHitArray* hits, uint32_t count);
};
static_assert(sizeof(IQuarnXRRaycast) == 32);

struct XRRaycastKind
{
    static constexpr const char* kArrayName = "raycasts";
    static constexpr const char* kDescriptorClass = "XRRaycastSubsystemDescriptor";
    static constexpr const char* kManagedClass = "QuarnEngine.Experimental.XR.XRRaycastSubsystem";
    static constexpr const char* kManagedDescriptorClass = "QuarnEngine.Experimental.XR.XRRaycastSubsystemDescriptor";
    static constexpr uint32_t kLegacyVRRoles = 0;
    struct Fields
    {
        void Read(JSONRead& /*reader*/) {}
    };
    static void RegisterInterface();
};

class XRRaycastSubsystem final : public XRKindSubsystem<XRRaycastKind>
{
public:
    XRRaycastSubsystem();
    int32_t RegisterRaycastProvider(const QuarnXRRaycastProvider* provider);
    const QuarnXRRaycastProvider& GetProvider() const { return m_Provider; }

private:
    QuarnXRRaycastProvider m_Provider;
};

using XRRaycastSubsystemDescriptor = XRKindDescriptor<XRRaycastKind, XRRaycastSubsystem>;

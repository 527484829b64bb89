/*
 * Connects a plug-in's raycast function to a subsystem instance. RegisterInterface publishes a
 * table of plain functions; its provider slot casts the opaque handle back to the instance and
 * forwards to it. Until a provider is accepted the instance holds a default that reports failure,
 * so the stored function can be called without a null check. The two hit functions grow the
 * caller's array for the plug-in and return raw pointers into it.
 */
#include "Modules/XR/Subsystems/Raycast/XRRaycastSubsystem.h"
#include "Modules/XR/Subsystems/XRProviderRules.h"
#include "Modules/XR/Subsystems/XRSubsystemKinds.h"
#include "Runtime/PluginInterface/PluginInterfaceGUIDs.h"

namespace
{
int32_t RaycastDefault(QuarnSubsystemHandle, void*)
{
    return kXRFailure;
}

int32_t RegisterRaycastProviderSlot(QuarnSubsystemHandle handle, const QuarnXRRaycastProvider* provider)
{
    if (!handle)
        return kXRInvalidArguments;
    return static_cast<XRRaycastSubsystem*>(handle)->RegisterRaycastProvider(provider);
}

XRRaycastHit* ResizeHits(XRRaycastHitArray* hits, uint32_t count)
{
    if (!hits)
        return nullptr;
    hits->resize_zeroed(count, true);
    return hits->data();
}

XRRaycastHit* AppendHits(XRRaycastHitArray* hits, uint32_t count)
{
    if (!hits)
        return nullptr;
    // The old length is read before growing because the new hits start there: with 3 hits held and
    // a count of 2, the array becomes 5 long and the result points at index 3.
    const size_t first = hits->size();
    hits->resize_zeroed(first + count);
    return hits->data() + first;
}

void FillRaycastInterface(void* memory)
{
    IQuarnXRRaycast& table = *static_cast<IQuarnXRRaycast*>(memory);
    table.RegisterLifecycleProvider = &RegisterLifecycleProvider;
    table.RegisterRaycastProvider = &RegisterRaycastProviderSlot;
    table.ResizeHits = &ResizeHits;
    table.AppendHits = &AppendHits;
}
} // namespace

XRRaycastSubsystem::XRRaycastSubsystem() : m_Provider{nullptr, &RaycastDefault}
{
}

int32_t XRRaycastSubsystem::RegisterRaycastProvider(const QuarnXRRaycastProvider* provider)
{
    const void* defaults[] = {reinterpret_cast<const void*>(&RaycastDefault)};
    return ApplyXRProviderRule(XRProviderRule::kSingle, this, provider, &m_Provider, defaults, 1);
}

void XRRaycastKind::RegisterInterface()
{
    RegisterXRKindInterface(kXRRaycastSubsystemGUID, sizeof(IQuarnXRRaycast), &FillRaycastInterface);
}

XRSubsystemDescriptor* CreateXRRaycastPrototype()
{
    return XRNew<XRRaycastSubsystemDescriptor>(__FILE__, __LINE__);
}

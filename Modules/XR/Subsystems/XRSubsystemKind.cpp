/*
 * Holds the parts of the XR kinds that do not depend on a kind's types. Manifest text becomes
 * descriptors through the virtual calls of XRKindJsonObjectBase, plug-in tables are built by a
 * fill function and published under their GUID, and job owners are hooked into two frame lists,
 * one to schedule their work and a later one to complete it.
 */
#include "Modules/XR/Subsystems/XRSubsystemKind.h"
#include <cstring>
#include "Modules/JSONSerialize/Public/JSONRead.h"
#include "Modules/XR/XRFrameCallbacks.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kSourceFile = "Modules/XR/Subsystems/XRSubsystemKind";

// The tables handed to plug-ins, kept reachable for the process.
constexpr uint32_t kMaxKindTables = 32;
void* gKindTables[kMaxKindTables] = {};
uint32_t gKindTableCount = 0;

void ScheduleFrameJob(void* owner)
{
    static_cast<XRFrameJobOwner*>(owner)->ScheduleUpdate();
}

void CompleteFrameJob(void* owner)
{
    static_cast<XRFrameJobOwner*>(owner)->CompleteUpdate();
}
} // namespace

void ReportXRProviderBufferRefused(uint64_t count, uint64_t elementSize)
{
    // The casts make the arguments match %llu on platforms where uint64_t is a different type from
    // unsigned long long.
    const core::string message =
        Format("An XR provider buffer of %llu elements of %llu bytes cannot be allocated", static_cast<unsigned long long>(count),
               static_cast<unsigned long long>(elementSize));
    SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeError, kSourceFile, __LINE__));
}

void XRKindJsonObjectBase::Read(const char* manifestText, const char* descriptorClass)
{
    JSONRead reader(manifestText, 0);
    JSONRead::MemberScope scope;
    // Returning here skips EndMember, which is paired only with a BeginMember that succeeded.
    if (!reader.BeginMember(GetArrayName(), 0, descriptorClass, false, scope))
        return;
    size_t count = 0;
    if (reader.GetArrayShape(count) == JSONRead::ArrayShape::kArray && count > 0)
    {
        // Taken before the loop, since each EnterElement call needs the array node as its parent.
        const JSONValue* array = reader.GetCurrentNode();
        CreateDescriptors(static_cast<uint32_t>(count));
        // The second bound keeps the index valid should fewer descriptors exist than the manifest
        // lists.
        for (size_t i = 0; i < count && i < GetDescriptorCount(); ++i)
        {
            reader.EnterElement(array, i, descriptorClass);
            GetDescriptor(static_cast<uint32_t>(i))->ReadFields(reader);
        }
    }
    reader.EndMember(scope);
}

void RegisterXRKindInterface(const PluginInterfaceGUID& guid, size_t size, void (*fill)(void* table))
{
    PluginInterfaceRegistry* registry = GetPluginInterfaces();
    // A GUID that already has a table is left alone, so repeated calls neither allocate again nor
    // replace a table that plug-ins may hold.
    if (!registry->FindInterface || !registry->AddInterface || registry->FindInterface(&guid))
        return;
    void* table = AllocateMemory(size, alignof(void*), kMemVR, 0, kSourceFile, __LINE__);
    // Zeroed first so that a slot the fill function leaves out reads as null; the table is
    // published only once it is filled.
    std::memset(table, 0, size);
    fill(table);
    registry->AddInterface(&guid, table);
    if (gKindTableCount < kMaxKindTables)
        gKindTables[gKindTableCount++] = table;
}

void SetXRFrameJobCallbacks(bool add, XRFrameJobOwner& owner)
{
    // The owner's address is part of each entry, so removal must pass the same owner that was
    // added.
    XRFrameCallbacks& lists = GetXRFrameCallbacks();
    if (add)
    {
        lists.earlyUpdateLate.Register(&ScheduleFrameJob, &owner);
        lists.update.Register(&CompleteFrameJob, &owner);
    }
    else
    {
        lists.earlyUpdateLate.Unregister(&ScheduleFrameJob, &owner);
        lists.update.Unregister(&CompleteFrameJob, &owner);
    }
}

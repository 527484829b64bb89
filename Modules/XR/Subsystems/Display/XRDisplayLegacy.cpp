/*
 * Lets plugins built against three older display interfaces run on the current one. A registration
 * copies the provider into an adapter record owned by the subsystem, builds the next newer
 * provider with that record as its user data, and passes it on until the current table accepts it.
 * Calls then travel the other way: each forwarder or adapter finds the older provider in its
 * record, converts the argument where the shapes differ, and calls it with its own user data. The
 * fill functions at the end build the three older tables, borrowing the lifecycle and texture
 * entries from the current table.
 */
#include "Modules/XR/Subsystems/Display/XRDisplayLegacy.h"
#include <cstring>
#include "Modules/XR/Subsystems/XRSubsystemKind.h"
#include "Modules/XR/XRMemory.h"
#include "Runtime/PluginInterface/PluginInterfaceGUIDs.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kLegacySourceFile = "Modules/XR/Subsystems/Display/XRDisplayLegacy.cpp";
// Keeps the three lowest change bits for version 3 hints: a current mask of 0xF becomes 0x7.
constexpr uint64_t kLegacyHintMask = 0x7;

// Built on the first call and constant afterwards, so the older tables and the registrations share
// one set of current entries without relying on start-up order between files.
const IQuarnXRDisplay& CurrentDisplayTable()
{
    static const IQuarnXRDisplay table = [] {
        IQuarnXRDisplay filled{};
        FillXRDisplayInterface(filled);
        return filled;
    }();
    return table;
}

// Goes through XRSubsystem first, so the downcast can adjust for the base class position. Nothing
// checks the kind at run time: the handle must belong to a display.
XRDisplaySubsystem* LegacyDisplayOf(QuarnSubsystemHandle handle)
{
    return static_cast<XRDisplaySubsystem*>(static_cast<XRSubsystem*>(handle));
}

// An adapter record: the older provider, kept for the subsystem's lifetime.
template <class Old>
struct alignas(16) AdapterRecord
{
    // A copy by value. The registrations below pass on providers that live on their own stack, so
    // a pointer kept here would dangle as soon as they return.
    Old old;
};

// Dereferences the handle, so callers must have refused null before. The subsystem takes ownership
// of the record; the returned pointer is only borrowed, to serve as user data for the next
// provider.
template <class Old>
AdapterRecord<Old>* NewAdapterRecord(QuarnSubsystemHandle handle, const Old& provider)
{
    auto* record = XRNew<AdapterRecord<Old>>(kLegacySourceFile, __LINE__, AdapterRecord<Old>{provider});
    LegacyDisplayOf(handle)->AddOwnedRecord(record);
    return record;
}

// The cast is unchecked: Old must be the type the record was created with, which is why each
// registration names the same type in its forwarders.
template <class Old>
const Old& OldOf(void* record)
{
    return static_cast<AdapterRecord<Old>*>(record)->old;
}

// Stands in for SubmitFrame, which providers before version 3 do not have.
int32_t AnswerZero(QuarnSubsystemHandle, void*)
{
    return kXRSuccess;
}
// Stands in for ReportFrameAge, which version 1 state providers do not have.
int32_t AnswerFrameAgeZero(QuarnSubsystemHandle, void*, const XRFrameLayout*, float, float)
{
    return kXRSuccess;
}

int32_t LogMessage(QuarnSubsystemHandle, const char* text)
{
    // The text is an argument, not the format, so percent signs in a plugin's message print as
    // they are. Null text prints nothing and still counts as success.
    if (text)
        ConsolePrintf("%s", text);
    return kXRSuccess;
}

// ---- Forwarding, shared by the versions whose functions keep their shape ----

template <class Old>
int32_t ForwardUpdateState(QuarnSubsystemHandle handle, void* record, XRDisplayStateLegacy* state)
{
    // The user data that arrives here is the adapter record. The older function must get its own
    // user data instead, which for a chained provider is the record of the step before.
    const Old& old = OldOf<Old>(record);
    return old.UpdateDisplayState(handle, old.userData, state);
}
template <class Old>
int32_t ForwardReportFrameAge(QuarnSubsystemHandle handle, void* record, const XRFrameLayout* layout, float age, float threshold)
{
    const Old& old = OldOf<Old>(record);
    return old.ReportFrameAge(handle, old.userData, layout, age, threshold);
}
template <class Old>
int32_t ForwardStart(QuarnSubsystemHandle handle, void* record, XRFrameConfig* config)
{
    const Old& old = OldOf<Old>(record);
    return old.StartGraphicsThread(handle, old.userData, config);
}
template <class Old>
int32_t ForwardStop(QuarnSubsystemHandle handle, void* record)
{
    const Old& old = OldOf<Old>(record);
    return old.StopGraphicsThread(handle, old.userData);
}
template <class Old>
int32_t ForwardSubmit(QuarnSubsystemHandle handle, void* record)
{
    const Old& old = OldOf<Old>(record);
    return old.SubmitFrame(handle, old.userData);
}
// Needs no conversion: the version 2 step has already brought the hints into the old form, which
// versions 1 and 2 share.
int32_t ForwardFillV1(QuarnSubsystemHandle handle, void* record, const XRFrameHintsLegacyOld* hints, XRFrameLayout* layout)
{
    const auto& old = OldOf<QuarnXRDisplayFrameProviderV1>(record);
    return old.FillNextFrame(handle, old.userData, hints, layout);
}

// ---- The adapters that change an argument ----

// Version 3 state into the current one: only the focus byte comes back.
int32_t AdaptStateV3(QuarnSubsystemHandle handle, void* record, XRDisplayState* state)
{
    const auto& old = OldOf<QuarnXRDisplayStateProviderV3>(record);
    // Starts from zero, so a provider that succeeds without writing the byte reports that focus is
    // not lost.
    XRDisplayStateLegacy legacy{0};
    const int32_t result = old.UpdateDisplayState(handle, old.userData, &legacy);
    // On failure, or without a state to fill, the caller's state is left as it was.
    if (result == kXRSuccess && state)
        state->focusLost = legacy.focusLost;
    return result;
}

int32_t AdaptHintsV3(QuarnSubsystemHandle handle, void* record, const XRFrameHints* hints, XRFrameLayout* layout)
{
    const auto& old = OldOf<QuarnXRDisplayFrameProviderV3>(record);
    if (!hints)
        return old.FillNextFrame(handle, old.userData, nullptr, layout);
    // The converted hints live on this stack frame, so the provider may read them only during the
    // call.
    const XRFrameHintsLegacy legacy = ToXRFrameHintsLegacy(*hints);
    return old.FillNextFrame(handle, old.userData, &legacy, layout);
}

// Providers this old give their eye and culling poses as final.
int32_t AdaptHintsV2(QuarnSubsystemHandle handle, void* record, const XRFrameHintsLegacy* hints, XRFrameLayout* layout)
{
    const auto& old = OldOf<QuarnXRDisplayFrameProviderV2>(record);
    // Set before every fill, also when the hints are null. Version 1 frame providers come through
    // here too, as their registration continues with version 2.
    if (handle)
        LegacyDisplayOf(handle)->SetLegacyPoses(true);
    if (!hints)
        return old.FillNextFrame(handle, old.userData, nullptr, layout);
    const XRFrameHintsLegacyOld legacy = ToXRFrameHintsLegacyOld(*hints);
    return old.FillNextFrame(handle, old.userData, &legacy, layout);
}

// ---- Registrations, oldest first: each builds the next newer provider ----

int32_t RegisterStateV3(QuarnSubsystemHandle handle, const QuarnXRDisplayStateProviderV3* provider)
{
    if (!handle || !provider)
        return kXRInvalidArguments;
    auto* record = NewAdapterRecord(handle, *provider);
    // A missing function stays null rather than becoming a forwarder that would call through null.
    // SetStateProvider then keeps the function it already holds.
    const QuarnXRDisplayStateProvider current{record, provider->UpdateDisplayState ? &AdaptStateV3 : nullptr,
                                              provider->ReportFrameAge ? &ForwardReportFrameAge<QuarnXRDisplayStateProviderV3> : nullptr};
    return CurrentDisplayTable().RegisterDisplayStateProvider(handle, &current);
}

int32_t RegisterStateV2(QuarnSubsystemHandle handle, const QuarnXRDisplayStateProviderV2* provider)
{
    if (!handle || !provider)
        return kXRInvalidArguments;
    // Versions 2 and 3 are the same type, so this step only adds a record and a plain forward.
    auto* record = NewAdapterRecord(handle, *provider);
    const QuarnXRDisplayStateProviderV3 next{record, provider->UpdateDisplayState ? &ForwardUpdateState<QuarnXRDisplayStateProviderV2> : nullptr,
                                             provider->ReportFrameAge ? &ForwardReportFrameAge<QuarnXRDisplayStateProviderV2> : nullptr};
    return RegisterStateV3(handle, &next);
}

// One version 1 registration creates three records, one per step. An update then runs
// AdaptStateV3, the version 2 forwarder, the version 1 forwarder and finally the plugin's
// function, each unwrapping one record.
int32_t RegisterStateV1(QuarnSubsystemHandle handle, const QuarnXRDisplayStateProviderV1* provider)
{
    if (!handle || !provider)
        return kXRInvalidArguments;
    auto* record = NewAdapterRecord(handle, *provider);
    const QuarnXRDisplayStateProviderV2 next{record, provider->UpdateDisplayState ? &ForwardUpdateState<QuarnXRDisplayStateProviderV1> : nullptr,
                                             &AnswerFrameAgeZero};
    return RegisterStateV2(handle, &next);
}

int32_t RegisterFrameV3(QuarnSubsystemHandle handle, const QuarnXRDisplayFrameProviderV3* provider)
{
    if (!handle || !provider)
        return kXRInvalidArguments;
    auto* record = NewAdapterRecord(handle, *provider);
    using Old = QuarnXRDisplayFrameProviderV3;
    // The entries are positional: start, submit, fill, stop. Only the fill needs an adapter,
    // because only its hints differ from the current form.
    const QuarnXRDisplayFrameProvider current{record, provider->StartGraphicsThread ? &ForwardStart<Old> : nullptr,
                                              provider->SubmitFrame ? &ForwardSubmit<Old> : nullptr,
                                              provider->FillNextFrame ? &AdaptHintsV3 : nullptr,
                                              provider->StopGraphicsThread ? &ForwardStop<Old> : nullptr};
    return CurrentDisplayTable().RegisterDisplayFrameProvider(handle, &current);
}

int32_t RegisterFrameV2(QuarnSubsystemHandle handle, const QuarnXRDisplayFrameProviderV2* provider)
{
    if (!handle || !provider)
        return kXRInvalidArguments;
    auto* record = NewAdapterRecord(handle, *provider);
    using Old = QuarnXRDisplayFrameProviderV2;
    // The submit entry is set without a condition, so it reaches the subsystem as a real function
    // that reports success.
    const QuarnXRDisplayFrameProviderV3 next{record, provider->StartGraphicsThread ? &ForwardStart<Old> : nullptr, &AnswerZero,
                                             provider->FillNextFrame ? &AdaptHintsV2 : nullptr,
                                             provider->StopGraphicsThread ? &ForwardStop<Old> : nullptr};
    return RegisterFrameV3(handle, &next);
}

// Version 1 frame providers have the shape of version 2's: the record only re-points the user data.
int32_t RegisterFrameV1(QuarnSubsystemHandle handle, const QuarnXRDisplayFrameProviderV1* provider)
{
    if (!handle || !provider)
        return kXRInvalidArguments;
    auto* record = NewAdapterRecord(handle, *provider);
    using Old = QuarnXRDisplayFrameProviderV1;
    const QuarnXRDisplayFrameProviderV2 next{record, provider->StartGraphicsThread ? &ForwardStart<Old> : nullptr,
                                             provider->FillNextFrame ? &ForwardFillV1 : nullptr,
                                             provider->StopGraphicsThread ? &ForwardStop<Old> : nullptr};
    return RegisterFrameV2(handle, &next);
}

// Assigns by name, so it works for the eight-entry tables and for version 3 alike. LogMessage is
// left to the callers because version 3 has no such entry.
template <class Table>
void FillSharedDisplayEntries(Table& table)
{
    const IQuarnXRDisplay& current = CurrentDisplayTable();
    table.RegisterLifecycleProvider = current.RegisterLifecycleProvider;
    table.CreateTexture = current.CreateTexture;
    table.QueryTextureDesc = current.QueryTextureDesc;
    table.DestroyTexture = current.DestroyTexture;
    table.GetLegacyNativePointer = current.GetLegacyNativePointer;
}

// The memory must hold a whole table of this type. The five shared entries and the three set here
// make up all eight.
void FillLegacy1(void* memory)
{
    auto& table = *static_cast<IQuarnXRDisplayLegacy1*>(memory);
    FillSharedDisplayEntries(table);
    table.RegisterDisplayStateProvider = &RegisterStateV1;
    table.RegisterDisplayFrameProvider = &RegisterFrameV1;
    table.LogMessage = &LogMessage;
}

void FillLegacy2(void* memory)
{
    auto& table = *static_cast<IQuarnXRDisplayLegacy2*>(memory);
    FillSharedDisplayEntries(table);
    table.RegisterDisplayStateProvider = &RegisterStateV2;
    table.RegisterDisplayFrameProvider = &RegisterFrameV2;
    table.LogMessage = &LogMessage;
}

// The five shared entries and these two fill all seven.
void FillLegacy3(void* memory)
{
    auto& table = *static_cast<IQuarnXRDisplayLegacy3*>(memory);
    FillSharedDisplayEntries(table);
    table.RegisterDisplayStateProvider = &RegisterStateV3;
    table.RegisterDisplayFrameProvider = &RegisterFrameV3;
}
} // namespace

XRFrameHintsLegacy ToXRFrameHintsLegacy(const XRFrameHints& hints)
{
    XRFrameHintsLegacy legacy;
    // Clears padding and the reserved region as well. The provider is handed the whole struct, and
    // ToXRFrameHintsLegacyOld later copies the reserved bytes raw.
    std::memset(&legacy, 0, sizeof(legacy));
    legacy.singlePassAllowed = hints.singlePassAllowed;
    legacy.viewport = hints.viewport;
    legacy.nearPlane = hints.nearPlane;
    legacy.farPlane = hints.farPlane;
    legacy.linearColorSpace = hints.linearColorSpace;
    legacy.no32BitDisplayBuffer = hints.no32BitDisplayBuffer;
    legacy.textureResolutionScale = hints.textureResolutionScale;
    legacy.changedMask = hints.changedMask & kLegacyHintMask;
    return legacy;
}

XRFrameHintsLegacyOld ToXRFrameHintsLegacyOld(const XRFrameHintsLegacy& hints)
{
    XRFrameHintsLegacyOld old;
    std::memset(&old, 0, sizeof(old));
    old.singlePassAllowed = hints.singlePassAllowed;
    old.viewport = hints.viewport;
    old.nearPlane = hints.nearPlane;
    old.farPlane = hints.farPlane;
    old.linearColorSpace = hints.linearColorSpace;
    old.no32BitDisplayBuffer = hints.no32BitDisplayBuffer;
    // The reserved regions of the version 3 form carry over as they are (zero).
    const auto* bytes = reinterpret_cast<const uint8_t*>(&hints);
    // The offsets follow from the two layouts. The old form lacks the four-byte resolution scale
    // at offset 32, so block1 moves from 36 to 32 and value1 from 804 to 800. Four bytes of
    // padding then bring block2 back to 808 in both, and value2 to 1576. All sources lie inside
    // the reserved region, 36 to 1583.
    std::memcpy(old.block1, bytes + 36, sizeof(old.block1));
    std::memcpy(&old.value1, bytes + 804, sizeof(old.value1));
    std::memcpy(old.block2, bytes + 808, sizeof(old.block2));
    std::memcpy(&old.value2, bytes + 1576, sizeof(old.value2));
    // A mask of 0x8 gives 1 and 0x7 gives 0. Hints that came through ToXRFrameHintsLegacy have
    // this bit masked off, so they give 0.
    old.bit3 = static_cast<uint8_t>((hints.changedMask >> 3) & 1u);
    return old;
}

void RegisterXRDisplayLegacyInterfaces()
{
    // In each row the size and the fill function must name the same table, since the fill function
    // casts the memory without checking.
    RegisterXRKindInterface(kXRDisplaySubsystemLegacyGUIDs[0], sizeof(IQuarnXRDisplayLegacy1), &FillLegacy1);
    RegisterXRKindInterface(kXRDisplaySubsystemLegacyGUIDs[1], sizeof(IQuarnXRDisplayLegacy2), &FillLegacy2);
    RegisterXRKindInterface(kXRDisplaySubsystemLegacyGUIDs[2], sizeof(IQuarnXRDisplayLegacy3), &FillLegacy3);
}

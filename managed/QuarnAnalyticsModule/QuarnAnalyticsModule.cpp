// The classes of "QuarnEngine.QuarnAnalyticsModule.dll": the script
// operations over the engine's internal calls, the static events the engine
// raises, and the release of native objects.
#include <cstdio>
#include <cstdlib>
#include <string>
#include "managed/QuarnAnalyticsModule/QuarnAnalyticsModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/corlib/CorlibEncoding.h"
#include "managed/corlib/CorlibText.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::AnalyticsModule
{
namespace
{
using StringObjectDictionary = System::Collections::Generic::Dictionary<KavexString*, KavexObject*>;

// The methods the engine calls and the externs: not for scripts.
constexpr uint32_t kKavexMethodPrivate = 0x1;
// What a null dictionary value is added as.
constexpr const char* kNullValueText = "null";

// These four slots hold the handlers of the static events, null until one is added. They are
// registered below as static fields of their classes, so the adders, the raising methods and the
// managed field share one slot.
System::Delegate* gSessionStateChanged = nullptr;
System::Delegate* gRemoteSettingsUpdated = nullptr;
System::Delegate* gRemoteSettingsBeforeFetch = nullptr;
System::Delegate* gRemoteSettingsCompleted = nullptr;

// Null is tested first, so the length is read from an existing string only.
bool IsNullOrEmpty(const KavexString* text)
{
    return text == nullptr || KavexStringGetLength(text) == 0;
}

// Being noreturn, it lets callers carry on below the check without a return of their own.
[[noreturn]] void RaiseArgument(const char* message)
{
    CorlibRaise("ArgumentException", message);
}

// An exact match, not a test for derived types: a boxed enum has its own class, so it does not
// match int32_t even when that is its underlying type.
template <class T>
bool IsOf(KavexClass* klass)
{
    return klass == gKavexClassSlot<T>;
}

// Reads the box as a T without checking it, so the caller must have matched the class through
// IsOf<T> first.
template <class T>
T Unboxed(KavexObject* value)
{
    return *static_cast<const T*>(KavexObjectUnbox(value));
}

// A Single goes through the decimal conversion first: its value rounded to
// seven significant digits, then that number as a double.
double SingleThroughDecimal(float value)
{
    char text[32];
    // 0.1f widened directly would be 0.10000000149011612; by way of the text "0.1" it becomes the
    // double 0.1. The rounding also shows in large values: 16777216 is printed as 1.677722e+07 and
    // comes back as 16777220.
    snprintf(text, sizeof(text), "%.7g", static_cast<double>(value));
    return strtod(text, nullptr);
}

// Releases the event of CustomEvent's own object however the call ends.
struct DisposeAtEnd
{
    // Not owned in the C++ sense: the object belongs to the collector, and only its native event
    // is released here.
    CustomEventData* data;
    ~DisposeAtEnd() { data->Dispose(); }
};
} // namespace

// ---- Delegates ----

void SessionStateChangedHandler::Invoke(AnalyticsSessionState state, int64_t sessionId, int64_t sessionElapsedTime,
                                        bool sessionChanged)
{
    // The array carries the address of each argument in the order of the parameters. They point at
    // this call's own parameters, so they are valid only until it returns.
    void* arguments[] = {&state, &sessionId, &sessionElapsedTime, &sessionChanged};
    CorlibDelegateInvoke(this, arguments);
}

void RemoteSettingsUpdatedHandler::Invoke()
{
    // The handler has no parameters, hence no argument array.
    CorlibDelegateInvoke(this, nullptr);
}

void RemoteSettingsCompletedHandler::Invoke(bool wasUpdatedFromServer, bool settingsChanged, int32_t serverResponse)
{
    void* arguments[] = {&wasUpdatedFromServer, &settingsChanged, &serverResponse};
    CorlibDelegateInvoke(this, arguments);
}

void RemoteConfigSettingsUpdatedHandler::Invoke(bool wasUpdatedFromServer)
{
    void* arguments[] = {&wasUpdatedFromServer};
    CorlibDelegateInvoke(this, arguments);
}

// ---- Session notices ----

void AnalyticsSessionInfo::add_sessionStateChanged(SessionStateChangedHandler* handler)
{
    // The slot's address is passed, not its value, so that the helper can replace the delegate
    // stored there.
    CorlibEventAdd(&gSessionStateChanged, handler);
}

void AnalyticsSessionInfo::remove_sessionStateChanged(SessionStateChangedHandler* handler)
{
    CorlibEventRemove(&gSessionStateChanged, handler);
}

// Registered as private below: the engine calls it to announce a change. It raises the event
// through the slot, without going through SessionStateChangedHandler::Invoke, so the array must
// match that handler's parameters in order and type.
void AnalyticsSessionInfo::CallSessionStateChanged(AnalyticsSessionState state, int64_t sessionId, int64_t sessionElapsedTime,
                                                   bool sessionChanged)
{
    void* arguments[] = {&state, &sessionId, &sessionElapsedTime, &sessionChanged};
    CorlibEventRaise(&gSessionStateChanged, arguments);
}

// ---- Remote settings ----

void RemoteSettings::add_Updated(RemoteSettingsUpdatedHandler* handler) { CorlibEventAdd(&gRemoteSettingsUpdated, handler); }
void RemoteSettings::remove_Updated(RemoteSettingsUpdatedHandler* handler)
{
    CorlibEventRemove(&gRemoteSettingsUpdated, handler);
}
// Uses the same handler type as Updated but a slot of its own, so subscribing to one event does
// not subscribe to the other.
void RemoteSettings::add_BeforeFetchFromServer(RemoteSettingsUpdatedHandler* handler)
{
    CorlibEventAdd(&gRemoteSettingsBeforeFetch, handler);
}
void RemoteSettings::remove_BeforeFetchFromServer(RemoteSettingsUpdatedHandler* handler)
{
    CorlibEventRemove(&gRemoteSettingsBeforeFetch, handler);
}
void RemoteSettings::add_Completed(RemoteSettingsCompletedHandler* handler) { CorlibEventAdd(&gRemoteSettingsCompleted, handler); }
void RemoteSettings::remove_Completed(RemoteSettingsCompletedHandler* handler)
{
    CorlibEventRemove(&gRemoteSettingsCompleted, handler);
}

// The flag is part of the signature but goes no further, since RemoteSettingsUpdatedHandler takes
// no arguments.
void RemoteSettings::RemoteSettingsUpdated(bool)
{
    CorlibEventRaise(&gRemoteSettingsUpdated, nullptr);
}

void RemoteSettings::RemoteSettingsBeforeFetchFromServer()
{
    CorlibEventRaise(&gRemoteSettingsBeforeFetch, nullptr);
}

void RemoteSettings::RemoteSettingsUpdateCompleted(bool wasUpdatedFromServer, bool settingsChanged, int32_t serverResponse)
{
    // The order has to follow RemoteSettingsCompletedHandler::Invoke: two flags, then the response
    // number.
    void* arguments[] = {&wasUpdatedFromServer, &settingsChanged, &serverResponse};
    CorlibEventRaise(&gRemoteSettingsCompleted, arguments);
}

void RemoteConfigSettings::add_Updated(RemoteConfigSettingsUpdatedHandler* handler)
{
    // Here the event is a field of the instance, unlike the static slots of RemoteSettings, so
    // each object has its own handlers. The cast is needed because the helper works on a plain
    // Delegate slot.
    CorlibEventAdd(reinterpret_cast<System::Delegate**>(&Updated), handler);
}

void RemoteConfigSettings::remove_Updated(RemoteConfigSettingsUpdatedHandler* handler)
{
    CorlibEventRemove(reinterpret_cast<System::Delegate**>(&Updated), handler);
}

// Frees the native object when the collector finalizes this one; nothing happens if Destroy has
// run before.
void RemoteConfigSettings::Finalize()
{
    Destroy();
}

void RemoteConfigSettings::Destroy()
{
    // Zero means that there is no native object, either never created or already released.
    if (m_Ptr == 0)
        return;
    // The call site is a function-local static, so it is built once, at the first call, and then
    // reused.
    static const KavexInternalCallSite<void(intptr_t)> site(&gKavexClassSlot<RemoteConfigSettings>, "Internal_Destroy", 1);
    site(m_Ptr);
    // Cleared after the release, so that a second call does not hand the same pointer to the
    // engine again.
    m_Ptr = 0;
}

// The engine calls this static method with the object whose settings changed, and only that
// object's handlers are run.
void RemoteConfigSettings::RemoteConfigSettingsUpdated(RemoteConfigSettings* target, bool wasUpdatedFromServer)
{
    // Checked explicitly, because taking the address of Updated through a null target would just
    // compute a small bogus address and hand it on.
    if (target == nullptr)
        CorlibRaise("NullReferenceException", "Object reference not set to an instance of an object");
    void* arguments[] = {&wasUpdatedFromServer};
    CorlibEventRaise(reinterpret_cast<System::Delegate**>(&target->Updated), arguments);
}

// ---- Custom events ----

namespace
{
template <class Signature>
using CustomEventCall = KavexInternalCallSite<Signature>;
// The shape shared by the seven typed adders: receiver, key and value in, a bool out. Only the
// type of the value differs.
template <class T>
using AdderCall = CustomEventCall<bool(CustomEventData*, KavexString*, T)>;
} // namespace

void CustomEventData::ctor(KavexString* name)
{
    // Internal_Create is registered as static with the object as its explicit first parameter, so
    // the count is 2, for the object and the name.
    static const CustomEventCall<intptr_t(CustomEventData*, KavexString*)> site(&gKavexClassSlot<CustomEventData>,
                                                                                "Internal_Create", 2);
    // From here on the object holds a native event, which Destroy has to release.
    m_Ptr = site(this, name);
}

// Releases the native event at once instead of waiting for the collector. A Finalize that runs
// later finds m_Ptr zero and does nothing.
void CustomEventData::Dispose()
{
    Destroy();
}

void CustomEventData::Finalize()
{
    Destroy();
}

void CustomEventData::Destroy()
{
    if (m_Ptr == 0)
        return;
    static const CustomEventCall<void(intptr_t)> site(&gKavexClassSlot<CustomEventData>, "Internal_Destroy", 1);
    site(m_Ptr);
    m_Ptr = 0;
}

// Registered as an instance call, so the receiver is not counted and 2 stands for key and value;
// the other adders do the same.
bool CustomEventData::AddString(KavexString* key, KavexString* value)
{
    static const AdderCall<KavexString*> site(&gKavexClassSlot<CustomEventData>, "AddString", 2);
    return site(this, key, value);
}

// Also takes the signed and unsigned 8-bit values and the signed 16-bit ones from AddDictionary,
// all of which fit without loss.
bool CustomEventData::AddInt32(KavexString* key, int32_t value)
{
    static const AdderCall<int32_t> site(&gKavexClassSlot<CustomEventData>, "AddInt32", 2);
    return site(this, key, value);
}

// Takes the unsigned 16-bit values too, widened without loss.
bool CustomEventData::AddUInt32(KavexString* key, uint32_t value)
{
    static const AdderCall<uint32_t> site(&gKavexClassSlot<CustomEventData>, "AddUInt32", 2);
    return site(this, key, value);
}

bool CustomEventData::AddInt64(KavexString* key, int64_t value)
{
    static const AdderCall<int64_t> site(&gKavexClassSlot<CustomEventData>, "AddInt64", 2);
    return site(this, key, value);
}

// Kept apart from AddInt64 because values above 9223372036854775807 do not fit a signed 64-bit
// number.
bool CustomEventData::AddUInt64(KavexString* key, uint64_t value)
{
    static const AdderCall<uint64_t> site(&gKavexClassSlot<CustomEventData>, "AddUInt64", 2);
    return site(this, key, value);
}

bool CustomEventData::AddBool(KavexString* key, bool value)
{
    static const AdderCall<bool> site(&gKavexClassSlot<CustomEventData>, "AddBool", 2);
    return site(this, key, value);
}

// Floats arrive here as well, already passed through SingleThroughDecimal by AddDictionary.
bool CustomEventData::AddDouble(KavexString* key, double value)
{
    static const AdderCall<double> site(&gKavexClassSlot<CustomEventData>, "AddDouble", 2);
    return site(this, key, value);
}

// Picks the adder by the exact class of each boxed value. The specific types must be tested before
// the general value type branch, or numbers and flags would be added as text.
bool CustomEventData::AddDictionary(StringObjectDictionary* eventData)
{
    // A null dictionary counts as one without entries.
    const int32_t count = eventData ? eventData->m_Count : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        // Keys and values are parallel arrays: index i in both makes one entry, and only the first
        // m_Count slots are read.
        KavexString* key = (*eventData->m_Keys)[i];
        KavexObject* value = (*eventData->m_Values)[i];
        if (value == nullptr)
        {
            // The key is kept with a text in place of the missing value; the class lookup below
            // needs an object.
            AddString(key, KavexStringNew(kNullValueText));
            continue;
        }
        KavexClass* klass = KavexObjectGetClass(value);
        if (IsOf<KavexString>(klass))
            AddString(key, static_cast<KavexString*>(value));
        else if (IsOf<char16_t>(klass))
        {
            // A character is added as a string of one UTF-16 unit, so 'A' arrives as "A" and not
            // as the number 65.
            const char16_t c = Unboxed<char16_t>(value);
            AddString(key, KavexStringNewUTF16(&c, 1));
        }
        else if (IsOf<int8_t>(klass))
            AddInt32(key, Unboxed<int8_t>(value));
        else if (IsOf<uint8_t>(klass))
            AddInt32(key, Unboxed<uint8_t>(value));
        else if (IsOf<int16_t>(klass))
            AddInt32(key, Unboxed<int16_t>(value));
        else if (IsOf<int32_t>(klass))
            AddInt32(key, Unboxed<int32_t>(value));
        else if (IsOf<uint16_t>(klass))
            AddUInt32(key, Unboxed<uint16_t>(value));
        else if (IsOf<uint32_t>(klass))
            AddUInt32(key, Unboxed<uint32_t>(value));
        else if (IsOf<int64_t>(klass))
            AddInt64(key, Unboxed<int64_t>(value));
        else if (IsOf<uint64_t>(klass))
            AddUInt64(key, Unboxed<uint64_t>(value));
        else if (IsOf<bool>(klass))
            AddBool(key, Unboxed<bool>(value));
        else if (IsOf<float>(klass))
            AddDouble(key, SingleThroughDecimal(Unboxed<float>(value)));
        else if (IsOf<double>(klass))
            AddDouble(key, Unboxed<double>(value));
        else if (KavexClassIsValueType(klass))
            AddString(key, CorlibToString(value));
        else
        {
            // Left for reference types other than strings, such as a list. The message names the
            // class in full: a class Bar in the namespace Foo gives "Invalid type: Foo.Bar passed
            // to a custom event". Entries before this one have already been added to the event.
            const std::string message = std::string("Invalid type: ") + KavexClassGetNamespace(klass) + "." +
                                        KavexClassGetName(klass) + " passed to a custom event";
            RaiseArgument(message.c_str());
        }
    }
    // Reached for an empty or null dictionary too. The results of the single adders do not enter
    // into it, and an unsupported type raises instead of returning false.
    return true;
}

// ---- Analytics ----

namespace
{
bool InternalIsInitialized()
{
    static const KavexInternalCallSite<bool()> site(&gKavexClassSlot<Analytics>, "IsInitialized", 0);
    return site();
}
} // namespace

// The C++ side of the query; scripts get the internal call itself, which is what the registration
// below puts under this name.
bool Analytics::IsInitialized()
{
    return InternalIsInitialized();
}

// The name is checked before the engine's state, so an empty name raises even while analytics is
// not initialized.
int32_t Analytics::CustomEvent(KavexString* customEventName, StringObjectDictionary* eventData)
{
    if (IsNullOrEmpty(customEventName))
        RaiseArgument("Cannot set custom event name to an empty or null string");
    // Leaves before any native event is created, so there is nothing to release on this path.
    if (!InternalIsInitialized())
        return kResultUnavailable;
    // Without a dictionary the name alone is sent and no CustomEventData is needed. An empty
    // dictionary is not null and takes the longer way below.
    if (eventData == nullptr)
    {
        static const KavexInternalCallSite<int32_t(KavexString*)> site(&gKavexClassSlot<Analytics>, "SendCustomEventName", 1);
        return site(customEventName);
    }
    auto* data = static_cast<CustomEventData*>(KavexObjectNew(gKavexClassSlot<CustomEventData>));
    // The constructor is called by hand after the allocation; it is what fills m_Ptr with the
    // native event that the adders work on.
    data->ctor(customEventName);
    // Placed after the constructor and before AddDictionary, which may raise. On the normal path
    // the return value is computed first, so the event is released only after it has been sent.
    DisposeAtEnd release{data};
    data->AddDictionary(eventData);
    static const KavexInternalCallSite<int32_t(CustomEventData*)> site(&gKavexClassSlot<Analytics>, "SendCustomEvent", 1);
    return site(data);
}

// Product and currency are required and raise when null or empty; the receipt and the signature
// may be null. As in CustomEvent, the arguments are checked before the engine's state.
int32_t Analytics::Transaction(KavexString* productId, double amount, KavexString* currency, KavexString* receiptPurchaseData,
                               KavexString* signature, bool usingIAPService)
{
    if (IsNullOrEmpty(productId))
        RaiseArgument("Cannot set productId to an empty or null string");
    if (IsNullOrEmpty(currency))
        RaiseArgument("Cannot set currency to an empty or null string");
    if (!InternalIsInitialized())
        return kResultUnavailable;
    // One string object stands in for both optional arguments, so the internal call gets no null
    // for them.
    KavexString* empty = KavexStringNew("");
    // This must resolve to the extern of six parameters. If the public method of the same name and
    // count were found first, the call would come back here and recurse without end.
    static const KavexInternalCallSite<int32_t(KavexString*, double, KavexString*, KavexString*, KavexString*, bool)> site(
        &gKavexClassSlot<Analytics>, "Transaction", 6);
    return site(productId, amount, currency, receiptPurchaseData ? receiptPurchaseData : empty, signature ? signature : empty,
                usingIAPService);
}
} // namespace QuarnEngine::AnalyticsModule

using namespace QuarnEngine::AnalyticsModule;

namespace
{
constexpr uint32_t kPublicSealed = kKavexClassPublic | kKavexClassSealed;
} // namespace

KX_CLASS(kQuarnAnalyticsModuleImage, "QuarnEngine.Analytics", "AnalyticsSessionState", AnalyticsSessionState, System::Enum)
    kx.Flags(kPublicSealed);
KX_END()

KX_CLASS(kQuarnAnalyticsModuleImage, "QuarnEngine.Analytics", "AnalyticsSessionInfo", AnalyticsSessionInfo, KavexObject)
    kx.Flags(kPublicSealed);
    // Ties the managed field to the C++ slot itself, so that handlers added on either side are the
    // same ones.
    kx.StaticField("sessionStateChanged", &gSessionStateChanged, kKavexFieldPrivate);
    kx.StaticMethod<&Self::add_sessionStateChanged>("add_sessionStateChanged");
    kx.StaticMethod<&Self::remove_sessionStateChanged>("remove_sessionStateChanged");
    kx.StaticMethod<&Self::CallSessionStateChanged>("CallSessionStateChanged", kKavexMethodPrivate);
KX_END()

KX_CLASS(kQuarnAnalyticsModuleImage, "QuarnEngine.Analytics", "SessionStateChangedHandler", SessionStateChangedHandler,
         System::MulticastDelegate)
    kx.Flags(kPublicSealed);
    // The handler is declared inside AnalyticsSessionInfo, so its managed name is that of a nested
    // type.
    kx.NestedIn<AnalyticsSessionInfo>();
    kx.Method<&Self::Invoke>("Invoke", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kQuarnAnalyticsModuleImage, "QuarnEngine", "RemoteSettings", RemoteSettings, KavexObject)
    kx.Flags(kPublicSealed);
    // The managed field names must stay with their own slots: Updated and BeforeFetchFromServer
    // have the same handler type, so swapping them would go unnoticed by the compiler.
    kx.StaticField("Updated", &gRemoteSettingsUpdated, kKavexFieldPrivate);
    kx.StaticField("BeforeFetchFromServer", &gRemoteSettingsBeforeFetch, kKavexFieldPrivate);
    kx.StaticField("Completed", &gRemoteSettingsCompleted, kKavexFieldPrivate);
    kx.StaticMethod<&Self::add_Updated>("add_Updated");
    kx.StaticMethod<&Self::remove_Updated>("remove_Updated");
    kx.StaticMethod<&Self::add_BeforeFetchFromServer>("add_BeforeFetchFromServer");
    kx.StaticMethod<&Self::remove_BeforeFetchFromServer>("remove_BeforeFetchFromServer");
    kx.StaticMethod<&Self::add_Completed>("add_Completed");
    kx.StaticMethod<&Self::remove_Completed>("remove_Completed");
    // This and the next two are private because the engine raises them; scripts only add and
    // remove handlers.
    kx.StaticMethod<&Self::RemoteSettingsUpdated>("RemoteSettingsUpdated", kKavexMethodPrivate);
    kx.StaticMethod<&Self::RemoteSettingsBeforeFetchFromServer>("RemoteSettingsBeforeFetchFromServer", kKavexMethodPrivate);
    kx.StaticMethod<&Self::RemoteSettingsUpdateCompleted>("RemoteSettingsUpdateCompleted", kKavexMethodPrivate);
KX_END()

KX_CLASS(kQuarnAnalyticsModuleImage, "QuarnEngine", "RemoteSettingsUpdatedHandler", RemoteSettingsUpdatedHandler,
         System::MulticastDelegate)
    kx.Flags(kPublicSealed);
    kx.NestedIn<RemoteSettings>();
    kx.Method<&Self::Invoke>("Invoke", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kQuarnAnalyticsModuleImage, "QuarnEngine", "RemoteSettingsCompletedHandler", RemoteSettingsCompletedHandler,
         System::MulticastDelegate)
    kx.Flags(kPublicSealed);
    kx.NestedIn<RemoteSettings>();
    kx.Method<&Self::Invoke>("Invoke", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kQuarnAnalyticsModuleImage, "QuarnEngine", "RemoteConfigSettings", RemoteConfigSettings, KavexObject)
    kx.Flags(kPublicSealed);
    kx.Field("m_Ptr", &Self::m_Ptr, kKavexFieldPrivate);
    kx.Field("Updated", &Self::Updated, kKavexFieldPrivate);
    // Name and parameter count are what the call site in Destroy looks for, so a change here needs
    // the same change there.
    kx.StaticInternalCall<void(intptr_t)>("Internal_Destroy", kKavexMethodPrivate);
    kx.Method<&Self::add_Updated>("add_Updated");
    kx.Method<&Self::remove_Updated>("remove_Updated");
    // Virtual so that it overrides Object.Finalize, through which the collector reaches it; it is
    // not marked public.
    kx.Method<&Self::Finalize>("Finalize", kKavexMethodVirtual);
    kx.Method<&Self::Destroy>("Destroy", kKavexMethodPrivate);
    kx.StaticMethod<&Self::RemoteConfigSettingsUpdated>("RemoteConfigSettingsUpdated", kKavexMethodPrivate);
KX_END()

KX_CLASS(kQuarnAnalyticsModuleImage, "QuarnEngine", "RemoteConfigSettingsUpdatedHandler", RemoteConfigSettingsUpdatedHandler,
         System::MulticastDelegate)
    kx.Flags(kPublicSealed);
    kx.NestedIn<RemoteConfigSettings>();
    kx.Method<&Self::Invoke>("Invoke", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kQuarnAnalyticsModuleImage, "QuarnEngine", "RemoteConfigSettingsHelper", RemoteConfigSettingsHelper, KavexObject)
    kx.Flags(kKavexClassPublic);
KX_END()

KX_CLASS(kQuarnAnalyticsModuleImage, "QuarnEngine", "Tag", RemoteConfigSettingsHelperTag, System::Enum)
    kx.Flags(kPublicSealed);
    // The managed name is plain Tag, and the nesting keeps it apart from other types of that name.
    kx.NestedIn<RemoteConfigSettingsHelper>();
KX_END()

KX_CLASS(kQuarnAnalyticsModuleImage, "QuarnEngine.Analytics", "ContinuousEvent", ContinuousEvent, KavexObject)
    kx.Flags(kKavexClassPublic);
// Registered with its flags alone: no fields or methods are described for it here.
KX_END()

KX_CLASS(kQuarnAnalyticsModuleImage, "QuarnEngine.Analytics", "CustomEventData", CustomEventData, KavexObject)
    kx.Flags(kKavexClassPublic);
    kx.Field("m_Ptr", &Self::m_Ptr, kKavexFieldPrivate);
    // Static, so the object is listed as the first parameter; the adders below are instance calls
    // and leave it out.
    kx.StaticInternalCall<intptr_t(CustomEventData*, KavexString*)>("Internal_Create", kKavexMethodPrivate);
    kx.StaticInternalCall<void(intptr_t)>("Internal_Destroy", kKavexMethodPrivate);
    kx.InternalCall<bool(KavexString*, KavexString*)>("AddString");
    kx.InternalCall<bool(KavexString*, int32_t)>("AddInt32");
    kx.InternalCall<bool(KavexString*, uint32_t)>("AddUInt32");
    kx.InternalCall<bool(KavexString*, int64_t)>("AddInt64");
    kx.InternalCall<bool(KavexString*, uint64_t)>("AddUInt64");
    kx.InternalCall<bool(KavexString*, bool)>("AddBool");
    kx.InternalCall<bool(KavexString*, double)>("AddDouble");
    // The runtime's own name for an instance constructor, under which a script's new expression
    // finds it.
    kx.Method<&Self::ctor>(".ctor");
    kx.Method<&Self::Dispose>("Dispose", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::Finalize>("Finalize", kKavexMethodVirtual);
    kx.Method<&Self::Destroy>("Destroy", kKavexMethodPrivate);
    kx.Method<&Self::AddDictionary>("AddDictionary");
KX_END()

KX_CLASS(kQuarnAnalyticsModuleImage, "QuarnEngine.Analytics", "Analytics", Analytics, KavexObject)
    kx.Flags(kPublicSealed);
    // The externs first: a call site finds the first method of its name and
    // parameter count, and the public Transaction shares both.
    kx.StaticInternalCall<bool()>("IsInitialized");
    kx.StaticInternalCall<int32_t(KavexString*, double, KavexString*, KavexString*, KavexString*, bool)>("Transaction",
                                                                                                         kKavexMethodPrivate);
    // CustomEvent picks between these two: the name alone for a null dictionary, otherwise the
    // filled event object.
    kx.StaticInternalCall<int32_t(KavexString*)>("SendCustomEventName", kKavexMethodPrivate);
    kx.StaticInternalCall<int32_t(CustomEventData*)>("SendCustomEvent", kKavexMethodPrivate);
    kx.StaticMethod<&Self::CustomEvent>("CustomEvent");
    kx.StaticMethod<&Self::Transaction>("Transaction");
KX_END()

/*
 * Connects managed analytics calls to native objects: scripts keep a custom event as a raw
 * address, fill it member by member and hand the managed object over for sending. The adders share
 * one template that finds the event, refuses unusable keys, then writes and counts the value. The
 * reporting calls look the service up afresh each time and return kResultUnavailable when there is
 * none. Nothing here tracks the addresses handed out, so each create needs its destroy.
 */
#include "Modules/QuarnAnalytics/ScriptBindings/QuarnAnalyticsBindings.h"
#include <new>
#include "Modules/QuarnAnalytics/Public/CoreStats/QuarnAnalytics.h"
#include "Modules/QuarnAnalytics/Public/Events/BaseAnalyticsEvent.h"
#include "Modules/QuarnAnalytics/RemoteSettings/RemoteSettings.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Scripting/ManagedStringArgument.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"

namespace
{
using QuarnEngine::Analytics::UserCustomEvent;

constexpr const char* kEventSource = "Modules/QuarnAnalytics/Public/Events/UserCustomEvent";
constexpr int kEventSourceLine = 25;

// The parameter writers take the value by reference.
void Write(JSONWrite& writer, const char* key, core::string value) { writer.TransferString(value, key); }
// The type of the added value picks the overload, so an int32_t goes to TransferInt32 and a
// uint64_t to TransferUInt64. Values are copied in because AddParam holds them only as const.
void Write(JSONWrite& writer, const char* key, int32_t value) { writer.TransferInt32(value, key); }
void Write(JSONWrite& writer, const char* key, uint32_t value) { writer.TransferUInt32(value, key); }
void Write(JSONWrite& writer, const char* key, int64_t value) { writer.TransferSInt64(value, key); }
void Write(JSONWrite& writer, const char* key, uint64_t value) { writer.TransferUInt64(value, key); }
void Write(JSONWrite& writer, const char* key, bool value) { writer.TransferBool(value, key); }
void Write(JSONWrite& writer, const char* key, double value) { writer.TransferDouble(value, key); }

template <class T>
uint64_t SizeOf(const T&)
{
    return sizeof(T);
}
// Preferred over the template for text, where sizeof would measure the string object and not its
// bytes.
uint64_t SizeOf(const core::string& value) { return value.size(); }

// With the key "level", an int32_t adds 5 + 4 = 9 to the event's size and the text "forest" adds 5
// + 6 = 11.
template <class T>
bool AddParam(ScriptingObjectPtr self, ScriptingStringPtr key, const T& value)
{
    // Self is resolved before the key is looked at, so a released event raises even when the key
    // is null.
    UserCustomEvent& event = Scripting::GetNativePtrSelf<UserCustomEvent>(self);
    if (key == nullptr)
        return false;
    ManagedStringArgument name(key);
    const core::string& text = name.ToCoreString();
    // A repeated key is refused before anything is written, so the first value stays and its size
    // is counted once.
    if (event.HasParam(text.c_str()))
        return false;
    Write(event.GetParamWriter(), text.c_str(), value);
    event.AddParamSize(text.size() + SizeOf(value));
    return true;
}
} // namespace

intptr_t QuarnAnalyticsBindings::CustomEventData_Internal_Create(ScriptingObjectPtr, ScriptingStringPtr name)
{
    ManagedStringArgument text(name);
    // A failed allocation returns 0 to the script instead of constructing at null. The label must
    // match the one the destroy call frees with.
    void* memory = AllocateMemory(sizeof(UserCustomEvent), alignof(UserCustomEvent), kMemDefault, 0, kEventSource,
                                  kEventSourceLine);
    if (memory == nullptr)
        return 0;
    return reinterpret_cast<intptr_t>(new (memory) UserCustomEvent(text.ToCoreString().c_str()));
}

// Undoes placement new in two steps: destructor first, then the storage. The address comes by
// value, so the script's own copy is unchanged and must not be used again.
void QuarnAnalyticsBindings::CustomEventData_Internal_Destroy(intptr_t event)
{
    UserCustomEvent* custom = reinterpret_cast<UserCustomEvent*>(event);
    if (custom != nullptr)
        custom->~UserCustomEvent();
    FreeMemory(custom, kMemDefault);
}

bool QuarnAnalyticsBindings::CustomEventData_AddString(ScriptingObjectPtr self, ScriptingStringPtr key, ScriptingStringPtr value)
{
    // Called only for its check of self, so that a bad object raises before the value is
    // converted.
    Scripting::GetNativePtrSelf<UserCustomEvent>(self);
    ManagedStringArgument text(value);
    return AddParam(self, key, text.ToCoreString());
}

bool QuarnAnalyticsBindings::CustomEventData_AddInt32(ScriptingObjectPtr self, ScriptingStringPtr key, int32_t value)
{
    return AddParam(self, key, value);
}

bool QuarnAnalyticsBindings::CustomEventData_AddUInt32(ScriptingObjectPtr self, ScriptingStringPtr key, uint32_t value)
{
    return AddParam(self, key, value);
}

bool QuarnAnalyticsBindings::CustomEventData_AddInt64(ScriptingObjectPtr self, ScriptingStringPtr key, int64_t value)
{
    return AddParam(self, key, value);
}

bool QuarnAnalyticsBindings::CustomEventData_AddUInt64(ScriptingObjectPtr self, ScriptingStringPtr key, uint64_t value)
{
    return AddParam(self, key, value);
}

bool QuarnAnalyticsBindings::CustomEventData_AddBool(ScriptingObjectPtr self, ScriptingStringPtr key, bool value)
{
    return AddParam(self, key, value);
}

bool QuarnAnalyticsBindings::CustomEventData_AddDouble(ScriptingObjectPtr self, ScriptingStringPtr key, double value)
{
    return AddParam(self, key, value);
}

void QuarnAnalyticsBindings::RemoteConfigSettings_Internal_Destroy(intptr_t listener)
{
    if (listener != 0)
        reinterpret_cast<QuarnEngine::Analytics::RemoteSettings*>(listener)->Destroy();
}

bool QuarnAnalyticsBindings::Analytics_IsInitialized()
{
    return QuarnEngine::Analytics::GetQuarnAnalytics() != nullptr;
}

int32_t QuarnAnalyticsBindings::Analytics_Transaction(ScriptingStringPtr productId, double amount, ScriptingStringPtr currency,
                                                      ScriptingStringPtr receiptPurchaseData, ScriptingStringPtr signature,
                                                      bool usingIAPService)
{
    QuarnEngine::Analytics::QuarnAnalytics* service = QuarnEngine::Analytics::GetQuarnAnalytics();
    if (service == nullptr)
        return QuarnEngine::Analytics::kResultUnavailable;
    ManagedStringArgument product(productId), money(currency), receipt(receiptPurchaseData), signatureText(signature);
    return static_cast<int32_t>(service->Transaction(product.ToCoreString(), amount, money.ToCoreString(),
                                                     receipt.ToCoreString(), signatureText.ToCoreString(), usingIAPService));
}

int32_t QuarnAnalyticsBindings::Analytics_SendCustomEventName(ScriptingStringPtr customEventName)
{
    QuarnEngine::Analytics::QuarnAnalytics* service = QuarnEngine::Analytics::GetQuarnAnalytics();
    if (service == nullptr)
        return QuarnEngine::Analytics::kResultUnavailable;
    ManagedStringArgument name(customEventName);
    return static_cast<int32_t>(service->SendCustomEventName(name.ToCoreString()));
}

int32_t QuarnAnalyticsBindings::Analytics_SendCustomEvent(ScriptingObjectPtr eventData)
{
    // A missing service is reported first, even for a null eventData. Otherwise a null event is
    // passed on, and the service answers with its own code.
    QuarnEngine::Analytics::QuarnAnalytics* service = QuarnEngine::Analytics::GetQuarnAnalytics();
    if (service == nullptr)
        return QuarnEngine::Analytics::kResultUnavailable;
    return static_cast<int32_t>(service->SendCustomEvent(Scripting::GetNativePtr<UserCustomEvent>(eventData)));
}

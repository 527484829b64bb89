#pragma once
// The internal calls of the managed analytics module: custom events built
// on the heap for scripts, their parameter adders, the release of a
// RemoteConfigSettings object's native listener, and the core service's
// custom-event and transaction reports. Managed strings are converted to
// UTF-8 once, on first use; a null string counts as "".
#include <cstdint>
#include "Runtime/Core/ScriptingTypes.h"

namespace QuarnAnalyticsBindings
{
// A heap UserCustomEvent of that name, whatever the managed object; its address.
intptr_t CustomEventData_Internal_Create(ScriptingObjectPtr self, ScriptingStringPtr name);
// Destroys and frees the event; 0 is accepted.
void CustomEventData_Internal_Destroy(intptr_t event);

// Each reads the event from the object's first field: a null object or a
// released event raises ArgumentNullException for "_quarn_self". A null key
// or a key already present is refused (false) and changes nothing; else the
// member is written and its size counted (key bytes plus 4, 8, 1 or the
// string's bytes).
bool CustomEventData_AddString(ScriptingObjectPtr self, ScriptingStringPtr key, ScriptingStringPtr value);
bool CustomEventData_AddInt32(ScriptingObjectPtr self, ScriptingStringPtr key, int32_t value);
bool CustomEventData_AddUInt32(ScriptingObjectPtr self, ScriptingStringPtr key, uint32_t value);
bool CustomEventData_AddInt64(ScriptingObjectPtr self, ScriptingStringPtr key, int64_t value);
bool CustomEventData_AddUInt64(ScriptingObjectPtr self, ScriptingStringPtr key, uint64_t value);
bool CustomEventData_AddBool(ScriptingObjectPtr self, ScriptingStringPtr key, bool value);
bool CustomEventData_AddDouble(ScriptingObjectPtr self, ScriptingStringPtr key, double value);

// Destroys and frees a RemoteConfigSettings object's listener; 0 is accepted.
void RemoteConfigSettings_Internal_Destroy(intptr_t listener);

// True while the core service exists.
bool Analytics_IsInitialized();
// The core service's results (1 without the service).
int32_t Analytics_Transaction(ScriptingStringPtr productId, double amount, ScriptingStringPtr currency,
                              ScriptingStringPtr receiptPurchaseData, ScriptingStringPtr signature, bool usingIAPService);
int32_t Analytics_SendCustomEventName(ScriptingStringPtr customEventName);
// 6 for a null object or one without its event.
int32_t Analytics_SendCustomEvent(ScriptingObjectPtr eventData);
} // namespace QuarnAnalyticsBindings

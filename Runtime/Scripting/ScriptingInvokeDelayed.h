#pragma once
// Timed invocation of script methods by name (KavexBehaviour.Invoke,
// InvokeRepeating, CancelInvoke, IsInvoking): one delayed call per request,
// carrying a copy of the method name.
class KavexBehaviour;

namespace Scripting
{
// Calls the parameterless method (or starts the coroutine) of that name after
// the delay, then every repeatRate seconds when it is above 0, while the
// behaviour has a live managed instance.
void InvokeDelayed(KavexBehaviour& behaviour, const char* methodName, float delay, float repeatRate);
// Removes the behaviour's timed invocations of that name (byte-wise equal) or all of them.
void CancelInvoke(KavexBehaviour& behaviour, const char* methodName);
void CancelInvokeAll(KavexBehaviour& behaviour);
bool IsInvoking(KavexBehaviour& behaviour, const char* methodName);
bool IsInvokingAll(KavexBehaviour& behaviour);
} // namespace Scripting

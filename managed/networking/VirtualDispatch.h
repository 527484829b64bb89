#pragma once
// Runs a subclass's own override of a virtual operation that C++ code calls
// on the base: the base class's method of that name and parameter count,
// resolved on the object's class; what it raises goes on to the caller.
#include <cstdint>
#include <functional>
#include "Platform/Kavex/KavexObject.h"

namespace QuarnEngine::Networking
{
KavexObject* CallOverride(KavexObject* self, KavexClass* base, const char* name, int32_t parameterCount, void** arguments);
// The boxed bool an override answered (false for none).
bool OverrideAnswer(KavexObject* boxed);
} // namespace QuarnEngine::Networking

namespace QuarnEngine::Networking
{
// Runs the body as managed code; what it raises is caught and answered
// (null when nothing was raised).
KavexObject* RunCatchingManaged(const std::function<void()>& body);
} // namespace QuarnEngine::Networking

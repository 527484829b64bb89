#pragma once
// Script classes of the script API tests ("ExportTests.dll"). Calls a script
// receives are appended to ExportTests::gExportCalls.
#include <string>
#include <vector>
#include "managed/CoreModule/CoreModuleTypes.h"

namespace ExportTests
{
inline constexpr const char kImage[] = "ExportTests.dll";
inline constexpr const char kNamespace[] = "ExportTests";

extern std::vector<std::string> gExportCalls;

struct Probe : QuarnEngine::KavexBehaviour
{
    void Tick();
};
struct DerivedProbe : Probe {};
// No script asset names it until a script adds it.
struct Unloaded : QuarnEngine::KavexBehaviour {};
// Destroys its game object when it wakes as a copy.
struct DestroysItsGameObject : QuarnEngine::KavexBehaviour
{
    void Awake();
};
struct Settings : QuarnEngine::ScriptableObject {};
// A log handler of a script's own: it counts what it receives.
struct CapturingSink : KavexObject
{
    static int32_t s_Formats;
    static int32_t s_Exceptions;
    void LogFormat(int32_t type, QuarnEngine::Object* context, KavexString* format, KavexArrayOf<KavexObject*>* arguments);
    void LogException(KavexException* exception, QuarnEngine::Object* context);
};
// Script classes carrying the core module's attributes (attached once the
// slots below are filled by FillExportAttributeSlots).
struct RequiresOne : QuarnEngine::KavexBehaviour {};
struct RequiresOneDerived : RequiresOne {};
struct RequiresMore : RequiresOne {};
struct DisallowBase : QuarnEngine::KavexBehaviour {};
struct DisallowLeaf : DisallowBase {};
struct RunsAlways : QuarnEngine::KavexBehaviour {};
struct RunsInEditMode : QuarnEngine::KavexBehaviour {};
struct RunsEarly : QuarnEngine::KavexBehaviour {};
void FillExportAttributeSlots();

// A class that is neither an engine type nor a behaviour.
struct NotAComponent : KavexObject {};
} // namespace ExportTests

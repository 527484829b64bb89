#pragma once
// Managed classes of the component-query tests: script classes, an interface
// that a script and an engine component's class implement, and callers that
// reach the internal calls from managed code.
#include "managed/CoreModule/CoreModuleTypes.h"

namespace QueryTests
{
inline constexpr const char kImage[] = "ComponentQueryTests.dll";
// The managed class of the test engine type QueryProbe, found the way module
// classes are: "QuarnEngine.<module>Module.dll".
inline constexpr const char kProbeModule[] = "QueryTests";
inline constexpr const char kProbeImage[] = "QuarnEngine.QueryTestsModule.dll";

struct ITarget : KavexObject {};
struct Seeker : QuarnEngine::KavexBehaviour {};
struct SubSeeker : Seeker {};
struct Other : QuarnEngine::KavexBehaviour {};
struct Targeted : QuarnEngine::KavexBehaviour {};

// Static entry points that call the internal calls as compiled scripts do.
struct Caller : KavexObject
{
    static KavexObject* GetComponent(KavexObject* gameObject, KavexObject* type);
    static KavexObject* GetComponentFastPath(KavexObject* gameObject, KavexObject* type);
    static KavexObject* GetComponents(KavexObject* gameObject, KavexObject* type, KavexObject* list);
    static void GetComponentsOfComponent(KavexObject* component, KavexObject* type, KavexObject* list);
};
} // namespace QueryTests

namespace QuarnEngine
{
struct QueryProbe : Component {};
}

#pragma once
// Managed script classes of the scripting-service tests ("ScriptingServicesTests.dll").
// Every call a script receives is appended to ServicesTests::gCalls.
#include <cstdint>
#include <string>
#include <vector>
#include "managed/CoreModule/CoreModuleTypes.h"

namespace ServicesTests
{
inline constexpr const char kImage[] = "ScriptingServicesTests.dll";
inline constexpr const char kNamespace[] = "ServicesTests";

extern std::vector<std::string> gCalls;

// What the first receiver of OnPing does besides recording the call.
enum class PingAction : int32_t
{
    kNone,
    kDestroyGameObject,
    kAddComponent,
    kRemoveNextComponent,
};

struct Pinged : QuarnEngine::KavexBehaviour
{
    static PingAction s_Action;
    void OnPing();
    void OnDisable();
};
struct AlsoPinged : QuarnEngine::KavexBehaviour
{
    void OnPing();
};
struct NotPinged : QuarnEngine::KavexBehaviour
{
    void OnOther();
};

struct Findable : QuarnEngine::KavexBehaviour {};
struct DerivedFindable : Findable {};

// Made with `new`, its constructor asks for its native object as the managed
// ScriptableObject's constructor does.
struct Settings : QuarnEngine::ScriptableObject
{
    int32_t m_Value;
    void ctor();
    void Awake();
    void OnEnable();
    void Reset();
};

struct Timed : QuarnEngine::KavexBehaviour
{
    void Tick();
    void Tock();
    void TakesOne(int32_t) {}
};

// A managed reference held by a script instance and one held by a static field.
struct Holder : QuarnEngine::KavexBehaviour
{
    KavexObject* m_Held;
    static KavexObject* s_Held;
};

enum class Wide : int64_t
{
    kFirst,
};
struct WithWideEnum : KavexObject
{
    Wide m_Mode;
};
} // namespace ServicesTests

#pragma once
// Managed script classes of the Kavex tests ("KavexTests.dll").
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/corlib/CorlibCollections.h"

namespace KavexTests
{
inline constexpr const char kImage[] = "KavexTests.dll";

struct Plain : QuarnEngine::KavexBehaviour
{
    void Update() {}
    void Awake() {}
    static void OnEnable() {}
};
struct ParamUpdate : QuarnEngine::KavexBehaviour
{
    void Update(int32_t) {}
};
struct CoroutineStart : QuarnEngine::KavexBehaviour
{
    System::Collections::IEnumerator* Start() { return nullptr; }
    System::Collections::IEnumerator* Update() { return nullptr; }
};
struct BaseScript : QuarnEngine::KavexBehaviour
{
    void Awake() {}
    void OnEnable() {}
};
struct DerivedScript : BaseScript
{
    void Awake() {}
};
struct OneParamRenderImage : QuarnEngine::KavexBehaviour
{
    void OnRenderImage(KavexObject*) {}
};
struct Ordered : QuarnEngine::KavexBehaviour
{
    void Update() {}
};
struct LevelListener : QuarnEngine::KavexBehaviour
{
    void OnLevelWasLoaded(int32_t) {}
};
struct TwoParamMessage : QuarnEngine::KavexBehaviour
{
    void OnLevelWasLoaded(int32_t, int32_t) {}
};
struct StateScript : QuarnEngine::KavexBehaviour
{
    void OnStateEnter(int32_t) {}
};
struct NotAScript : KavexObject {};
struct AbstractScript : QuarnEngine::KavexBehaviour {};
struct Asset : QuarnEngine::ScriptableObject {};
struct Outer : KavexObject {};
struct Middle : KavexObject {};
struct Inner : QuarnEngine::KavexBehaviour {};
// One method whose name's hash another name ("Method120989") shares.
struct Colliding : QuarnEngine::KavexBehaviour
{
    void Method16992() {}
};
} // namespace KavexTests

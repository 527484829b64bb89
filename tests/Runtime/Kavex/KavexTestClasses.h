#pragma once
// Managed script classes of the Kavex tests ("KavexTests.dll").
#include <vector>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/corlib/CorlibCollections.h"

class Object;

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
// Records every call in gScriptCalls; s_Mode picks what Awake does.
struct Lifecycle : QuarnEngine::KavexBehaviour
{
    enum Mode : int32_t
    {
        kNormal = 0,
        kAwakeThrows = 1,
        kAwakeDestroysGameObject = 2,
        kUpdateThrows = 3,
    };
    static int32_t s_Mode;
    void Awake();
    void OnEnableInternal();
    void OnEnable();
    void Start();
    void Main();
    void Update();
    void FixedUpdate();
    void LateUpdate();
    void OnDisable();
    void OnDisableInternal();
    void OnDestroy();
};
// Only Awake and OnEnable: no manager list and no Start.
struct AwakeOnly : QuarnEngine::KavexBehaviour
{
    void Awake();
    void OnEnable();
};
// Calls by name.
struct Receiver : QuarnEngine::KavexBehaviour
{
    static float s_Float;
    static int32_t s_Int;
    static double s_Double;
    void TakeFloat(float value) { s_Float = value; }
    void TakeInt(int32_t value) { s_Int = value; }
    void TakeDouble(double value) { s_Double = value; }
    void TakeTwo(int32_t, int32_t) {}
    void TakeNone() { ++s_Int; }
    void TakeReceiver(Receiver*) { s_Int = -1; }
};
// Engine messages: OnPreCull is not sent to disabled behaviours, OnApplicationPause is.
struct Messaged : QuarnEngine::KavexBehaviour
{
    void OnPreCull();
    void OnApplicationPause(bool paused);
    void OnTriggerStay() {}
};
// Its constructor notes the call and throws.
struct ThrowingConstructor : QuarnEngine::KavexBehaviour
{
    void ctor();
};
// Notes each instance its Update runs on in s_Updated; the next Update to run
// does s_Action to its own component (or to s_Other) once.
struct SteadyUpdater : QuarnEngine::KavexBehaviour
{
    enum Action : int32_t
    {
        kNone = 0,
        kDisableSelf = 1,
        kDeactivateGameObject = 2,
        kDestroyGameObject = 3,
        kDestroyOther = 4,
    };
    static int32_t s_Action;
    static ::Object* s_Other;
    static std::vector<const SteadyUpdater*> s_Updated;
    void Update();
};
} // namespace KavexTests

#include <string>
#include <vector>
extern std::vector<std::string> gScriptCalls;

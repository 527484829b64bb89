/*
 * Gives the managed test classes their bodies and registers them with the test image, so that the
 * script runtime can find them by name. Most bodies just append to gScriptCalls, and tests compare
 * the recorded order. Static fields such as Lifecycle::s_Mode and SteadyUpdater::s_Action are set
 * by a test beforehand and make a method throw, disable or destroy something in the middle of a
 * call. What the runtime sees is decided by the KX_CLASS blocks: a method missing there is not
 * registered, even if the struct declares it.
 */
#include "tests/Runtime/Kavex/KavexTestClasses.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"

// Shared by all recording classes in call order, without the instance or class name. It has to be
// cleared between tests, or old entries show up in the next comparison.
std::vector<std::string> gScriptCalls;

namespace KavexTests
{
// Static, so the mode applies to every Lifecycle instance and stays until it is set back.
int32_t Lifecycle::s_Mode = Lifecycle::kNormal;
float Receiver::s_Float = 0.0f;
int32_t Receiver::s_Int = 0;
double Receiver::s_Double = 0.0;
int32_t SteadyUpdater::s_Action = SteadyUpdater::kNone;
::Object* SteadyUpdater::s_Other = nullptr;
// One entry for each Update call, in call order; an instance updated in two frames appears twice.
std::vector<const SteadyUpdater*> SteadyUpdater::s_Updated;

void Lifecycle::Awake()
{
    // Recorded before the mode is looked at, so a throwing or destroying Awake still leaves its
    // entry.
    gScriptCalls.push_back("Awake");
    if (s_Mode == kAwakeThrows)
        CorlibRaise("InvalidOperationException", "Awake failed");
    if (s_Mode == kAwakeDestroysGameObject)
    {
        ::Component* self = static_cast<::Component*>(m_CachedPtr);
        // Destroys the game object while its own component is still inside Awake, so self must not
        // be used after this call.
        DestroyObjectChecked(self->GetGameObjectPtr(), false);
    }
}
// The entry uses the registered spelling, which keeps it apart from that of OnEnable.
void Lifecycle::OnEnableInternal() { gScriptCalls.push_back("OnEnableINTERNAL"); }
void Lifecycle::OnEnable() { gScriptCalls.push_back("OnEnable"); }
void Lifecycle::Start() { gScriptCalls.push_back("Start"); }
void Lifecycle::Main() { gScriptCalls.push_back("Main"); }
void Lifecycle::Update()
{
    gScriptCalls.push_back("Update");
    // Unlike the action of SteadyUpdater, the mode is not cleared, so every further Update throws
    // too until a test resets it.
    if (s_Mode == kUpdateThrows)
        CorlibRaise("InvalidOperationException", "Update failed");
}
void Lifecycle::FixedUpdate() { gScriptCalls.push_back("FixedUpdate"); }
void Lifecycle::LateUpdate() { gScriptCalls.push_back("LateUpdate"); }
void Lifecycle::OnDisable() { gScriptCalls.push_back("OnDisable"); }
void Lifecycle::OnDisableInternal() { gScriptCalls.push_back("OnDisableINTERNAL"); }
void Lifecycle::OnDestroy() { gScriptCalls.push_back("OnDestroy"); }
void Messaged::OnPreCull() { gScriptCalls.push_back("OnPreCull"); }
// The argument becomes part of the entry, so a test sees the value that arrived as well as the
// call: true gives OnApplicationPause:true.
void Messaged::OnApplicationPause(bool paused) { gScriptCalls.push_back(paused ? "OnApplicationPause:true" : "OnApplicationPause:false"); }
void SteadyUpdater::Update()
{
    s_Updated.push_back(this);
    // The action is taken and cleared before it is carried out. With three instances and
    // kDisableSelf, the first to update disables itself and the other two only record their call.
    // An Update reached from within the action would find kNone as well.
    const int32_t action = s_Action;
    s_Action = kNone;
    ::Component* self = static_cast<::Component*>(m_CachedPtr);
    switch (action)
    {
    case kDisableSelf: static_cast<::Behaviour*>(self)->SetEnabled(false); break;
    case kDeactivateGameObject: self->GetGameObjectPtr()->SetSelfActive(false); break;
    // Removes the running component along with its game object, so nothing may touch self after
    // the switch.
    case kDestroyGameObject: DestroyObjectChecked(self->GetGameObjectPtr(), false); break;
    // Leaves the running component alone and removes another object, which may still be waiting
    // for its own Update in the same pass.
    case kDestroyOther: DestroyObjectChecked(s_Other, false); break;
    default: break;
    }
}
void AwakeOnly::Awake() { gScriptCalls.push_back("Awake"); }
void AwakeOnly::OnEnable() { gScriptCalls.push_back("OnEnable"); }

using QuarnEngine::KavexBehaviour;

// OnEnable is registered as static while the other two are instance methods; the cache tests rely
// on that difference.
KX_CLASS(kImage, "KavexTests", "Plain", Plain, KavexBehaviour)
    KX_METHOD(Update)
    KX_METHOD(Awake)
    KX_STATIC(OnEnable)
KX_END()

KX_CLASS(kImage, "KavexTests", "ParamUpdate", ParamUpdate, KavexBehaviour)
    KX_METHOD(Update)
KX_END()

KX_CLASS(kImage, "KavexTests", "CoroutineStart", CoroutineStart, KavexBehaviour)
    KX_METHOD(Start)
    KX_METHOD(Update)
KX_END()

KX_CLASS(kImage, "KavexTests", "BaseScript", BaseScript, KavexBehaviour)
    KX_METHOD(Awake)
    KX_METHOD(OnEnable)
KX_END()

KX_CLASS(kImage, "KavexTests", "DerivedScript", DerivedScript, BaseScript)
    KX_METHOD(Awake)
KX_END()

KX_CLASS(kImage, "KavexTests", "OneParamRenderImage", OneParamRenderImage, KavexBehaviour)
    KX_METHOD(OnRenderImage)
KX_END()

KX_CLASS(kImage, "KavexTests", "Ordered", Ordered, KavexBehaviour)
    KX_METHOD(Update)
KX_END()

KX_CLASS(kImage, "KavexTests", "LevelListener", LevelListener, KavexBehaviour)
    KX_METHOD(OnLevelWasLoaded)
KX_END()

KX_CLASS(kImage, "KavexTests", "TwoParamMessage", TwoParamMessage, KavexBehaviour)
    KX_METHOD(OnLevelWasLoaded)
KX_END()

KX_CLASS(kImage, "KavexTests", "StateScript", StateScript, KavexBehaviour)
    KX_METHOD(OnStateEnter)
KX_END()

void ThrowingConstructor::ctor()
{
    // Noted before the exception, so a test can tell that the constructor was entered.
    gScriptCalls.push_back("ThrowingConstructor.ctor");
    CorlibRaise("InvalidOperationException", "constructor failed");
}

// The constructor needs its name as a string, because .ctor is not a valid C++ identifier and
// KX_METHOD uses the C++ name.
KX_CLASS(kImage, "KavexTests", "ThrowingConstructor", ThrowingConstructor, KavexBehaviour)
    kx.Method<&Self::ctor>(".ctor");
KX_END()

KX_CLASS(kImage, "KavexTests", "SteadyUpdater", SteadyUpdater, KavexBehaviour)
    KX_METHOD(Update)
KX_END()

KX_CLASS(kImage, "KavexTests", "NotAScript", NotAScript, KavexObject)
KX_END()

KX_CLASS(kImage, "KavexTests", "AbstractScript", AbstractScript, KavexBehaviour)
    kx.Flags(kKavexClassPublic | kKavexClassAbstract);
// Apart from the abstract flag, the class is an ordinary script by its base, so the flag alone
// decides its script type.
KX_END()

KX_CLASS(kImage, "KavexTests", "Asset", Asset, QuarnEngine::ScriptableObject)
KX_END()

KX_CLASS(kImage, "KavexTests", "Outer", Outer, KavexObject)
KX_END()

KX_CLASS(kImage, "", "Middle", Middle, KavexObject)
    kx.NestedIn<Outer>();
// Its own namespace is empty; the enclosing Outer supplies KavexTests when a full name is built.
KX_END()

KX_CLASS(kImage, "", "Inner", Inner, KavexBehaviour)
    kx.NestedIn<Middle>();
// Completes the chain that yields the class name Outer/Middle/Inner. Only this innermost class is
// a script; the two around it are plain objects.
KX_END()

KX_CLASS(kImage, "KavexTests", "Colliding", Colliding, KavexBehaviour)
    KX_METHOD(Method16992)
KX_END()

KX_CLASS(kImage, "KavexTests", "Lifecycle", Lifecycle, KavexBehaviour)
    KX_METHOD(Awake)
    kx.Method<&Self::OnEnableInternal>("OnEnableINTERNAL");
    // The entry before this one has its name spelled out, as OnEnableINTERNAL differs in case from
    // the C++ method.
    KX_METHOD(OnEnable)
    KX_METHOD(Start)
    KX_METHOD(Main)
    KX_METHOD(Update)
    KX_METHOD(FixedUpdate)
    KX_METHOD(LateUpdate)
    KX_METHOD(OnDisable)
    kx.Method<&Self::OnDisableInternal>("OnDisableINTERNAL");
    // OnDisableINTERNAL is likewise registered by string and not by its C++ name.
    KX_METHOD(OnDestroy)
KX_END()

KX_CLASS(kImage, "KavexTests", "AwakeOnly", AwakeOnly, KavexBehaviour)
    KX_METHOD(Awake)
    KX_METHOD(OnEnable)
KX_END()

KX_CLASS(kImage, "KavexTests", "Receiver", Receiver, KavexBehaviour)
    KX_METHOD(TakeFloat)
    KX_METHOD(TakeInt)
    KX_METHOD(TakeDouble)
    KX_METHOD(TakeTwo)
    KX_METHOD(TakeNone)
    KX_METHOD(TakeReceiver)
KX_END()

KX_CLASS(kImage, "KavexTests", "Messaged", Messaged, KavexBehaviour)
    KX_METHOD(OnPreCull)
    KX_METHOD(OnApplicationPause)
    KX_METHOD(OnTriggerStay)
KX_END()
} // namespace KavexTests

/*
 * Implements the managed script classes in C++ and registers them with the runtime under the test
 * image and namespace. Their methods mostly append a line to the shared gCalls, which tests
 * compare with the order they expect. Pinged can also change its own game object in the middle of
 * a message, as chosen by s_Action, and Settings asks for its native object from its constructor.
 * gCalls, s_Action and s_Held are global state, so a fixture has to reset them between tests.
 */
#include "tests/Runtime/Scripting/ScriptingServicesTestClasses.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/Scripting/ScriptingServicesBindings.h"

namespace ServicesTests
{
std::vector<std::string> gCalls;
PingAction Pinged::s_Action = PingAction::kNone;
KavexObject* Holder::s_Held = nullptr;

namespace
{
::KavexBehaviour& NativeOf(QuarnEngine::Object* self)
{
    // The cast is unchecked: self must be connected to a live native object, and that object must
    // be a behaviour.
    return *static_cast<::KavexBehaviour*>(self->m_CachedPtr);
}
} // namespace

void Pinged::OnPing()
{
    // Recorded before the action, so the entry comes ahead of anything the action itself causes,
    // such as an OnDisable during destruction.
    gCalls.push_back("Pinged.OnPing");
    GameObject& gameObject = NativeOf(this).GetGameObject();
    switch (s_Action)
    {
    case PingAction::kNone:
        break;
    case PingAction::kDestroyGameObject:
        DestroyObjectChecked(&gameObject, false);
        break;
    case PingAction::kAddComponent:
        // The new behaviour gets no script, so it changes the component count without adding a
        // receiver.
        gameObject.AddComponentInternal(NewRegisteredObject<::KavexBehaviour>());
        break;
    case PingAction::kRemoveNextComponent:
    {
        // With this script at index 1 of 4 components, next is 2. For the last component next
        // equals the count, and nothing is destroyed.
        const int32_t next = gameObject.GetComponentIndex(&NativeOf(this)) + 1;
        if (next < gameObject.GetComponentCount())
            DestroyObjectChecked(&gameObject.GetComponentAtIndex(next), false);
        break;
    }
    }
}
void Pinged::OnDisable() { gCalls.push_back("Pinged.OnDisable"); }
void AlsoPinged::OnPing() { gCalls.push_back("AlsoPinged.OnPing"); }
void NotPinged::OnOther() { gCalls.push_back("NotPinged.OnOther"); }

// Registered below under the managed name .ctor, which is why it is not listed with the macro that
// uses the C++ name.
void Settings::ctor()
{
    m_Value = 7;
    // For an object created from a type this finds the native side already connected. For one made
    // with new it creates that side, and Awake and OnEnable run before the constructor returns.
    ScriptingServicesBindings::ScriptableObject_CreateScriptableObject(this);
}
void Settings::Awake() { gCalls.push_back("Settings.Awake"); }
void Settings::OnEnable() { gCalls.push_back("Settings.OnEnable"); }
void Settings::Reset() { gCalls.push_back("Settings.Reset"); }

// Recorded without the class name, unlike the other scripts, so tests have to expect "Tick" and
// not "Timed.Tick".
void Timed::Tick() { gCalls.push_back("Tick"); }
void Timed::Tock() { gCalls.push_back("Tock"); }

using ManagedBehaviour = QuarnEngine::KavexBehaviour;

KX_CLASS(kImage, kNamespace, "Pinged", Pinged, ManagedBehaviour)
    KX_METHOD(OnPing)
    KX_METHOD(OnDisable)
KX_END()

KX_CLASS(kImage, kNamespace, "AlsoPinged", AlsoPinged, ManagedBehaviour)
    KX_METHOD(OnPing)
KX_END()

KX_CLASS(kImage, kNamespace, "NotPinged", NotPinged, ManagedBehaviour)
    KX_METHOD(OnOther)
KX_END()

KX_CLASS(kImage, kNamespace, "Findable", Findable, ManagedBehaviour)
KX_END()

KX_CLASS(kImage, kNamespace, "DerivedFindable", DerivedFindable, Findable)
KX_END()

KX_CLASS(kImage, kNamespace, "Settings", Settings, QuarnEngine::ScriptableObject)
    KX_FIELD(m_Value)
    kx.Method<&Self::ctor>(".ctor");
    KX_METHOD(Awake)
    KX_METHOD(OnEnable)
    KX_METHOD(Reset)
KX_END()

KX_CLASS(kImage, kNamespace, "Timed", Timed, ManagedBehaviour)
    KX_METHOD(Tick)
    KX_METHOD(Tock)
    KX_METHOD(TakesOne)
KX_END()

KX_CLASS(kImage, kNamespace, "Holder", Holder, ManagedBehaviour)
    KX_FIELD(m_Held)
    KX_STATIC(s_Held)
KX_END()

KX_CLASS(kImage, kNamespace, "Wide", Wide, System::Enum)
KX_END()

KX_CLASS(kImage, kNamespace, "WithWideEnum", WithWideEnum, KavexObject)
    KX_FIELD(m_Mode)
KX_END()
} // namespace ServicesTests

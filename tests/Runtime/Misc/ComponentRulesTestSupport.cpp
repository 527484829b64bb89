/*
 * Builds a small world of component types and fake managed classes in which the add and destroy
 * rules can run, and logs what happens as strings in gRuleCalls. SetUp resets the global
 * registries, registers the types, swaps the factory of the engine's script component and installs
 * m_Scripts as the provider that answers script questions; TearDown takes this back. Tests build
 * objects with MakeObject, Attach and AttachScript, run a rule and compare the log. The provider
 * keeps no state beyond its class lists: its answers come from FakeScriptClass records, script
 * assets and the components themselves.
 */
#include "tests/Runtime/Misc/ComponentRulesTestSupport.h"
#include <cstring>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/BaseClasses/ComponentRequirement.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Modules/ModuleRegistry.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Utilities/LogAssert.h"

std::vector<std::string> gRuleCalls;

namespace
{
// Static storage, because objects return these addresses from GetType and types are compared by
// address. gRuleTypes is indexed by RuleClass.
Type gRecordingType;
Type gScriptAssetType;
Type gSubTransformType;
Type gRuleTypes[kRuleClassCount];

// A transform subclass, as a rect transform is one.
class SubTransform : public Transform
{
public:
    SubTransform(MemLabelId label, ObjectCreationMode mode) : Transform(label, mode) {}
    const Type* GetType() const override { return &gSubTransformType; }
    // Only logs; Transform's own version is not run.
    void ResetReplacement() override { gRuleCalls.push_back("resetReplacement:SubTransform"); }
};

// The concrete test classes share one C++ class; the Type tells them apart.
template <RuleClass kWhich>
class RuleComponent : public RecordingComponent
{
public:
    RuleComponent(MemLabelId label, ObjectCreationMode mode) : RecordingComponent(label, mode) {}
    const Type* GetType() const override { return &gRuleTypes[kWhich]; }
};

// Gives the factory whose objects report gRuleTypes[kWhich]. In a Register call the index of the
// storage and this argument must agree, or an object would carry another type than the one it was
// produced for.
template <RuleClass kWhich>
ObjectFactory FactoryFor()
{
    return &ProduceObjectOfClass<RuleComponent<kWhich>>;
}

// The payload is taken as an object pointer without a check, so use this only for messages that
// carry one. A null payload is logged as null instead of being dereferenced.
void RecordComponentMessage(const char* prefix, MessageData& data)
{
    const Object* other = static_cast<const Object*>(data.GetPointer());
    gRuleCalls.push_back(std::string(prefix) + (other ? other->GetType()->GetName() : "null"));
}

void OnAdded(Object*, int32_t, MessageData& data) { RecordComponentMessage("added:", data); }
void OnRemoved(Object*, int32_t, MessageData& data) { RecordComponentMessage("removed:", data); }

// Runs as the class initializer of Listener. The callbacks ignore the receiver, so an entry names
// the component that came or went, not the listener that heard of it.
void RegisterListenerMessages()
{
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(&gRuleTypes[kRuleListener], kOnDidAddComponent, &OnAdded, Component::GetClassType());
    handler.RegisterMessageCallback(&gRuleTypes[kRuleListener], kOnDidRemoveComponent, &OnRemoved, Component::GetClassType());
}

// Factory and initializer go into the description before it is registered. A null factory belongs
// to the abstract classes, which cannot be produced.
void Register(Type* storage, const Type* base, const char* name, int32_t id, int32_t size, ObjectFactory factory, bool isAbstract,
              void (*init)() = nullptr)
{
    TypeRegistrationDesc desc = MakeTypeRegistration(storage, base, name, "", id, size, isAbstract);
    desc.init.factory = factory;
    desc.initializeClass = init;
    RegisterRuntimeType(desc);
}

// The left class needs the right one. ColliderUser asks for an abstract class that cannot be
// created itself, ScriptUser for a script component. Rigidbody2D asks for BoxCollider, a subclass
// of the Collider it conflicts with, so here a requirement meets a conflict.
const ComponentRequirementPair kTestModulePairs[] = {
    {"Rigidbody", "Transform"}, {"Collider", "Transform"}, {"AudioSource", "Transform"}, {"ColliderUser", "Collider"},
    {"ScriptUser", "KavexBehaviour"}, {"Rigidbody2D", "BoxCollider"},
};
const ModuleDescriptor kTestModule = {kTestModulePairs, sizeof(kTestModulePairs) / sizeof(kTestModulePairs[0])};

// An unchecked cast: the component must be a FakeScriptComponent, which the factory swapped in by
// SetUp provides.
const FakeScriptClass* ClassOf(const Component& component)
{
    return static_cast<const FakeScriptComponent&>(component).scriptClass;
}
} // namespace

// RecordingComponent -------------------------------------------------------------

const Type* RecordingComponent::GetClassType() { return &gRecordingType; }
const Type* RecordingComponent::GetType() const { return &gRecordingType; }

namespace
{
// Takes the name from the virtual GetType, so one shared C++ class still logs as Camera or
// Rigidbody.
void RecordCall(const Object& object, const std::string& what)
{
    gRuleCalls.push_back(what + ":" + object.GetType()->GetName());
}
} // namespace

void RecordingComponent::Record(const char* what) const { RecordCall(*this, what); }

// The mode is joined to the word without a separator: awake with mode 4 on a Camera becomes
// "awake4:Camera".
void RecordingComponent::Record(const char* what, int32_t mode) const { RecordCall(*this, what + std::to_string(mode)); }

// Reset and AfterReset stop at the log and do not call Behaviour, unlike AwakeFromLoad and
// Deactivate below.
void RecordingComponent::Reset() { Record("reset"); }
void RecordingComponent::AfterReset() { Record("afterReset"); }

void RecordingComponent::AwakeFromLoad(int32_t mode)
{
    // Logged ahead of the base call, so that anything the base sets off appears after it in the
    // list.
    Record("awake", mode);
    Behaviour::AwakeFromLoad(mode);
}

void RecordingComponent::Deactivate(int32_t mode)
{
    Record("deactivate", mode);
    Behaviour::Deactivate(mode);
    // A copy: the hook may destroy this component, and itself with it.
    if (const std::function<void()> hook = onDeactivate)
        hook();
}

void RecordingComponent::WillDestroyComponent()
{
    Record("willDestroy");
    // Copied for the same reason as in Deactivate. After the hook returns, no member may be
    // touched.
    if (const std::function<void()> hook = onWillDestroy)
        hook();
}

// Scripts ------------------------------------------------------------------------

ScriptingClassPtr FakeScriptClass::Ptr() const
{
    // The handle is simply the address of this record, and From turns it back. It means something
    // only to FakeScriptProvider, and the record must neither move nor die while a handle or a
    // component refers to it. From passes null through, but Ptr needs a real record.
    return reinterpret_cast<ScriptingClassPtr>(const_cast<FakeScriptClass*>(this));
}

const FakeScriptClass* FakeScriptClass::From(ScriptingClassPtr klass)
{
    return reinterpret_cast<const FakeScriptClass*>(klass);
}

// As in the next three overrides, the call is logged first and then passed on to KavexBehaviour,
// so the engine's own behaviour stays in force.
void FakeScriptComponent::Reset()
{
    RecordCall(*this, "reset");
    KavexBehaviour::Reset();
}

void FakeScriptComponent::AfterReset()
{
    RecordCall(*this, "afterReset");
    KavexBehaviour::AfterReset();
}

void FakeScriptComponent::AwakeFromLoad(int32_t mode)
{
    RecordCall(*this, "awake" + std::to_string(mode));
    KavexBehaviour::AwakeFromLoad(mode);
}

void FakeScriptComponent::Deactivate(int32_t mode)
{
    RecordCall(*this, "deactivate" + std::to_string(mode));
    KavexBehaviour::Deactivate(mode);
    if (const std::function<void()> hook = onDeactivate)
        hook();
}

void FakeScriptComponent::WillDestroyComponent()
{
    // The component's own rule logs a second destruction begun from inside the first.
    KavexBehaviour::WillDestroyComponent();
    // Set before the hook runs, so a rule called from inside the hook already sees the component
    // as being destroyed through IsBeingDestroyed.
    beingDestroyed = true;
    RecordCall(*this, "willDestroy");
    if (const std::function<void()> hook = onWillDestroy)
        hook();
}

const Type* FakeScriptAsset::GetClassType() { return &gScriptAssetType; }
const Type* FakeScriptAsset::GetType() const { return &gScriptAssetType; }

// FakeScriptComponent has no Type of its own; it reports KavexBehaviour's, so a type check cannot
// tell the two apart.
const Type* FakeScriptProvider::GetScriptComponentType() const { return KavexBehaviour::GetClassType(); }

Object* FakeScriptProvider::FindScriptForClass(ScriptingClassPtr klass) const
{
    return klass ? FakeScriptClass::From(klass)->script : nullptr;
}

// Matches the bare name and ignores the namespace. Classes without an asset are passed over, so of
// two classes with one name the first that has a script wins. The name must not be null.
Object* FakeScriptProvider::FindScriptByClassName(const char* name) const
{
    for (const FakeScriptClass* klass : classes)
    {
        if (klass->script && klass->name == name)
            return klass->script;
    }
    return nullptr;
}

ScriptingClassPtr FakeScriptProvider::GetScriptClass(const Object& script) const
{
    const FakeScriptClass* klass = static_cast<const FakeScriptAsset&>(script).klass;
    return klass ? klass->Ptr() : nullptr;
}

// An asset with no class counts as not compiled; otherwise the status set on the class record
// decides.
int32_t FakeScriptProvider::GetScriptClassStatus(const Object& script) const
{
    const FakeScriptClass* klass = static_cast<const FakeScriptAsset&>(script).klass;
    return klass ? klass->status : kScriptClassNotCompiled;
}

// Walks from the class up through its bases and returns the nearest one that carries the flag. If
// B derives from A and only A is flagged, B yields A; if both are, B yields itself. A null class
// yields null.
ScriptingClassPtr FakeScriptProvider::GetDisallowMultipleClass(ScriptingClassPtr klass) const
{
    for (const FakeScriptClass* level = FakeScriptClass::From(klass); level; level = level->base)
    {
        if (level->disallowMultiple)
            return level->Ptr();
    }
    return nullptr;
}

// Appends to out without clearing it, and lists just the class's own requirements: bases are not
// walked. The class must not be null.
void FakeScriptProvider::GetRequiredScriptClasses(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& out) const
{
    for (const FakeScriptClass* required : FakeScriptClass::From(klass)->required)
        out.push_back(required->Ptr());
}

// Needs an exact match; a subclass of a listed native type finds nothing.
ScriptingClassPtr FakeScriptProvider::GetManagedClassForType(const Type* type) const
{
    for (const auto& [native, klass] : nativeClasses)
    {
        if (native == type)
            return klass->Ptr();
    }
    return nullptr;
}

// A class counts as a subclass of itself. A null on either side gives false, since the loop never
// compares a null level.
bool FakeScriptProvider::ClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base) const
{
    for (const FakeScriptClass* level = FakeScriptClass::From(klass); level; level = level->base)
    {
        if (level == FakeScriptClass::From(base))
            return true;
    }
    return false;
}

// For a real class the pointer leads into the record's own string and lasts only while that name
// is left unchanged.
const char* FakeScriptProvider::GetClassName(ScriptingClassPtr klass) const
{
    return klass ? FakeScriptClass::From(klass)->name.c_str() : "";
}

const char* FakeScriptProvider::GetClassNamespace(ScriptingClassPtr klass) const
{
    return klass ? FakeScriptClass::From(klass)->nameSpace.c_str() : "";
}

ScriptingClassPtr FakeScriptProvider::GetComponentScriptClass(const Component& component) const
{
    const FakeScriptClass* klass = ClassOf(component);
    return klass ? klass->Ptr() : nullptr;
}

bool FakeScriptProvider::HasManagedInstance(const Component& component) const
{
    return static_cast<const FakeScriptComponent&>(component).hasInstance;
}

// True from either source: the flag, which a test may set by hand and WillDestroyComponent sets,
// or the engine's own destroying state.
bool FakeScriptProvider::IsBeingDestroyed(const Component& component) const
{
    const FakeScriptComponent& script = static_cast<const FakeScriptComponent&>(component);
    return script.beingDestroyed || script.IsDestroying();
}

bool FakeScriptProvider::SetScriptOfComponent(Component& component, Object* script, ScriptingClassPtr klass)
{
    FakeScriptComponent& target = static_cast<FakeScriptComponent&>(component);
    // The asset decides when there is one, and klass is then ignored, even if the asset has no
    // class.
    const FakeScriptClass* chosen = script ? static_cast<FakeScriptAsset*>(script)->klass : FakeScriptClass::From(klass);
    // Logged before the failure check, so a refused attach also leaves an entry. After a refusal
    // the component keeps its former script state.
    gRuleCalls.push_back("setScript:" + (chosen ? chosen->name : std::string("none")));
    if (!chosen || chosen->failsToAttach)
        return false;
    target.scriptClass = chosen;
    target.hasInstance = true;
    // The component may be gone after this, so target is not used again. The result is still true:
    // a caller has to find out for itself whether the component survived.
    if (chosen->destroysItselfOnAttach)
        DestroyObjectChecked(&target, false);
    return true;
}

// Fixture ------------------------------------------------------------------------

void ComponentRulesTest::RegisterTestClasses()
{
    // Bases are registered ahead of the classes that point to them: RecordingComponent first,
    // Collider before BoxCollider and SphereCollider. The names must be spelled as in the
    // requirement pairs, which find classes by string, and each id must be unique. RuleComponent
    // adds no fields, so the size of RecordingComponent fits its instances.
    const Type* behaviour = Behaviour::GetClassType();
    Register(&gRecordingType, behaviour, "RecordingComponent", 5800, sizeof(RecordingComponent), nullptr, true);
    Register(&gRuleTypes[kRuleListener], &gRecordingType, "Listener", 5801, sizeof(RecordingComponent), FactoryFor<kRuleListener>(), false,
             &RegisterListenerMessages);
    Register(&gRuleTypes[kRuleCamera], &gRecordingType, "Camera", 5802, sizeof(RecordingComponent), FactoryFor<kRuleCamera>(), false);
    Register(&gRuleTypes[kRuleFlareLayer], &gRecordingType, "FlareLayer", 5803, sizeof(RecordingComponent), FactoryFor<kRuleFlareLayer>(),
             false);
    Register(&gRuleTypes[kRuleRigidbody], &gRecordingType, "Rigidbody", 5804, sizeof(RecordingComponent), FactoryFor<kRuleRigidbody>(),
             false);
    Register(&gRuleTypes[kRuleRigidbody2D], &gRecordingType, "Rigidbody2D", 5805, sizeof(RecordingComponent),
             FactoryFor<kRuleRigidbody2D>(), false);
    Register(&gRuleTypes[kRuleCollider], &gRecordingType, "Collider", 5806, sizeof(RecordingComponent), nullptr, true);
    Register(&gRuleTypes[kRuleBoxCollider], &gRuleTypes[kRuleCollider], "BoxCollider", 5807, sizeof(RecordingComponent),
             FactoryFor<kRuleBoxCollider>(), false);
    Register(&gRuleTypes[kRuleSphereCollider], &gRuleTypes[kRuleCollider], "SphereCollider", 5808, sizeof(RecordingComponent),
             FactoryFor<kRuleSphereCollider>(), false);
    Register(&gRuleTypes[kRuleAudioSource], &gRecordingType, "AudioSource", 5809, sizeof(RecordingComponent),
             FactoryFor<kRuleAudioSource>(), false);
    Register(&gRuleTypes[kRuleColliderUser], &gRecordingType, "ColliderUser", 5810, sizeof(RecordingComponent),
             FactoryFor<kRuleColliderUser>(), false);
    Register(&gRuleTypes[kRuleScriptUser], &gRecordingType, "ScriptUser", 5814, sizeof(RecordingComponent),
             FactoryFor<kRuleScriptUser>(), false);
    Register(&gScriptAssetType, Object::GetClassType(), "FakeScriptAsset", 5812, sizeof(FakeScriptAsset),
             &ProduceObjectOfClass<FakeScriptAsset>, false);
    Register(&gSubTransformType, Transform::GetClassType(), "SubTransform", 5813, sizeof(SubTransform), &ProduceObjectOfClass<SubTransform>,
             false);
}

void ComponentRulesTest::SetUp()
{
    // Global state from an earlier test is dropped before the base fixture sets up, so its pairs,
    // scenes and callbacks cannot leak into this one.
    ResetSceneManagerForTests();
    ResetTransformChangeDispatchForTests();
    ResetTransformHierarchyChangeDispatchForTests();
    ResetModuleRegistryForTests();
    CleanupComponentRequirements();
    GlobalCallbacks::ResetForTests();
    ObjectModelTest::SetUp();
    // Script components of these tests record their calls; the class stays the engine's own.
    EXPECT_EQ(FindTypeByNameGlobal("KavexBehaviour"), KavexBehaviour::GetClassType());
    // Changes the engine's live Type record in place: from here on, producing a KavexBehaviour by
    // type gives a FakeScriptComponent. The provider's casts depend on it, and TearDown needs the
    // saved factory.
    Type* scriptComponent = const_cast<Type*>(KavexBehaviour::GetClassType());
    m_ScriptComponentFactory = scriptComponent->factory;
    scriptComponent->factory = &ProduceObjectOfClass<FakeScriptComponent>;
    GetModuleRegistry().RegisterModule(&kTestModule, nullptr, nullptr, nullptr);
    GetSceneManager().SetActiveScene(GetSceneManager().CreateScene());
    // The provider is a member of the fixture, so it must be uninstalled before the fixture is
    // destroyed; TearDown does that first.
    SetScriptComponentQueries(&m_Scripts);
    // Cleared last, so a test's log starts empty whatever the set-up has recorded.
    gRuleCalls.clear();
}

void ComponentRulesTest::TearDown()
{
    ResetScriptComponentQueriesForTests();
    ResetGameObjectDestroyHookForTests();
    SetMessageRestrictionFlags(0);
    CleanupComponentRequirements();
    ObjectModelTest::TearDown();
    // The Type record outlives the fixture. Without this, later tests in the same process would
    // still be given FakeScriptComponents.
    const_cast<Type*>(KavexBehaviour::GetClassType())->factory = m_ScriptComponentFactory;
    ResetModuleRegistryForTests();
    ResetSceneManagerForTests();
    GlobalCallbacks::ResetForTests();
    gRuleCalls.clear();
}

const Type* ComponentRulesTest::T(RuleClass which) { return &gRuleTypes[which]; }
const Type* ComponentRulesTest::SubTransformType() { return &gSubTransformType; }

// The transform goes in first because SetParent works through it, and a parent must have one too.
// Activation comes last, when listener and parent are in place.
GameObject* ComponentRulesTest::MakeObject(const char* name, GameObject* parent, bool listener)
{
    GameObject* go = NewRegisteredObject<GameObject>();
    go->SetName(name);
    go->AddComponentInternal(NewRegisteredObject<Transform>());
    if (listener)
        Attach(go, T(kRuleListener));
    if (parent)
    {
        EXPECT_TRUE(go->GetTransformPtr()->SetParent(parent->GetTransformPtr()));
    }
    go->SetSelfActive(true);
    return go;
}

// The type must be a concrete component class: Collider and RecordingComponent have no factory,
// and the cast is not checked.
Component* ComponentRulesTest::Attach(GameObject* gameObject, const Type* type)
{
    Object* object = Object::Produce(type, type, 0, kMemBaseObject, kCreateRegistered);
    Component* component = static_cast<Component*>(object);
    gameObject->AddComponentInternal(component);
    return component;
}

// Writes the script state directly instead of through SetScriptOfComponent, so no setScript entry
// is logged and failsToAttach and destroysItselfOnAttach have no effect. The component keeps the
// address of klass, which must outlive it.
FakeScriptComponent* ComponentRulesTest::AttachScript(GameObject* gameObject, const FakeScriptClass& klass)
{
    FakeScriptComponent* component = static_cast<FakeScriptComponent*>(Attach(gameObject, FakeScriptComponent::GetClassType()));
    component->scriptClass = &klass;
    component->hasInstance = true;
    return component;
}

// Links both ways: FindScriptForClass follows class to asset, GetScriptClass follows asset to
// class. The class is not added to m_Scripts.classes; a test that looks scripts up by name has to
// list it there itself.
void ComponentRulesTest::GiveScript(FakeScriptClass& klass, const char* assetName)
{
    FakeScriptAsset* asset = NewRegisteredObject<FakeScriptAsset>();
    asset->name = assetName;
    asset->klass = &klass;
    klass.script = asset;
}

#pragma once
// Small component classes under the names the requirement tables use
// (Camera, FlareLayer, Rigidbody, ...), the engine's script component
// (KavexBehaviour) recording its calls, a scriptable set of managed classes
// and script assets behind a fake script provider, and a fixture that brings
// them up for the add and destroy rules.
#include <functional>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Scripting/ScriptComponentQueries.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Support/ObjectModelTestSupport.h"

class GameObject;

// What the test classes saw, in order: "reset:Camera", "awake4:Camera",
// "deactivate1:Camera", "willDestroy:Camera", "added:Camera" (seen by a Listener) ...
extern std::vector<std::string> gRuleCalls;

// A component that records its calls; every test class below is one.
class RecordingComponent : public Behaviour
{
public:
    RecordingComponent(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    static const Type* GetClassType();
    const Type* GetType() const override;

    void Reset() override;
    void AfterReset() override;
    void AwakeFromLoad(int32_t mode) override;
    void Deactivate(int32_t mode) override;
    void WillDestroyComponent() override;

    std::function<void()> onDeactivate;
    std::function<void()> onWillDestroy;

protected:
    void AddToManager() override {}
    void RemoveFromManager() override {}
    void Record(const char* what) const;
    void Record(const char* what, int32_t mode) const;
};

// One managed class of the fake scripting world.
struct FakeScriptClass
{
    FakeScriptClass() = default;
    explicit FakeScriptClass(const char* className, const char* classNamespace = "", const FakeScriptClass* baseClass = nullptr)
        : name(className), nameSpace(classNamespace), base(baseClass)
    {
    }

    std::string name;
    std::string nameSpace;
    const FakeScriptClass* base = nullptr;
    bool disallowMultiple = false;
    std::vector<const FakeScriptClass*> required;
    // The script asset registered for the class, if any.
    Object* script = nullptr;
    int32_t status = kScriptClassUsable;
    // Attaching this class's script destroys the component / fails.
    bool destroysItselfOnAttach = false;
    bool failsToAttach = false;

    ScriptingClassPtr Ptr() const;
    static const FakeScriptClass* From(ScriptingClassPtr klass);
};

// The engine's script component as the fixture produces it: a KavexBehaviour
// (its class, its re-entry rule on destruction) that records its calls like
// the other test components and holds the fake script state the provider
// answers with. Produced for the KavexBehaviour class while the fixture runs.
class FakeScriptComponent : public KavexBehaviour
{
public:
    FakeScriptComponent(MemLabelId label, ObjectCreationMode mode) : KavexBehaviour(label, mode) {}
    static const Type* GetClassType() { return KavexBehaviour::GetClassType(); }

    void Reset() override;
    void AfterReset() override;
    void AwakeFromLoad(int32_t mode) override;
    void Deactivate(int32_t mode) override;
    void WillDestroyComponent() override;

    std::function<void()> onDeactivate;
    std::function<void()> onWillDestroy;
    const FakeScriptClass* scriptClass = nullptr;
    bool hasInstance = false;
    // Set by the fixture to stand for a destruction already under way.
    bool beingDestroyed = false;
};

// A script asset: an object with a name.
class FakeScriptAsset : public Object
{
public:
    FakeScriptAsset(MemLabelId label, ObjectCreationMode mode) : Object(label, mode) {}
    static const Type* GetClassType();
    const Type* GetType() const override;
    const char* GetName() const override { return name.c_str(); }

    std::string name;
    const FakeScriptClass* klass = nullptr;
};

class FakeScriptProvider : public ScriptComponentQueries
{
public:
    const Type* GetScriptComponentType() const override;
    Object* FindScriptForClass(ScriptingClassPtr klass) const override;
    Object* FindScriptByClassName(const char* name) const override;
    ScriptingClassPtr GetScriptClass(const Object& script) const override;
    int32_t GetScriptClassStatus(const Object& script) const override;
    ScriptingClassPtr GetDisallowMultipleClass(ScriptingClassPtr klass) const override;
    void GetRequiredScriptClasses(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& out) const override;
    ScriptingClassPtr GetManagedClassForType(const Type* type) const override;
    bool ClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base) const override;
    const char* GetClassName(ScriptingClassPtr klass) const override;
    const char* GetClassNamespace(ScriptingClassPtr klass) const override;
    ScriptingClassPtr GetComponentScriptClass(const Component& component) const override;
    bool HasManagedInstance(const Component& component) const override;
    bool IsBeingDestroyed(const Component& component) const override;
    bool SetScriptOfComponent(Component& component, Object* script, ScriptingClassPtr klass) override;

    // Every class the provider knows; the managed classes of native types are
    // listed with the type they stand for.
    std::vector<const FakeScriptClass*> classes;
    std::vector<std::pair<const Type*, const FakeScriptClass*>> nativeClasses;
};

enum RuleClass
{
    kRuleListener, // records "added:X" / "removed:X" messages
    kRuleCamera,
    kRuleFlareLayer,
    kRuleRigidbody,
    kRuleRigidbody2D,
    kRuleCollider, // abstract
    kRuleBoxCollider,
    kRuleSphereCollider,
    kRuleAudioSource,
    kRuleColliderUser, // requires the abstract Collider
    kRuleScriptUser, // requires a script component
    kRuleClassCount
};

class ComponentRulesTest : public ObjectModelTest
{
protected:
    void RegisterTestClasses() override;
    void SetUp() override;
    void TearDown() override;

    static const Type* T(RuleClass which);
    static const Type* SubTransformType();
    // An active game object with a transform (and a Listener when asked).
    GameObject* MakeObject(const char* name, GameObject* parent = nullptr, bool listener = false);
    // Attaches a component of the class without any rule checks.
    Component* Attach(GameObject* gameObject, const Type* type);
    FakeScriptComponent* AttachScript(GameObject* gameObject, const FakeScriptClass& klass);
    // A script asset registered for the class.
    void GiveScript(FakeScriptClass& klass, const char* assetName);

    FakeScriptProvider m_Scripts;

private:
    ObjectFactory m_ScriptComponentFactory = nullptr;
};

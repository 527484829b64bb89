#pragma once
// A script component (class 114): a behaviour that names a script asset and
// owns one managed instance of the script's class, which it calls at fixed
// points of its life (Awake, OnEnable, Start, the updates, OnDisable,
// OnDestroy), for engine messages and for calls by name.
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/GameCode/BehaviourListNode.h"
#include "Runtime/Kavex/ManagedKavexBehaviourRef.h"

class KavexScript;
struct MessageData;

class KavexBehaviour : public Behaviour, public IManagedObjectHost
{
public:
    KavexBehaviour(MemLabelId label, ObjectCreationMode mode);
    ~KavexBehaviour() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    void CleanupBeforeDelete() override;
    void AwakeFromLoad(int32_t mode) override;
    // Right after the stored fields are read: the instance of the stored script.
    void AfterDataRead() override;
    void AfterReset() override;
    // The managed object of a script component comes from its script, never on demand.
    bool HasOwnScriptingObject() const override { return true; }
    const char* GetName() const override;
    void SetName(const char* name) override;
    uint32_t GetSupportedMessages() override;
    void WillDestroyComponent() override;
    void Deactivate(int32_t mode) override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;

    DECLARE_OBJECT_TRANSFER();

    // IManagedObjectHost.
    SerializableManagedRef* GetManagedReference() override { return &m_ScriptRef; }
    ManagedKavexBehaviourRef& GetScriptRef() { return m_ScriptRef; }
    const ManagedKavexBehaviourRef& GetScriptRef() const { return m_ScriptRef; }
    void ReleaseManagedInstance() { m_ScriptRef.Release(*this); }

    // Attaches the script (null detaches) and builds its instance.
    void SetScript(KavexScript* script);
    ScriptingObjectPtr GetInstance() const { return ManagedKavexBehaviourRef::GetInstance(*this); }
    bool IsInstanceAlive() const { return ManagedKavexBehaviourRef::IsInstanceAlive(*this); }
    bool DidAwake() const { return m_DidAwake; }
    bool DidStart() const { return m_DidStart; }
    bool IsDestroying() const { return m_IsDestroying; }
    bool IsStateMachineBehaviour() const;
    int32_t GetScriptType() const;

    // Reset, the after-reset step, then (when asked) the awake of objects
    // created from code; for scriptable objects made for a managed class.
    void ResetAndAwake(bool awake);

    void CallAwake();
    void CallStart();
    void CallUpdateMethod(int32_t slot);
    void CallOnRenderObject();
    // GUI, audio and image filters come with their modules; none is in the build.
    bool DoGUI(int32_t layoutType, int32_t first, int32_t second);

    // One script method with zero or one argument, for calls by name: counts
    // are checked, int, float and double converted, and what cannot be
    // placed goes through SetupCoroutine.InvokeMember.
    ScriptingObjectPtr InvokeMethodOrCoroutineChecked(ScriptingMethodPtr method, ScriptingObjectPtr argument,
                                                      ScriptingExceptionPtr* exception);
    // As above with the exception logged; an enumerator result starts a coroutine.
    void* CallMethodOrCoroutine(ScriptingMethodPtr method, ScriptingObjectPtr argument);

    // The message handler's dispatch of engine messages to scripts.
    static void HandleNotifyMessage(Object* receiver, int32_t messageID, MessageData& data);
    static bool CanHandleNotifyMessage(Object* receiver, int32_t messageID, MessageData& data);

    // The instance rebuild takes the behaviour out of its managers and back.
    void RemoveFromManagerForRebuild() { RemoveFromManager(); }
    void AddToManagerForRebuild() { AddToManager(); }

    // Members of the lists (tests and the managers).
    bool IsInUpdateList() const { return m_UpdateNode.IsInList(); }
    bool IsInFixedUpdateList() const { return m_FixedUpdateNode.IsInList(); }
    bool IsInLateUpdateList() const { return m_LateUpdateNode.IsInList(); }
    bool IsInRenderObjectList() const { return m_RenderObjectNode.IsInList(); }

protected:
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    // CallUpdateMethod for a member of a manager's list (its game object is active).
    void CallUpdateMethodOfMember(int32_t slot);
    void AddToUpdateLists();
    void RemoveFromAllLists();
    bool HasStartMethod() const;
    // The method of the slot on the instance; false after an exception.
    bool CallSlot(int32_t slot);

    core::string m_Name;
    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedUpdateNode;
    BehaviourListNode m_LateUpdateNode;
    BehaviourListNode m_GUINode;
    ManagedKavexBehaviourRef m_ScriptRef;
    BehaviourListNode m_RenderObjectNode;
    int32_t m_GUITargetMask = 1;
    bool m_DidAwake = false;
    bool m_DidStart = false;
    bool m_UseGUILayout = true;
    bool m_IsDestroying = false;
};

// Coroutines come with their own part: until then a returned enumerator is
// dropped and stopping does nothing. The hooks are set there.
using KavexStartCoroutineHook = void* (*)(KavexBehaviour& behaviour, ScriptingObjectPtr enumerator, ScriptingMethodPtr method);
using KavexStopAllCoroutinesHook = void (*)(KavexBehaviour& behaviour);
void SetKavexCoroutineHooks(KavexStartCoroutineHook start, KavexStopAllCoroutinesHook stopAll);
// The coroutine record of the started enumerator; null without the hook.
void* StartKavexCoroutine(KavexBehaviour& behaviour, ScriptingObjectPtr enumerator, ScriptingMethodPtr method);

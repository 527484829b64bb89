#pragma once
// A script component (class 114): a behaviour that names a script asset and
// owns one managed instance of the script's class, which it calls at fixed
// points of its life (Awake, OnEnable, Start, the updates, OnDisable,
// OnDestroy), for engine messages and for calls by name.
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/BaseClasses/BehaviourListNode.h"
#include "Runtime/Kavex/CoroutineList.h"
#include "Runtime/Kavex/ManagedKavexBehaviourRef.h"

class AudioCustomFilter;
class GameObject;
class KavexScript;
struct Coroutine;
struct GUIStateBlock;
struct ImageFilter;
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
    // The stored layout depends on the script: copies compare their trees.
    bool TypeTreeDependsOnInstance(const Object*) const override { return true; }
    const char* GetName() const override;
    void SetName(const char* name) override;
    uint32_t GetSupportedMessages() override;
    void WillDestroyComponent() override;
    void Deactivate(int32_t mode) override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    // A new or no instance: the managers' direct calls on the old one end.
    void SetCachedScriptingObject(ScriptingObjectPtr wrapper) override;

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

    // The neighbours' calls: image filters, immediate-mode GUI and the audio
    // filter (KavexBehaviourModules.cpp). The GUI's calls go through the
    // hooks the GUI module installs (Runtime/Kavex/KavexGUIHooks.h), the audio
    // filter's through those the audio module installs.
    static void RenderImageFilter(Behaviour* component, Object* source, Object* destination);
    // The camera filter of OnRenderImage, when the class has it.
    bool MakeImageFilter(ImageFilter& filter) const;
    // The event used: false without a live script object, an OnGUI method or the GUI module.
    bool DoGUI(int32_t layoutType, int32_t skinMode, int32_t displayIndex);
    GUIStateBlock*& GetGUIStateBlock() { return m_GUIState; }
    uint32_t GetGUITargetMask() const { return static_cast<uint32_t>(m_GUITargetMask); }
    // The audio module's DSP object of the filter; null without one.
    void* GetOrCreateAudioFilterDSP();
    void* GetAudioFilterDSP() const;
    void SetAudioFilterBypass(bool bypass);
    void DestroyAudioFilter();
    AudioCustomFilter* GetAudioCustomFilter() const { return m_AudioCustomFilter; }
    bool GetUseGUILayout() const { return m_UseGUILayout; }
    void SetUseGUILayout(bool use) { m_UseGUILayout = use; }

    // One script method with zero or one argument, for calls by name: counts
    // are checked, int, float and double converted, and what cannot be
    // placed goes through SetupCoroutine.InvokeMember.
    ScriptingObjectPtr InvokeMethodOrCoroutineChecked(ScriptingMethodPtr method, ScriptingObjectPtr argument,
                                                      ScriptingExceptionPtr* exception);
    // As above with the exception logged; an enumerator result starts a
    // coroutine, whose record is returned while it is pending.
    Coroutine* CallMethodOrCoroutine(ScriptingMethodPtr method, ScriptingObjectPtr argument);
    // What a script method called from outside returned: a coroutine of the
    // behaviour when the method returns an enumerator, else nothing.
    static void HandleCoroutineReturnValue(KavexBehaviour& behaviour, ScriptingMethodPtr method, ScriptingObjectPtr returnValue);

    // Coroutines (Runtime/Kavex/CoroutineBehaviour.cpp). The starts return
    // the QuarnEngine.Coroutine wrapper, null when the coroutine did not
    // start or already finished.
    ScriptingObjectPtr StartCoroutineByName(const char* name, ScriptingObjectPtr argument);
    ScriptingObjectPtr StartCoroutineByEnumerator(ScriptingObjectPtr enumerator);
    void StopCoroutineByName(const char* name);
    void StopCoroutineByEnumerator(ScriptingObjectPtr enumerator);
    void StopCoroutineRecord(Coroutine* coroutine);
    void StopAllCoroutines();
    CoroutineList& GetCoroutineList() { return m_Coroutines; }
    const CoroutineList& GetCoroutineList() const { return m_Coroutines; }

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
    // CallUpdateMethod for a member of a manager's list (its game object is
    // active); given the manager's node, the call becomes the node's direct
    // call once it is steady (started, instance held strongly).
    void CallUpdateMethodOfMember(int32_t slot, BehaviourListNode* node);
    void ClearDirectCalls();
    void AddToUpdateLists();
    void RemoveFromAllLists();
    bool HasStartMethod() const;
    // The method of the slot on the instance; false after an exception.
    bool CallSlot(int32_t slot);
    void SetImageFilterOnCamera(bool added);

    core::string m_Name;
    CoroutineList m_Coroutines;
    // The update node, the script reference and the flags lie together: the
    // update pass prefetches from the node what every update call reads.
    BehaviourListNode m_UpdateNode;
    ManagedKavexBehaviourRef m_ScriptRef;
    bool m_DidAwake = false;
    bool m_DidStart = false;
    bool m_UseGUILayout = true;
    bool m_IsDestroying = false;
    BehaviourListNode m_FixedUpdateNode;
    BehaviourListNode m_LateUpdateNode;
    BehaviourListNode m_GUINode;
    BehaviourListNode m_RenderObjectNode;
    GUIStateBlock* m_GUIState = nullptr; // the GUI module's block; none without the module
    int32_t m_GUITargetMask = 1;
    AudioCustomFilter* m_AudioCustomFilter = nullptr;
};

// The game object's first component of the type (or derived from it); for
// script components the first one whose script is the given script, null
// without a script.
Component* QueryComponentByTypeAndScript(const GameObject& gameObject, const Type* type, const KavexScript* script);

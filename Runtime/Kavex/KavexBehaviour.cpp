/*
 * Runs a script component's native side: it binds the managed instance, registers the behaviour
 * with the managers for the methods its script has, and turns engine events into script calls.
 * Calls go through slots of the script's cached methods, looked up in m_ScriptRef. AddToManager
 * and RemoveFromManager frame the active time, while AwakeFromLoad covers objects that get Awake
 * without being added. m_DidAwake and m_DidStart keep Awake and Start to one run. Since a script
 * may destroy the behaviour in such a call, the code checks Survived before it goes on using the
 * object.
 */
#include "Runtime/Kavex/KavexBehaviour.h"
#include <cstring>
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/BaseClasses/BaseBehaviourManager.h"
#include "Runtime/Scripting/DelayedCallManager.h"
#include "Runtime/Kavex/KavexBehaviourAnimationBinding.h"
#include "Runtime/Kavex/KavexGUIHooks.h"
#include "Runtime/Kavex/KavexScript.h"
#include "Runtime/Kavex/KavexScriptCache.h"
#include "Runtime/Kavex/KavexScriptComponentQueries.h"
#include "Runtime/BaseClasses/ExecutionOrderManager.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kSourceFile = "Runtime/Kavex/KavexBehaviour";
Type gKavexBehaviourType;

// The name is kept out of the inspector and never animated.
constexpr uint32_t kNameFieldFlags = 0x80001;
constexpr int32_t kAwakeFromLoadAnimatedProperties = 0x10;
// The fixed-rate, dynamic-rate and start-up-frame delayed passes.
constexpr int32_t kStartDelayedCallMode = 7;
constexpr float kStartDelay = -10.0f;

const char kGUIStrippedText[] = "OnGUI function detected on KavexBehaviour, but not called, because IMGUI module is stripped.\n";

void LogBehaviourError(const core::string& text, int32_t instanceID)
{
    LogEntry entry = MakeLogEntry(text.c_str(), kLogModeError, kSourceFile, __LINE__);
    entry.instanceID = instanceID;
    SubmitLogEntry(entry);
}

// Runs the Start queued by AddToManager. The target is null once the object is gone; a behaviour
// already started by its first update returns at once from CallStart.
int DelayedCallStart(Object* target, void*)
{
    if (target)
        static_cast<KavexBehaviour*>(target)->CallStart();
    return 0;
}

bool IsScriptableObjectKind(int32_t type)
{
    return type == kScriptTypeScriptableObject || type == kScriptTypeScriptableObjectKind;
}

// A script may destroy its own object (and this behaviour with it) from any
// call: after each call the id is looked up before anything of the behaviour
// is touched again.
bool Survived(int32_t instanceID, const KavexBehaviour* self)
{
    // The order matters: self may be a freed address, so it is only compared at first and read
    // only when the id still leads to it.
    return Object::IDToPointer(instanceID) == self && self->IsInstanceAlive();
}

IManagedObjectHost* HostOfKavexBehaviour(Object& object)
{
    // The cast goes through KavexBehaviour because the host interface is a separate base, whose
    // address can differ from the object's.
    return static_cast<KavexBehaviour*>(&object);
}

void InitializeKavexBehaviourClass()
{
    GetMessageHandler().RegisterGenericCallback(&gKavexBehaviourType, &KavexBehaviour::HandleNotifyMessage,
                                               &KavexBehaviour::CanHandleNotifyMessage);
    RegisterAllowNameConversion("GUISkin", "customStyles", "m_CustomStyles");
    RegisterAllowNameConversion("KavexBehaviour", "m_EditorClassIdentifier", "m_ScriptingClassIdentifier");
    IManagedObjectHost::RegisterInterface(&gKavexBehaviourType, &HostOfKavexBehaviour);
    InstallKavexScriptComponentQueries();
    RenderManager::SetRenderObjectCall([](Behaviour& behaviour) { static_cast<KavexBehaviour&>(behaviour).CallOnRenderObject(); });
    RegisterKavexBehaviourAnimationBinding();
}

void CleanupKavexBehaviourClass()
{
    // Takes back what the initialisation installed, so that no query, interface or render call
    // leads to the class after its clean-up.
    UninstallKavexScriptComponentQueries();
    IManagedObjectHost::UnregisterInterface(&gKavexBehaviourType);
    RenderManager::SetRenderObjectCall(nullptr);
    ReleaseKavexBehaviourAnimationBinding();
}
} // namespace

KavexBehaviour::KavexBehaviour(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Name(kMemString), m_UpdateNode(this), m_FixedUpdateNode(this), m_LateUpdateNode(this),
      m_GUINode(this), m_RenderObjectNode(this)
{
}

KavexBehaviour::~KavexBehaviour()
{
    if (!m_GUIState)
        return;
    // The block was made by the GUI side, so only its hook can free it.
    if (const KavexGUIHooks* hooks = GetKavexGUIHooks(); hooks && hooks->destroyBlock)
        hooks->destroyBlock(m_GUIState);
    m_GUIState = nullptr;
}

QUARN_IMPLEMENT_CLASS(KavexBehaviour, Behaviour, 114, .initializeClass = &InitializeKavexBehaviourClass,
                      .cleanupClass = &CleanupKavexBehaviourClass)

// ---- State -------------------------------------------------------------------------------

bool KavexBehaviour::IsStateMachineBehaviour() const
{
    const KavexScriptCache* cache = m_ScriptRef.GetCache();
    // Without a cache, as with a missing script, the answer is false.
    return cache && cache->isStateMachineBehaviour;
}

int32_t KavexBehaviour::GetScriptType() const
{
    const KavexScriptCache* cache = m_ScriptRef.GetCache();
    return cache ? cache->scriptType : kScriptTypeNotInitialized;
}

bool KavexBehaviour::HasStartMethod() const
{
    // Either method is enough, since CallStart runs both.
    return m_ScriptRef.GetMethod(kSlotStartCoroutine) || m_ScriptRef.GetMethod(kSlotMainCoroutine);
}

const char* KavexBehaviour::GetName() const
{
    // On a game object the component shares the object's name; m_Name serves only behaviours
    // without one, such as scriptable objects.
    if (const GameObject* gameObject = GetGameObjectPtr())
        return gameObject->GetName();
    return m_Name.c_str();
}

void KavexBehaviour::SetName(const char* name)
{
    if (GameObject* gameObject = GetGameObjectPtr())
    {
        gameObject->SetName(name);
        return;
    }
    m_Name.assign(name ? name : "");
}

void KavexBehaviour::SetScript(KavexScript* script)
{
    // Id 0 stands for no script.
    m_ScriptRef.SetScript(*this, script ? script->GetInstanceID() : 0);
}

// ---- Calls -------------------------------------------------------------------------------

bool KavexBehaviour::CallSlot(int32_t slot)
{
    ScriptingMethodPtr method = m_ScriptRef.GetMethod(slot);
    // A missing method counts as success. Only a call that failed gives false, so a script without
    // Awake is not switched off by CallAwake.
    return !method || m_ScriptRef.CallMethod(*this, method);
}

void KavexBehaviour::CallAwake()
{
    const int32_t id = GetInstanceID();
    // Set before the call: if Awake causes another activation of this behaviour, it must not run a
    // second time.
    m_DidAwake = true;
    CallSlot(kSlotInternalAwake);
    if (!Survived(id, this))
        return;
    const bool completed = CallSlot(kSlotAwake);
    // A throwing Awake leaves the behaviour off at once.
    if (!completed && Survived(id, this))
        SetEnabled(false);
}

void KavexBehaviour::CallStart()
{
    if (m_DidStart)
        return;
    const int32_t id = GetInstanceID();
    // Set first for the same reason: an update reached from within Start would otherwise start it
    // again.
    m_DidStart = true;
    if (ScriptingMethodPtr main = m_ScriptRef.GetMethod(kSlotMainCoroutine))
        CallMethodOrCoroutine(main, nullptr);
    // The first method may have destroyed the behaviour, and with it m_ScriptRef.
    if (!Survived(id, this))
        return;
    if (ScriptingMethodPtr start = m_ScriptRef.GetMethod(kSlotStartCoroutine))
        CallMethodOrCoroutine(start, nullptr);
}

void KavexBehaviour::CallUpdateMethod(int32_t slot)
{
    // For callers that don't guarantee an active object, such as the render callback. The null
    // node below means that no direct call is set up.
    const GameObject* gameObject = GetGameObjectPtr();
    if (!gameObject || !gameObject->IsActive())
        return;
    CallUpdateMethodOfMember(slot, nullptr);
}

void KavexBehaviour::CallUpdateMethodOfMember(int32_t slot, BehaviourListNode* node)
{
    // Every frame for every script: the cache and the instance are read once.
    const KavexScriptCache* cache = m_ScriptRef.GetCache();
    if (!cache || cache->isStateMachineBehaviour)
        return;
    // Start precedes the first update even when the update comes before the queued start call.
    // That call later finds the flag set and does nothing.
    if (!m_DidStart)
    {
        if (!GetInstance())
            return;
        const int32_t id = GetInstanceID();
        CallStart();
        if (!Survived(id, this))
            return;
    }
    ScriptingMethodPtr method = m_ScriptRef.GetMethod(slot);
    if (!method)
        return;
    // Read only after CallStart, which ran script code that may have changed the instance.
    ScriptingObjectPtr instance = GetInstance();
    if (!instance || !ManagedKavexBehaviourRef::IsConnected(instance))
        return;
    // From now on the manager calls the method on the instance itself: the
    // cache and the started flag no longer change while the instance stays,
    // and a weak instance could go unnoticed, so only a strong one is handed
    // on, with a method whose parameters are checked here once.
    if (node && GetScriptingHandle().GetCachedTarget() == instance && Scripting::GetMethodParamCount(method) == 0)
        node->SetDirectCall(instance, method, GetInstanceID());
    // This frame's call is still made here; the node's direct call serves the following ones.
    ScriptingInvocation::InvokeWithoutArguments(instance, method, GetInstanceID());
}

// The managers hold a behaviour only while it is added, that is while its game
// object is active: their calls skip that test.
void KavexBehaviour::Update()
{
    CallUpdateMethodOfMember(kSlotUpdate, &m_UpdateNode);
}

void KavexBehaviour::FixedUpdate()
{
    CallUpdateMethodOfMember(kSlotFixedUpdate, &m_FixedUpdateNode);
}

void KavexBehaviour::LateUpdate()
{
    CallUpdateMethodOfMember(kSlotLateUpdate, &m_LateUpdateNode);
}

void KavexBehaviour::SetCachedScriptingObject(ScriptingObjectPtr wrapper)
{
    // The nodes may hold the old instance. Cleared before the change, so that no manager calls a
    // method on an object that is no longer this behaviour's.
    ClearDirectCalls();
    Behaviour::SetCachedScriptingObject(wrapper);
}

void KavexBehaviour::ClearDirectCalls()
{
    m_UpdateNode.ClearDirectCall();
    m_FixedUpdateNode.ClearDirectCall();
    m_LateUpdateNode.ClearDirectCall();
}

void KavexBehaviour::CallOnRenderObject()
{
    CallUpdateMethod(kSlotOnRenderObject);
}

// ---- Managers ----------------------------------------------------------------------------

void KavexBehaviour::AddToUpdateLists()
{
    const KavexScriptCache* cache = m_ScriptRef.GetCache();
    // Decides the place among the other behaviours of each update manager; without a cache it is
    // 0.
    const int32_t order = cache ? cache->executionOrder : 0;
    // Only lists whose method the script has are joined, so a behaviour without Update costs the
    // frame loop nothing.
    if (m_ScriptRef.GetMethod(kSlotUpdate))
        GetBehaviourManager().Register(m_UpdateNode, order);
    if (m_ScriptRef.GetMethod(kSlotFixedUpdate))
        GetFixedBehaviourManager().Register(m_FixedUpdateNode, order);
    if (m_ScriptRef.GetMethod(kSlotLateUpdate))
        GetLateBehaviourManager().Register(m_LateUpdateNode, order);
    if (m_ScriptRef.GetMethod(kSlotOnRenderObject))
        GetRenderManager().AddOnRenderObject(m_RenderObjectNode);
    if (m_ScriptRef.GetMethod(kSlotOnGUI))
    {
        const KavexGUIHooks* hooks = GetKavexGUIHooks();
        if (!hooks || !hooks->registerBehaviour)
            ConsolePrintf("%s", kGUIStrippedText);
        else
        {
            // The displays come from the script class and are stored before the node is
            // registered, so the GUI side never meets a node with an old mask.
            if (hooks->getTargetDisplays)
                m_GUITargetMask = static_cast<int32_t>(hooks->getTargetDisplays(cache ? cache->klass : nullptr));
            hooks->registerBehaviour(m_GUINode);
        }
    }
}

void KavexBehaviour::RemoveFromAllLists()
{
    m_UpdateNode.RemoveFromList();
    m_FixedUpdateNode.RemoveFromList();
    m_LateUpdateNode.RemoveFromList();
    m_GUINode.RemoveFromList();
    m_RenderObjectNode.RemoveFromList();
}

void KavexBehaviour::AddToManager()
{
    if (!GetInstance() || IsStateMachineBehaviour())
        return;
    // Queued ahead of Awake but run later by the delayed-call manager. Each activation queues it
    // again, and m_DidStart makes the repeats harmless.
    if (HasStartMethod())
    {
        if (DelayedCallManager* delayed = GetDelayedCallManagerPtr())
            delayed->CallDelayed(&DelayedCallStart, GetInstanceID(), nullptr, nullptr, kStartDelayedCallMode, kStartDelay, 0.0f);
    }
    AddToUpdateLists();
    const int32_t id = GetInstanceID();
    if (!m_DidAwake)
    {
        CallAwake();
        // Awake may have disabled the behaviour, and CallAwake does so itself when Awake throws.
        // OnEnable must not follow then.
        if (!Survived(id, this) || !GetEnabled())
            return;
    }
    // The active state is read anew before each enable call, because the call before may have
    // deactivated the game object.
    if (GetGameObjectPtr() && GetGameObjectPtr()->IsActive())
    {
        CallSlot(kSlotOnEnableInternal);
        if (!Survived(id, this))
            return;
    }
    if (GetGameObjectPtr() && GetGameObjectPtr()->IsActive())
    {
        CallSlot(kSlotOnEnable);
        if (!Survived(id, this) || !GetEnabled())
            return;
    }
    // Reached only when the behaviour is still alive and enabled after OnEnable, so a script that
    // switches itself off there gets no filter turned on.
    SetImageFilterOnCamera(true);
    SetAudioFilterBypass(false);
}

void KavexBehaviour::RemoveFromManager()
{
    // Lists and camera come before any script call: if OnDisable destroys the behaviour and the
    // method returns early, no node or filter is left behind.
    RemoveFromAllLists();
    SetImageFilterOnCamera(false);
    if (IsStateMachineBehaviour() || !GetInstance())
        return;
    const int32_t id = GetInstanceID();
    // OnDisable answers an earlier Awake and OnEnable; a behaviour that never woke gets neither
    // call.
    if (m_DidAwake)
    {
        CallSlot(kSlotOnDisable);
        if (!Survived(id, this))
            return;
        // The reverse of enabling, where the internal call comes first.
        CallSlot(kSlotOnDisableInternal);
        if (!Survived(id, this))
            return;
    }
    // A behaviour disabled before its first frame must not start while it is off. If it had not
    // started, the next AddToManager queues the call again.
    if (HasStartMethod())
    {
        if (DelayedCallManager* delayed = GetDelayedCallManagerPtr())
            delayed->CancelCallDelayed(GetInstanceID(), &DelayedCallStart, nullptr, nullptr);
    }
    SetAudioFilterBypass(true);
}

void KavexBehaviour::Deactivate(int32_t mode)
{
    // Stopped while the behaviour is still active, before the base class goes on with the
    // deactivation.
    StopAllCoroutines();
    Behaviour::Deactivate(mode);
}

// ---- Object life -------------------------------------------------------------------------

void KavexBehaviour::CleanupBeforeDelete()
{
    // Also without a deactivation (a scriptable object): no record keeps a dangling owner.
    StopAllCoroutines();
    RemoveFromAllLists();
    // No camera keeps a filter whose target is gone, and no audio unit calls a dead script.
    SetImageFilterOnCamera(false);
    DestroyAudioFilter();
    // The script reference is released only after the coroutines, lists and filters that could
    // still call into the instance are gone.
    m_ScriptRef.Release(*this);
    Behaviour::CleanupBeforeDelete();
}

void KavexBehaviour::AfterDataRead()
{
    Behaviour::AfterDataRead();
}

void KavexBehaviour::AfterReset()
{
    Behaviour::AfterReset();
    // Reset is an editing-time call: it is skipped while the world plays, and without an instance
    // there is nothing to call.
    if (!GetInstance() || IsWorldPlaying())
        return;
    if (ScriptingMethodPtr reset = Scripting::FindMethodInHierarchy(Scripting::GetObjectClass(GetInstance()), "Reset", 4))
        m_ScriptRef.CallMethod(*this, reset);
}

void KavexBehaviour::AwakeFromLoad(int32_t mode)
{
    GameObject* gameObject = GetGameObjectPtr();
    // The messages an object handles depend on its components' scripts, so its mask is refreshed
    // even when this script has no instance.
    if (gameObject)
        gameObject->UpdateSupportedMessages();
    if (!GetInstance())
    {
        Behaviour::AwakeFromLoad(mode);
        return;
    }
    const int32_t id = GetInstanceID();
    const bool stateMachine = IsStateMachineBehaviour();
    const bool active = gameObject && gameObject->IsActive();
    // The mode is a set of flags; this one reports that animation wrote the fields. The script is
    // told only on an active object.
    if ((mode & kAwakeFromLoadAnimatedProperties) && active && !stateMachine)
    {
        CallSlot(kSlotOnDidApplyAnimationProperties);
        if (!Survived(id, this))
            return;
    }
    // The usual component. Awake is left to AddToManager, which registers the behaviour before it
    // calls the script.
    if (!stateMachine && GetEnabled() && active)
    {
        Behaviour::AwakeFromLoad(mode);
        return;
    }
    // Awake has already run, so a repeated load only passes through the base class.
    if (m_DidAwake)
    {
        Behaviour::AwakeFromLoad(mode);
        return;
    }
    const KavexScriptCache* cache = m_ScriptRef.GetCache();
    const bool scriptable = !stateMachine && IsScriptableObjectKind(GetScriptType());
    // Reading the cache is possible here because stateMachine is true only when there is one. A
    // persistent state machine behaviour wakes only if it is shared between animators; a
    // non-persistent one wakes in either case, provided it is enabled.
    const bool stateMachineAwake = stateMachine && GetEnabled() && (cache->isSharedBetweenAnimators || !IsPersistent());
    if (!stateMachine && active)
    {
        // Disabled on an active object: Awake only, and out of the managers.
        CallAwake();
    }
    else if (scriptable || stateMachineAwake)
    {
        // These kinds get their enable calls here in the same order as in AddToManager, which
        // turns state machine behaviours away.
        CallAwake();
        if (!Survived(id, this))
            return;
        CallSlot(kSlotOnEnableInternal);
        if (!Survived(id, this))
            return;
        CallSlot(kSlotOnEnable);
    }
    if (!Survived(id, this))
        return;
    Behaviour::AwakeFromLoad(mode);
}

void KavexBehaviour::WillDestroyComponent()
{
    // Catches a second destruction begun from within the first, for instance by OnDestroy itself;
    // without this, OnDestroy would be entered again.
    if (m_IsDestroying)
    {
        LogBehaviourError("DestroyImmediate should not be called on the same game object when destroying a KavexBehaviour", GetInstanceID());
        return;
    }
    m_IsDestroying = true;
    // A script that never woke is not told of its end.
    if (!GetInstance() || !m_DidAwake)
        return;
    const int32_t id = GetInstanceID();
    // The counterpart of the enable calls in AwakeFromLoad. A component gets its disable calls
    // from RemoveFromManager instead.
    if (IsScriptableObjectKind(GetScriptType()))
    {
        CallSlot(kSlotOnDisable);
        if (!Survived(id, this))
            return;
        CallSlot(kSlotOnDisableInternal);
    }
    if (Survived(id, this))
        CallSlot(kSlotOnDestroy);
}

uint32_t KavexBehaviour::GetSupportedMessages()
{
    if (!GetInstance())
        return 0;
    uint32_t mask = 0;
    const MessageIdentifierList& messages = GetMessageIdentifierList();
    for (size_t j = 0; j < messages.size(); ++j)
    {
        const MessageIdentifier& message = *messages[j];
        if (!message.HasOption(MessageIdentifier::kSendToScripts) || !message.HasOption(MessageIdentifier::kSupportedMessagesMask))
            continue;
        // The slot is found by the message's position in the list, while the bit set below is its
        // id; the two numbers need not be equal.
        if (!m_ScriptRef.GetMethod(KavexScriptCache::GetMessageSlot(static_cast<int32_t>(j))))
            continue;
        // One bit for each id: id 5 sets 1 << 5, which is 32. Ids outside 0 to 31 have no bit, and
        // shifting by them would be undefined.
        if (message.GetMessageID() >= 0 && message.GetMessageID() < 32)
            mask |= 1u << message.GetMessageID();
    }
    return mask;
}

// ---- Transfer ----------------------------------------------------------------------------

template <class TransferFunction>
void KavexBehaviour::Transfer(TransferFunction& transfer)
{
    // The order is part of the data layout: base class, script reference, name, script fields. On
    // reading, the script has to be bound before its fields can be filled, which is why the holder
    // is called twice.
    Behaviour::Transfer(transfer);
    // The holder moves the script reference (reading it binds the script) and,
    // after the name, the instance's fields.
    m_ScriptRef.Transfer(*this, transfer, true);
    transfer.Transfer(m_Name, "m_Name", kNameFieldFlags);
    m_ScriptRef.Transfer(*this, transfer, false);
}

IMPLEMENT_OBJECT_TRANSFER(KavexBehaviour)

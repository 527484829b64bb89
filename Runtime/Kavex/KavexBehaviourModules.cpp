// A script component's calls from its neighbours: the camera's image filter
// (OnRenderImage), the immediate-mode GUI (OnGUI) and the audio filter
// (OnAudioFilterRead). The GUI module is not in this build: its operations
// answer as a build without it does; the audio module is reached through its
// filter table.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Kavex/CameraImageFilters.h"
#include "Runtime/Kavex/KavexAudioFilterHooks.h"
#include "Runtime/Kavex/ImageFilters.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Kavex/KavexGUIHooks.h"
#include "Runtime/Kavex/KavexScriptCache.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"

namespace
{

// An attribute class the core table lacks counts as absent.
bool HasCoreAttribute(ScriptingMethodPtr method, ScriptingClassPtr CoreScriptingClasses::*slot)
{
    // A null core table gives the same answer as a missing attribute class, so a filter made at
    // such a time is a normal one with both flags 0.
    const CoreScriptingClasses* core = GetCoreScriptingClasses();
    ScriptingClassPtr attribute = core ? core->*slot : nullptr;
    return attribute && Scripting::MethodHasAttribute(method, attribute);
}

// Null without a game object; callers take null as "no camera to filter for" and do nothing.
ImageFilters* CameraFiltersOf(KavexBehaviour& behaviour)
{
    GameObject* gameObject = behaviour.GetGameObjectPtr();
    return gameObject ? GetCameraImageFilters(*gameObject) : nullptr;
}

// The script may destroy its own object from any call.
bool StillThere(int32_t instanceID, const KavexBehaviour* behaviour)
{
    // The ID lookup comes first on purpose: until it confirms the pointer, the behaviour is
    // compared but not dereferenced, so one destroyed during a script call is not read. The second
    // test covers an object that still exists but whose managed instance is gone.
    return Object::IDToPointer(instanceID) == behaviour && behaviour->IsInstanceAlive();
}

// Start runs before the first call of any per-frame method; false when the
// behaviour did not survive it.
bool StartedAndAlive(KavexBehaviour& behaviour)
{
    if (behaviour.DidStart())
        return true;
    // Read before CallStart, because the behaviour may no longer exist once that returns.
    const int32_t id = behaviour.GetInstanceID();
    behaviour.CallStart();
    return StillThere(id, &behaviour);
}
} // namespace

// ---- Image filters -----------------------------------------------------------------------

bool KavexBehaviour::MakeImageFilter(ImageFilter& filter) const
{
    ScriptingMethodPtr method = m_ScriptRef.GetMethod(kSlotOnRenderImage);
    if (!method)
        return false;
    // The filter refers back to this behaviour without owning it, and the callback is static:
    // RenderImageFilter receives the component as its first argument and casts it back.
    filter.component = const_cast<KavexBehaviour*>(this);
    filter.callback = &KavexBehaviour::RenderImageFilter;
    filter.transformsToLDR = HasCoreAttribute(method, &CoreScriptingClasses::ImageEffectTransformsToLDR) ? 1 : 0;
    filter.usesCommandBuffer = HasCoreAttribute(method, &CoreScriptingClasses::ImageEffectUsesCommandBuffer) ? 1 : 0;
    // The opaque attribute is tested first, so a method that carries both attributes is filed as
    // opaque and not as after-scale.
    if (HasCoreAttribute(method, &CoreScriptingClasses::ImageEffectOpaque))
        filter.type = kImageFilterOpaque;
    else if (HasCoreAttribute(method, &CoreScriptingClasses::ImageEffectAfterScale))
        filter.type = kImageFilterAfterScale;
    else
        filter.type = kImageFilterNormal;
    return true;
}

void KavexBehaviour::SetImageFilterOnCamera(bool added)
{
    // No copy of an added filter is kept here; adding and removing both build one from the method
    // and its attributes. The camera's list therefore has to recognise a filter by its contents,
    // not by its address.
    ImageFilter filter;
    if (!MakeImageFilter(filter))
        return;
    ImageFilters* filters = CameraFiltersOf(*this);
    if (!filters)
        return;
    if (added)
        filters->AddImageFilter(filter);
    else
        filters->RemoveImageFilter(filter);
}

void KavexBehaviour::RenderImageFilter(Behaviour* component, Object* source, Object* destination)
{
    // The cast relies on MakeImageFilter, which pairs this callback with a KavexBehaviour.
    KavexBehaviour* behaviour = static_cast<KavexBehaviour*>(component);
    if (!behaviour || behaviour->IsStateMachineBehaviour() || !behaviour->GetInstance())
        return;
    // Start may run here for the first time, and the behaviour must not be touched again if it did
    // not survive that call.
    if (!StartedAndAlive(*behaviour))
        return;
    ScriptingMethodPtr method = behaviour->m_ScriptRef.GetMethod(kSlotOnRenderImage);
    if (!method)
        return;
    ScriptingInvocation invocation(behaviour->GetInstance(), method);
    // An exception thrown by the script is reported against this behaviour's instance.
    invocation.objectInstanceIDContextForException = behaviour->GetInstanceID();
    // Source first, then destination: the order in which the script's OnRenderImage declares its
    // two parameters.
    invocation.Arguments().AddObject(Scripting::ScriptingWrapperFor(source));
    invocation.Arguments().AddObject(Scripting::ScriptingWrapperFor(destination));
    invocation.InvokeChecked();
}

// ---- Immediate-mode GUI ------------------------------------------------------------------

bool KavexBehaviour::DoGUI(int32_t layoutType, int32_t skinMode, int32_t displayIndex)
{
    // The method is tested before Start, so a behaviour without OnGUI is not started from here. A
    // false result means that the event was not used.
    ScriptingMethodPtr method = m_ScriptRef.GetMethod(kSlotOnGUI);
    if (!GetInstance() || !method)
        return false;
    if (!StartedAndAlive(*this))
        return false;
    // Looked up after Start, so a first GUI event still starts the behaviour when no GUI module is
    // installed.
    const KavexGUIHooks* hooks = GetKavexGUIHooks();
    if (!hooks || !hooks->callOnGUI)
        return false;
    // m_GUIState goes in by reference, which lets the module store the block it makes on first use
    // in this behaviour.
    return hooks->callOnGUI(displayIndex, m_GUIState, layoutType, skinMode, method, GetInstanceID());
}

// ---- Audio filter ------------------------------------------------------------------------

void* KavexBehaviour::GetOrCreateAudioFilterDSP()
{
    const KavexAudioFilterHooks* hooks = GetKavexAudioFilterHooks();
    if (!hooks)
        return nullptr;
    // The method and the active state matter only for creation. A filter that already exists keeps
    // answering with its DSP after the object turns inactive.
    if (!m_AudioCustomFilter)
    {
        const GameObject* gameObject = GetGameObjectPtr();
        if (!m_ScriptRef.GetMethod(kSlotOnAudioFilterRead) || !gameObject || !gameObject->IsActive())
            return nullptr;
        // A failed creation leaves the field null, so the next call tries again.
        m_AudioCustomFilter = hooks->createFilter(this);
        if (!m_AudioCustomFilter)
            return nullptr;
    }
    return hooks->getOrCreateDSP(m_AudioCustomFilter);
}

// Unlike GetOrCreateAudioFilterDSP, this has no side effect: without a filter the answer is null.
void* KavexBehaviour::GetAudioFilterDSP() const
{
    const KavexAudioFilterHooks* hooks = GetKavexAudioFilterHooks();
    return hooks && m_AudioCustomFilter ? hooks->getDSP(m_AudioCustomFilter) : nullptr;
}

void KavexBehaviour::SetAudioFilterBypass(bool bypass)
{
    // The creating getter is used so that the setting reaches a DSP even if no filter existed yet.
    // When none can be made, the request has no effect.
    void* dsp = GetOrCreateAudioFilterDSP();
    if (const KavexAudioFilterHooks* hooks = GetKavexAudioFilterHooks(); hooks && dsp)
        hooks->setBypass(dsp, bypass);
}

void KavexBehaviour::DestroyAudioFilter()
{
    const KavexAudioFilterHooks* hooks = GetKavexAudioFilterHooks();
    if (hooks && m_AudioCustomFilter)
        hooks->destroyFilter(m_AudioCustomFilter);
    // Cleared even without hooks, so a second call has nothing left to destroy and a later
    // GetOrCreateAudioFilterDSP starts over.
    m_AudioCustomFilter = nullptr;
}

// The IMGUI module's entry. Start publishes the module's face to the core
// with the managed style class (whose first field holds its native style,
// so the script-field readers load stored styles), installs the frame hooks
// and the behaviours' GUI hooks, makes the GUI manager, the eight display
// states and the entry pool, and suspends the GUI while the scripting domain
// reloads. Stop undoes it, only after a start.
#include "Modules/IMGUI/IMGUIModule.h"
#include <new>
#include "Modules/IMGUI/GUIClipTexture.h"
#include "Modules/IMGUI/GUIManager.h"
#include "Modules/IMGUI/GUIStyleMaterials.h"
#include "Modules/IMGUI/GUIStyleModule.h"
#include "Modules/IMGUI/GUIStyleText.h"
#include "Modules/IMGUI/OnGUICall.h"
#include "Modules/IMGUI/ScriptBindings/GUIContentConversion.h"
#include "Modules/IMGUI/ScriptBindings/GUIUtilityBindings.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Kavex/KavexGUIHooks.h"
#include "Runtime/Misc/PlayerLoopSystems.h"
#include "Runtime/Modules/ModuleFlag.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/Modules/ModuleRegistry.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Platform/Kavex/KavexApi.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Utilities/MemoryPool.h"
#include "Runtime/Utilities/MemoryPoolRegistry.h"

namespace
{
const char kIMGUIModuleSourceFile[] = "Modules/IMGUI/IMGUIModule";
const char kIMGUIModuleAssembly[] = "QuarnEngine.IMGUIModule.dll";
constexpr uint32_t kGUIEntryBubbleSize = 56;
constexpr uint32_t kGUIEntryBlockSize = 32768;
constexpr uint16_t kGUIMarkerCategory = 4;
constexpr uint16_t kUIRendererMarkerCategory = 0;

// Guards start and stop, so the work in each runs only when the flag allows that transition.
ModuleFlag gIMGUIModuleFlag;
ModuleDescriptor gIMGUIDescriptor;
GUIStyleModule* gIMGUIModuleObject = nullptr;
IMGUI::GUIManager* gGUIManager = nullptr;
MemoryPool* gGUIEntryPool = nullptr;

// Allocates with the given label and constructs in place; the object must be released through
// DeleteIMGUIObject with the same label.
template <class T, class... Args>
T* NewIMGUIObject(MemLabelId label, Args&&... args)
{
    void* memory = AllocateMemory(sizeof(T), alignof(T), label, 0, kIMGUIModuleSourceFile, __LINE__);
    return new (memory) T(static_cast<Args&&>(args)...);
}

// Takes the pointer by reference and nulls it, so deleting an object that was never made, or
// deleting it twice through the same variable, does nothing.
template <class T>
void DeleteIMGUIObject(T*& object, MemLabelId label)
{
    if (!object)
        return;
    object->~T();
    FreeMemory(object, label);
    object = nullptr;
}

void RepaintGUIDisplay(int32_t display)
{
    // The hook is installed before the manager exists, so a call in between must find nothing to
    // do.
    if (gGUIManager)
        gGUIManager->RepaintDisplay(display);
}

void SendQueuedGUIEvents()
{
    if (gGUIManager)
        gGUIManager->SendQueuedEvents();
}

void SuspendGUI()
{
    // The flag lives in the state shared by all displays, so one write holds for every one of them
    // until ResumeGUI clears it.
    IMGUI::GetSharedGUIState().suspended = true;
}

void ResumeGUI()
{
    IMGUI::GetSharedGUIState().suspended = false;
}

bool HookCallOnGUI(int32_t display, GUIStateBlock*& block, int32_t layoutType, int32_t skinMode, ScriptingMethodPtr method,
                   int32_t instanceID)
{
    // Without a module object the call reports false, as if no GUI ran.
    return gIMGUIModuleObject && gIMGUIModuleObject->CallOnGUI(display, block, layoutType, skinMode, method, instanceID);
}

void HookRegisterBehaviour(BehaviourListNode& node)
{
    if (gIMGUIModuleObject)
        gIMGUIModuleObject->RegisterGUIBehaviour(node);
}

uint32_t HookTargetDisplays(ScriptingClassPtr klass)
{
    // Needs no module object, since the answer comes from the class alone.
    return IMGUI::GetGUITargetDisplays(klass);
}

// Blocks outlive the module's stop: behaviours destroyed after it still free theirs.
const KavexGUIHooks kRunningGUIHooks{&HookCallOnGUI, &HookRegisterBehaviour, &HookTargetDisplays, &IMGUI::DestroyGUIStateBlock};
// Only the block destructor stays set; the null entries stand for calls that are no longer
// offered.
const KavexGUIHooks kStoppedGUIHooks{nullptr, nullptr, nullptr, &IMGUI::DestroyGUIStateBlock};

// The runtime's own image answers before any domain opens it; null in a
// build without the module's managed classes.
ScriptingClassPtr FindManagedGUIStyleClass()
{
    ScriptingImagePtr image = KavexFindImage(kIMGUIModuleAssembly);
    // A null class does not stop the start: the module object is made with it and reports it as
    // its style class.
    return image ? Scripting::GetClassFromName(image, "QuarnEngine", "GUIStyle") : nullptr;
}

// The markers are function statics, constructed on the first call only, so stopping and starting
// the module again does not register them twice.
void RegisterIMGUIMarkers()
{
    // Registered for the profiler's lists; nothing begins or ends them.
    static ProfilerMarker sRepaint(kGUIMarkerCategory, "GUI.Repaint");
    static ProfilerMarker sProcessEvents(kGUIMarkerCategory, "GUI.ProcessEvents");
    static ProfilerMarker sDrawRanges(kUIRendererMarkerCategory, "UIR.DrawRanges");
    static ProfilerMarker sDrawChain(kUIRendererMarkerCategory, "UIR.DrawChain");
    static ProfilerMarker sImmediate(kUIRendererMarkerCategory, "UIR.ImmediateRenderer");
}
} // namespace

namespace IMGUI
{
GUIManager* GetGUIManager()
{
    return gGUIManager;
}
} // namespace IMGUI

const ModuleDescriptor* GetModuleDescriptor_IMGUI()
{
    gIMGUIDescriptor = {nullptr, 0};
    return &gIMGUIDescriptor;
}

void IMGUIModuleStartup()
{
    // A start that the flag refuses leaves everything as it is, so nothing is allocated a second
    // time.
    if (!gIMGUIModuleFlag.BeginStartup())
        return;
    gIMGUIModuleObject = NewIMGUIObject<GUIStyleModule>(kMemEditorGui, FindManagedGUIStyleClass());
    // Published before the hooks and the manager, so code that reaches the module through the core
    // finds it once the rest comes up.
    SetIMGUIModule(gIMGUIModuleObject);
    PlayerLoopFrameHooks& hooks = GetPlayerLoopSystemTable().hooks;
    hooks.perDisplayGUI = &RepaintGUIDisplay;
    RegisterPlayerLoopSystem("PreUpdate/IMGUISendQueuedEvents", &SendQueuedGUIEvents);
    RegisterIMGUIMarkers();

    // The pool comes before the manager, which is given a reference to it and must not outlive it.
    gGUIEntryPool = NewIMGUIObject<MemoryPool>(kMemPoolAlloc, kMemPoolAlloc, true, "MemPoolAlloc", kGUIEntryBubbleSize, kGUIEntryBlockSize);
    RegisterMemoryPool(gGUIEntryPool);
    gGUIManager = NewIMGUIObject<IMGUI::GUIManager>(kMemEditorGui, IMGUI::GetScriptedBehaviourCalls(), *gGUIEntryPool);
    // Behaviours can reach the GUI from here on, so the manager that takes their registrations is
    // already in place.
    SetKavexGUIHooks(&kRunningGUIHooks);

    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    // The two callbacks form a pair: the GUI is suspended before the domain unloads and resumes
    // when the scripting manager is ready again.
    callbacks.beforeDomainUnload.Register(&SuspendGUI);
    callbacks.scriptingManagerReady.Register(&ResumeGUI);

    for (int32_t d = 0; d < IMGUI::kGUIDisplayCount; ++d)
    {
        IMGUI::GUIState* state = NewIMGUIObject<IMGUI::GUIState>(kMemEditorGui, d);
        // The state makes its own event before it is published, so a reader of the display slot
        // never meets a state without one.
        state->CreateOwnedEvent();
        IMGUI::SetGUIStateForDisplay(d, state);
    }
}

void IMGUIModuleShutdown()
{
    // A stop without an earlier start returns here and leaves objects that were never made alone.
    if (!gIMGUIModuleFlag.BeginShutdown())
        return;
    for (int32_t d = 0; d < IMGUI::kGUIDisplayCount; ++d)
    {
        IMGUI::GUIState* state = IMGUI::GetGUIStateForDisplay(d);
        // The slot is cleared before the state is freed, so a lookup during destruction cannot
        // return a dying state.
        IMGUI::SetGUIStateForDisplay(d, nullptr);
        DeleteIMGUIObject(state, kMemEditorGui);
    }
    IMGUI::DestroySharedGUIState();

    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    // Both are removed with the same functions they were registered with; a callback left behind
    // would still touch the shared GUI state after the stop.
    callbacks.beforeDomainUnload.Unregister(&SuspendGUI);
    callbacks.scriptingManagerReady.Unregister(&ResumeGUI);

    // Hooks are swapped before the manager is deleted, so behaviours can no longer register with
    // it or start a GUI call.
    SetKavexGUIHooks(&kStoppedGUIHooks);
    // The manager goes first because it refers to the pool, and the pool leaves the registry
    // before its memory is freed.
    DeleteIMGUIObject(gGUIManager, kMemEditorGui);
    UnregisterMemoryPool(gGUIEntryPool);
    DeleteIMGUIObject(gGUIEntryPool, kMemPoolAlloc);

    PlayerLoopFrameHooks& hooks = GetPlayerLoopSystemTable().hooks;
    // Cleared only if it is still this module's function, so a hook that something else has since
    // installed survives.
    if (hooks.perDisplayGUI == &RepaintGUIDisplay)
        hooks.perDisplayGUI = nullptr;
    // Registering null under the same name takes the place of the queued-event system.
    RegisterPlayerLoopSystem("PreUpdate/IMGUISendQueuedEvents", nullptr);
    // The core's pointer is cleared before the object is deleted, so nobody can fetch a freed
    // module.
    SetIMGUIModule(nullptr);
    DeleteIMGUIObject(gIMGUIModuleObject, kMemEditorGui);
    // The remaining calls drop what was remembered between frames (fonts, content, materials, clip
    // texture and default skin), so a later start begins with none of it.
    IMGUI::ResetGUIStyleFonts();
    IMGUI::ReleaseGUIContentRing();
    IMGUI::ForgetGUIStyleMaterials();
    IMGUI::ForgetGUIClipTexture();
    GUIUtilityBindings::ForgetDefaultSkin();
}

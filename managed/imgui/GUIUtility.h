#pragma once
// QuarnEngine.GUIUtility: control ids, the hot and keyboard controls, the
// copy buffer and composition string of the native GUI state, and the
// brackets the native GUI calls around every behaviour's OnGUI. Beside it
// the per-control state cache, the display-target attribute of OnGUI
// methods and the exception that leaves a GUI pass.
#include <cstdint>
#include "managed/CoreModule/CoreValueTypes.h"
#include "managed/corlib/CorlibTypes.h"
#include "managed/imgui/IMGUIModuleTypes.h"

namespace QuarnEngine
{
struct GUISkin;

struct GUIUtility : KavexObject
{
    static float get_pixelsPerPoint();
    // GUI passes running now; 0 outside any.
    static int32_t get_guiDepth();
    static void set_textFieldInput(bool value);
    static KavexString* get_systemCopyBuffer();
    static void set_systemCopyBuffer(KavexString* value);
    static int32_t GetControlID(int32_t hint, int32_t focus, Rect rect);
    static int32_t GetControlID(int32_t focus, Rect rect);  // hint 0
    static int32_t GetControlID(int32_t hint, int32_t focus); // the zero rect
    static KavexString* get_compositionString();
    static void set_compositionCursorPos(Vector2 value);
    // The control that holds the pointer; 0 when none.
    static int32_t get_hotControl();
    static void set_hotControl(int32_t value);
    static int32_t get_keyboardControl();
    static void set_keyboardControl(int32_t value);
    // The built-in skin, null when the native lookup finds no GUISkin.
    static GUISkin* GetDefaultSkin();
    static KavexObject* GetControlState(KavexTypeObject* type, int32_t controlID);

    // Raises ArgumentException outside a GUI pass.
    static void RequireGUIPass();
    // The default skin current, changed false, no scroll views open.
    static void ResetPassState();

    // Called by the native GUI around each behaviour's OnGUI.
    static void BeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout);
    // Sends the exit notification even when a step raises.
    static void EndGUI(int32_t layoutType);
    // True for the GUI's own exit (through reflective-call wrappers too).
    static bool EndGUIFromException(KavexException* exception);
    static bool EndContainerGUIFromException(KavexException* exception);
    static bool ProcessEvent(int32_t instanceID, void* nativeEventPtr);
    static void MarkGUIChanged();
    static void TakeCapture();
    static void RemoveCapture();
    static bool IsGUIExitException(KavexException* exception);
    static bool ShouldRethrow(KavexException* exception);
};

// One state object per control id, of the type asked for, kept for the run.
struct GUIControlStateCache : KavexObject
{
    static KavexObject* GetControlState(KavexTypeObject* type, int32_t controlID);
};

// On an OnGUI method: the displays (one bit each) it runs on.
struct GUITargetAttribute : System::Attribute
{
    int32_t m_DisplayMask;

    // -1 for a missing or static method or no attribute, else the mask.
    static int32_t GetGUITargetAttrValue(KavexTypeObject* klass, KavexString* methodName);
};

// Leaves the running GUI pass.
struct GUIExitException : System::Exception {};
} // namespace QuarnEngine

#pragma once
// QuarnEngine.GUIUtility, QuarnEngine.GUI, QuarnEngine.Event and
// QuarnEngine.GUITargetAttribute as far as the game needs them before the
// managed GUI draws: the hot control through its extern, the master event
// and its type, the brackets the native GUI calls around each OnGUI (they
// keep no state yet), the target
// displays of every OnGUI (all classes: none named), and DrawTexture
// recording its rectangle and texture for tests to read.
#include <cstdint>
#include "managed/CoreModule/CoreValueTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace QuarnEngine
{
struct Texture;

struct GUIUtility : KavexObject
{
    // The control that holds the pointer; 0 when none.
    static int32_t get_hotControl();

    static void BeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout);
    static void EndGUI(int32_t layoutType);
    // Whether the exception was the GUI's own exit; no exception is, yet.
    static bool EndGUIFromException(KavexObject* exception);
    static void MarkGUIChanged();
    static void TakeCapture();
    static void RemoveCapture();
};

struct Event : KavexObject
{
    void* m_Ptr; // the native event
    // The one event the native GUI fills before every pass: made on first
    // use for the display, it becomes current and the display's native
    // current event.
    static void Internal_MakeMasterEventCurrent(int32_t displayIndex);
    // Null outside a GUI pass.
    static Event* get_current();
    // The type as the display's GUI state shows it.
    int32_t get_type();
};

struct GUITargetAttribute : KavexObject
{
    // The display mask of the type's method; -1: the method names no displays.
    static int32_t GetGUITargetAttrValue(KavexObject* type, KavexString* methodName);
};

struct GUI : KavexObject
{
    // GUI coordinates: origin at the top left.
    static void DrawTexture(Rect position, Texture* image);
};

struct GUIDrawTextureRecord
{
    Rect position;
    Texture* image;
};

const dynamic_array<GUIDrawTextureRecord>& RecordedGUIDrawTextures();
void ClearRecordedGUIDrawTextures();
} // namespace QuarnEngine

#pragma once
// The immediate-mode GUI's state: one GUIState per display and one state all
// displays share. It holds what a running OnGUI reads and changes (the
// event, colours, the enabled and changed flags, keyboard focus, the
// behaviour's control IDs and the clip stack), hands out control IDs that
// are recognised again from pass to pass, moves keyboard focus on Tab and
// filters an event's type for one control. Main thread only.
#include <cstddef>
#include <cstdint>
#include "Modules/IMGUI/GUIClip.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Utilities/dynamic_array.h"

struct InputEvent;

namespace IMGUI
{
constexpr int32_t kGUIDisplayCount = 8;

// Focus types: Native (0) and Passive (2) take no keyboard focus.
constexpr int32_t kFocusNative = 0;
constexpr int32_t kFocusKeyboard = 1;
constexpr int32_t kFocusPassive = 2;

struct ControlIDRecord
{
    int32_t hint;
    int32_t id;
    bool keyboardFocusable;
    Rectf rect;
};

// One behaviour's control IDs, in order of first request.
struct ControlIDList
{
    enum TabState : int32_t
    {
        kLookingForKeyboardControl = 1,
        kFoundKeyboardControl = 2,
        kFoundNext = 3,
    };

    ControlIDList() : records(kMemEditorGui) {}

    // Back to the start for a new pass; the records stay.
    void BeginPass();
    // The ID of the next record with this hint, else a fresh one appended.
    int32_t GetNextControlID(int32_t hint, bool keyboardFocusable);

    int32_t tabState = kLookingForKeyboardControl;
    int32_t firstKeyboardID = -1;
    int32_t lastKeyboardID = -1;
    int32_t previousKeyboardID = -1;
    int32_t nextKeyboardID = -1;
    bool hasKeyboardControl = false;
    dynamic_array<ControlIDRecord> records;
    int32_t position = 0;
};

struct SharedGUIState
{
    uint32_t nextControlID = 1;
    int32_t hotControl = 0;
    bool hoverAllowed = true;
    // While the scripting domain reloads no OnGUI runs.
    bool suspended = false;
};

struct GUIState
{
    explicit GUIState(int32_t displayIndex);
    ~GUIState();
    GUIState(const GUIState&) = delete;
    GUIState& operator=(const GUIState&) = delete;

    void BeginOnGUI(ControlIDList& list);
    void EndOnGUI();

    // Frees an owned current event; the new one is not owned.
    void SetCurrentEvent(InputEvent* event);
    // Makes the state own a fresh event of its display.
    void CreateOwnedEvent();

    int32_t GetControlID(int32_t hint, int32_t focusType, const Rectf* rect = nullptr);
    int32_t GetKeyboardControl() const { return keyboardControl; }
    // -1 is stored as 0.
    void SetKeyboardControl(int32_t id) { keyboardControl = id == -1 ? 0 : id; }
    // Calls the managed RemoveCapture on 0 (even with nothing hot), else TakeCapture.
    void SetHotControl(int32_t id);
    int32_t GetHotControl() const;
    void ReleaseHotControl();
    // Marks the GUI changed on the managed side only when the flag changes.
    void SetChanged(bool flag);

    void SetMouseTooltip(char16_t* text);
    void SetKeyboardTooltip(char16_t* text);

    GUIClipState& GetClipState() { return clipState; }
    InputEvent& GetEvent() { return *currentEvent; }

    int32_t keyboardControl = 0;
    void* windowList = nullptr; // no windows are made here
    ColorRGBAf color{1.0f, 1.0f, 1.0f, 1.0f};
    ColorRGBAf backgroundColor{1.0f, 1.0f, 1.0f, 1.0f};
    ColorRGBAf contentColor{1.0f, 1.0f, 1.0f, 1.0f};
    int32_t enabled = 1;
    int32_t changed = 0;
    int32_t depth = 0;
    int32_t keyboardFocusShown = 1;
    char16_t* mouseTooltip = nullptr;    // owned, label "EditorGui"
    char16_t* keyboardTooltip = nullptr; // owned, label "EditorGui"
    ControlIDList* controlIDList = nullptr;
    GUIClipState clipState;
    int32_t mouseOverGUI = 0;
    SharedGUIState* shared;
    InputEvent* currentEvent = nullptr;
    bool ownsCurrentEvent = false;
    int32_t onGUIDepth = 0;
    float pixelsPerPoint = 1.0f;
    int32_t displayIndex;
};

// A copy of the text a state may own as a tooltip: label "EditorGui",
// zero-terminated; null when the memory cannot be had.
char16_t* CopyGUITooltip(const char16_t* text, size_t length);

SharedGUIState& GetSharedGUIState();
void DestroySharedGUIState();

// The states are made by the module's start; null outside it.
GUIState* GetGUIStateForDisplay(int32_t displayIndex);
void SetGUIStateForDisplay(int32_t displayIndex, GUIState* state);
// The state of the display on top of the display stack, else display 0's;
// an InvalidOperationException to the calling script while the module is stopped.
GUIState& GetGUIState();
void PushGUIDisplay(int32_t displayIndex);
void PopGUIDisplay();

// The event's type as scripts see it, and as one control sees it.
int64_t GetGUIEventType(const GUIState& state, const InputEvent& event);
int64_t GetGUIEventTypeForControl(const GUIState& state, const InputEvent& event, int32_t controlID);

// The keyboard control Tab (forward) or Shift+Tab moves to among lists in
// processing order; 0 when no list has a focusable control.
int32_t CycleKeyboardFocus(ControlIDList* const* lists, size_t count, bool forward);
} // namespace IMGUI

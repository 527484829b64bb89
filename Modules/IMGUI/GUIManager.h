#pragma once
// Runs every OnGUI once per input event and once per display repaint: a
// layout pass over the behaviours that use GUI layout, then the event front
// to back (input) or the drawing back to front (repaint), Tab focus moves,
// and whether the GUI used the event or lies under the mouse. Main thread.
#include <cstdint>
#include "Modules/IMGUI/GUIState.h"
#include "Runtime/BaseClasses/BehaviourListNode.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Utilities/dynamic_array.h"

class Behaviour;
class MemoryPool;

namespace IMGUI
{
// How the manager reaches a behaviour; the module installs the scripted
// behaviours' calls, tests their own.
struct GUIBehaviourCalls
{
    // Runs the behaviour's OnGUI: (layout type, skin mode, display) -> event used.
    bool (*doGUI)(Behaviour& behaviour, int32_t layoutType, int32_t skinMode, int32_t display) = nullptr;
    ControlIDList* (*getControlIDList)(Behaviour& behaviour) = nullptr;
    uint32_t (*getTargetDisplayMask)(Behaviour& behaviour) = nullptr;
    bool (*usesGUILayout)(Behaviour& behaviour) = nullptr;
    int32_t (*getInstanceID)(Behaviour& behaviour) = nullptr;
    // Whether the behaviour of that instance ID is still alive.
    bool (*isAlive)(int32_t instanceID) = nullptr;
};

struct GUIBehaviourEntry
{
    GUIBehaviourEntry* prev;
    GUIBehaviourEntry* next;
    int32_t depth;
    Behaviour* behaviour;
    int32_t instanceID;
    bool (*doGUI)(Behaviour& behaviour, int32_t layoutType, int32_t skinMode, int32_t display);
    ControlIDList* (*getControlIDList)(Behaviour& behaviour);
};

struct DisplayGUIRecord
{
    int32_t keyboardControl = 0;
    int32_t keyboardFocusShown = 1;
    void* windowList = nullptr;
};

class GUIManager
{
public:
    enum class Mode
    {
        kRepaint,
        kInput,
    };

    GUIManager(const GUIBehaviourCalls& calls, MemoryPool& entryPool);
    ~GUIManager();
    GUIManager(const GUIManager&) = delete;
    GUIManager& operator=(const GUIManager&) = delete;

    // Appends the node, first taking it out of any list; the list head itself is ignored.
    void AddBehaviour(BehaviourListNode& node);

    // On return the event's type is the final one (Used when a script used it).
    void DoGUIEvent(InputEvent& event, Mode mode);
    void RepaintDisplay(int32_t display);
    // Delivers the queued GUI events; used ones leave the queue.
    void SendQueuedEvents();

    bool IsMouseOverGUI() const { return m_MouseOverGUI; }
    float GetLastInputTime(int32_t display) const;
    const DisplayGUIRecord& GetDisplayRecord(int32_t display) const { return m_DisplayRecords[display]; }
    DisplayGUIRecord& GetDisplayRecord(int32_t display) { return m_DisplayRecords[display]; }
    const InputEvent& GetLastEvent(int32_t display) const { return m_LastEvents[display]; }

private:
    void ReleaseEntries();
    void AppendEntry(GUIBehaviourEntry* entry);
    void SortEntriesByDepth();

    GUIBehaviourCalls m_Calls;
    MemoryPool& m_EntryPool;
    BehaviourListNode m_Behaviours;
    bool m_MouseOverGUI = false;
    GUIBehaviourEntry* m_FirstEntry = nullptr;
    GUIBehaviourEntry* m_LastEntry = nullptr;
    int32_t m_EntryCount = 0;
    dynamic_array<Behaviour*> m_LayoutSet;
    dynamic_array<ControlIDList*> m_FocusLists;
    dynamic_array<uint32_t> m_UsedQueueIndices;
    float m_LastInputTime[kGUIDisplayCount] = {};
    InputEvent m_QueuedEvent;
    InputEvent m_LastEvents[kGUIDisplayCount];
    DisplayGUIRecord m_DisplayRecords[kGUIDisplayCount];
};
} // namespace IMGUI

/*
 * Delivers input events and repaints to the OnGUI behaviours of one display at a time.
 * SendQueuedEvents passes a copy of each queued event to DoGUIEvent and erases the used ones;
 * RepaintDisplay passes a copy of the display's last event. DoGUIEvent moves the display's record
 * into its GUIState, runs the behaviours without layout at once, gives the others a layout pass
 * that fills the depth-sorted entry list, walks that list and moves the record back. Instance IDs
 * are checked before entries are called, because a script may destroy a behaviour in between.
 */
#include "Modules/IMGUI/GUIManager.h"
#include "Modules/IMGUI/GUIEventType.h"
#include "Modules/IMGUI/GUIScriptCalls.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Utilities/MemoryPool.h"

namespace IMGUI
{
namespace
{
constexpr uint16_t kGUITabCharacter = 9;
constexpr uint16_t kGUIBackTabCharacter = 25;
constexpr int32_t kGUIShiftModifier = 1;
const Vector2f kGUILockedMousePosition(-10000.0f, -10000.0f);

static_assert(sizeof(GUIBehaviourEntry) <= 56, "entries are pool bubbles of 56 bytes");

bool IsGUIEventUsed(const GUIState& state)
{
    return state.currentEvent && state.currentEvent->type == kEventUsed;
}
} // namespace

GUIManager::GUIManager(const GUIBehaviourCalls& calls, MemoryPool& entryPool)
    : m_Calls(calls), m_EntryPool(entryPool), m_LayoutSet(kMemEditorGui), m_FocusLists(kMemEditorGui), m_UsedQueueIndices(kMemEditorGui)
{
    m_Behaviours.m_Prev = m_Behaviours.m_Next = &m_Behaviours;
    for (int32_t d = 0; d < kGUIDisplayCount; ++d)
        m_LastEvents[d].displayIndex = d;
}

GUIManager::~GUIManager()
{
    ReleaseEntries();
    // The manager does not own the nodes; unlinking them keeps them from pointing at a dead head.
    while (m_Behaviours.m_Next != &m_Behaviours)
        m_Behaviours.m_Next->RemoveFromList();
    m_Behaviours.m_Prev = m_Behaviours.m_Next = nullptr;
}

void GUIManager::AddBehaviour(BehaviourListNode& node)
{
    if (&node == &m_Behaviours)
        return;
    // A node already in the list moves to the end, and one still in the walk's local list leaves
    // that one.
    node.RemoveFromList();
    node.m_Prev = m_Behaviours.m_Prev;
    node.m_Next = &m_Behaviours;
    m_Behaviours.m_Prev->m_Next = &node;
    m_Behaviours.m_Prev = &node;
}

float GUIManager::GetLastInputTime(int32_t display) const
{
    return display >= 0 && display < kGUIDisplayCount ? m_LastInputTime[display] : 0.0f;
}

void GUIManager::ReleaseEntries()
{
    for (GUIBehaviourEntry* entry = m_FirstEntry; entry;)
    {
        GUIBehaviourEntry* next = entry->next;
        m_EntryPool.Deallocate(entry);
        entry = next;
    }
    m_FirstEntry = m_LastEntry = nullptr;
    m_EntryCount = 0;
}

void GUIManager::AppendEntry(GUIBehaviourEntry* entry)
{
    entry->prev = m_LastEntry;
    entry->next = nullptr;
    if (m_LastEntry)
        m_LastEntry->next = entry;
    else
        m_FirstEntry = entry;
    m_LastEntry = entry;
    ++m_EntryCount;
}

// Stable: equal depths keep their order.
void GUIManager::SortEntriesByDepth()
{
    // An insertion sort that looks for each entry's place from the sorted end. Depths 2, 0, 1, 0
    // become 0, 0, 1, 2, with the earlier 0 still first because the search stops at an equal
    // depth.
    GUIBehaviourEntry* sorted = nullptr;
    GUIBehaviourEntry* sortedLast = nullptr;
    for (GUIBehaviourEntry* entry = m_FirstEntry; entry;)
    {
        GUIBehaviourEntry* next = entry->next;
        GUIBehaviourEntry* after = sortedLast;
        while (after && after->depth > entry->depth)
            after = after->prev;
        entry->prev = after;
        entry->next = after ? after->next : sorted;
        if (entry->next)
            entry->next->prev = entry;
        else
            sortedLast = entry;
        if (after)
            after->next = entry;
        else
            sorted = entry;
        entry = next;
    }
    m_FirstEntry = sorted;
    m_LastEntry = sortedLast;
}

void GUIManager::DoGUIEvent(InputEvent& event, Mode mode)
{
    const int32_t d = event.displayIndex >= 0 && event.displayIndex < kGUIDisplayCount ? event.displayIndex : 0;
    GUIState* statePtr = GetGUIStateForDisplay(d);
    if (!statePtr)
        return;
    GUIState& state = *statePtr;
    state.pixelsPerPoint = 1.0f;
    const GUIScriptCalls& script = GetGUIScriptCalls();
    if (script.makeMasterEventCurrent)
        script.makeMasterEventCurrent(d);
    if (!state.currentEvent)
        state.CreateOwnedEvent();
    *state.currentEvent = event;
    // From here GetGUIState answers with this display's state, so each return below has to go
    // through moveBack, which pops the display again.
    PushGUIDisplay(d);
    DisplayGUIRecord& record = m_DisplayRecords[d];
    state.keyboardControl = record.keyboardControl == -1 ? 0 : record.keyboardControl;
    state.keyboardFocusShown = record.keyboardFocusShown;
    state.windowList = record.windowList;

    auto moveBack = [&] {
        record.keyboardControl = state.keyboardControl;
        record.keyboardFocusShown = state.keyboardFocusShown;
        record.windowList = state.windowList;
        PopGUIDisplay();
    };

    // This return also keeps the walk below finite: with an empty list the local head would link
    // to m_Behaviours itself, which AddBehaviour ignores, and pending would never run out.
    if (m_Behaviours.m_Next == &m_Behaviours)
    {
        m_MouseOverGUI = false;
        moveBack();
        return;
    }

    InputEvent& current = *state.currentEvent;
    if (ScreenManager* screen = GetScreenManagerPtr(); screen && screen->GetCursorLockState() == 1)
        current.mousePosition = kGUILockedMousePosition;
    // Kept because the layout pass overwrites the type and a script may turn it into Used.
    const int64_t type = current.type;
    int32_t tabDirection = 0;
    if (type == kEventKeyDown && (current.character == kGUITabCharacter || current.character == kGUIBackTabCharacter))
        tabDirection = (current.modifiers & kGUIShiftModifier) ? -1 : 1;

    // The walk moves the list into a local head and links each visited
    // behaviour back, so scripts may add or remove behaviours meanwhile.
    BehaviourListNode pending;
    pending.m_Prev = m_Behaviours.m_Prev;
    pending.m_Next = m_Behaviours.m_Next;
    pending.m_Prev->m_Next = &pending;
    pending.m_Next->m_Prev = &pending;
    m_Behaviours.m_Prev = m_Behaviours.m_Next = &m_Behaviours;

    m_LayoutSet.clear();
    bool usedWithoutLayout = false;
    while (pending.m_Next != &pending)
    {
        BehaviourListNode* node = pending.m_Next;
        // Linked back before its script runs. A behaviour added meanwhile joins m_Behaviours and
        // not pending, so it waits for the next event.
        AddBehaviour(*node);
        Behaviour* behaviour = node->m_Behaviour;
        // Bit d of the mask selects display d: display 2 needs the bit of value 4, and a mask with
        // all bits set passes everywhere.
        if (!behaviour || !(m_Calls.getTargetDisplayMask(*behaviour) & (1u << d)))
            continue;
        if (!m_Calls.usesGUILayout(*behaviour))
        {
            // The first one to use the event ends delivery to the other behaviours without layout,
            // though the walk still links them back.
            if (!usedWithoutLayout)
                usedWithoutLayout = m_Calls.doGUI(*behaviour, 0, 0, d);
            continue;
        }
        m_LayoutSet.push_back(behaviour);
    }
    pending.m_Prev = pending.m_Next = nullptr;

    ReleaseEntries();
    if (!m_LayoutSet.empty())
    {
        current.type = kEventLayout;
        for (Behaviour* behaviour : m_LayoutSet)
        {
            const int32_t instanceID = m_Calls.getInstanceID(*behaviour);
            if (!m_Calls.isAlive(instanceID))
                continue;
            m_Calls.doGUI(*behaviour, 1, 0, d);
            void* bubble = m_EntryPool.Allocate(sizeof(GUIBehaviourEntry));
            // Without a bubble the behaviour has had its layout but gets no entry, so it takes no
            // part in the rest of this event.
            if (!bubble)
                continue;
            // The depth is read right after the behaviour's own layout run, as the next behaviour
            // may change it.
            GUIBehaviourEntry* entry = static_cast<GUIBehaviourEntry*>(bubble);
            *entry = GUIBehaviourEntry{nullptr, nullptr, state.depth, behaviour, instanceID, m_Calls.doGUI, m_Calls.getControlIDList};
            AppendEntry(entry);
        }
        // The window layout pass: there are no windows to lay out.
        state.clipState.BeginOnGUI(current);
        state.clipState.EndOnGUI(current);
        SortEntriesByDepth();
        // An event a behaviour without layout used stays used through the layout pass.
        current.type = usedWithoutLayout ? static_cast<int64_t>(kEventUsed) : type;
    }
    m_LayoutSet.clear();

    if (mode == Mode::kRepaint)
    {
        // A repaint finds out anew whether the mouse is over the GUI, so the previous answer is
        // cleared first.
        m_MouseOverGUI = false;
        state.mouseOverGUI = 0;
        // Highest depth first, so the lowest depth is drawn last and ends up on top.
        for (GUIBehaviourEntry* entry = m_LastEntry; entry; entry = entry->prev)
            if (m_Calls.isAlive(entry->instanceID))
                entry->doGUI(*entry->behaviour, 1, 0, d);
    }
    else
    {
        state.mouseOverGUI = m_MouseOverGUI ? 1 : 0;
        bool used = usedWithoutLayout;
        if (!used)
            for (GUIBehaviourEntry* entry = m_FirstEntry; entry && !used; entry = entry->next)
                if (m_Calls.isAlive(entry->instanceID))
                    used = entry->doGUI(*entry->behaviour, 1, 0, d);
        // A press nobody used takes the keyboard focus away.
        if (type == kEventMouseDown && !used)
            state.keyboardControl = 0;
        if ((type == kEventMouseDown || type == kEventMouseUp) && used)
            state.mouseOverGUI = 1;
    }

    // The focus lists are filled while the behaviours handle the key event, so Tab can move the
    // focus only after the pass. They are gathered in depth order, which is the order the focus
    // travels.
    if (tabDirection != 0 && !IsGUIEventUsed(state) && m_EntryCount > 0)
    {
        m_FocusLists.clear();
        for (GUIBehaviourEntry* entry = m_FirstEntry; entry; entry = entry->next)
            if (m_Calls.isAlive(entry->instanceID))
                if (ControlIDList* list = entry->getControlIDList(*entry->behaviour))
                    m_FocusLists.push_back(list);
        const int32_t next = CycleKeyboardFocus(m_FocusLists.data(), m_FocusLists.size(), tabDirection > 0);
        state.keyboardControl = next == -1 ? 0 : next;
    }

    m_MouseOverGUI = state.mouseOverGUI != 0;
    if (m_MouseOverGUI && script.setMouseMoved)
        script.setMouseMoved();
    // SendQueuedEvents reads this type to tell which events to erase.
    event.type = current.type;
    moveBack();
}

void GUIManager::RepaintDisplay(int32_t display)
{
    if (display < 0 || display >= kGUIDisplayCount)
        return;
    if (InputManager* input = GetInputManagerPtr())
        input->SetTextFieldInput(false);
    // The copy brings along the mouse position of the display's last queued event; only the type
    // and display are replaced.
    InputEvent repaint = m_LastEvents[display];
    repaint.type = kEventRepaint;
    repaint.displayIndex = display;
    DoGUIEvent(repaint, Mode::kRepaint);
}

void GUIManager::SendQueuedEvents()
{
    GUIEventManager& queue = GetGUIEventManager();
    // Taken before delivery, so the mouse moves skipped below still give the next repaint their
    // position.
    for (int32_t d = 0; d < kGUIDisplayCount; ++d)
        if (const InputEvent* last = queue.FindLastForDisplay(d))
            m_LastEvents[d] = *last;

    m_UsedQueueIndices.clear();
    // Each event is handled as a copy and the count is read again each
    // time: a script may pop queued events meanwhile.
    for (size_t j = 0; j < queue.GetCount(); ++j)
    {
        m_QueuedEvent = queue.At(j);
        if (m_QueuedEvent.type == kEventMouseMove)
            continue;
        if (m_QueuedEvent.type == kEventMouseDown || m_QueuedEvent.type == kEventMouseUp || m_QueuedEvent.type == kEventKeyDown)
        {
            const int32_t d = m_QueuedEvent.displayIndex;
            if (d >= 0 && d < kGUIDisplayCount)
                if (TimeManager* time = GetTimeManagerPtr())
                    m_LastInputTime[d] = static_cast<float>(time->GetRealtimeSinceStartup());
        }
        DoGUIEvent(m_QueuedEvent, Mode::kInput);
        if (m_QueuedEvent.type == kEventUsed)
            m_UsedQueueIndices.push_back(static_cast<uint32_t>(j));
    }
    // From the highest index down, since an erase shifts what follows: with 1 and 3 used, erasing
    // 1 first would move 3 to 2.
    for (size_t i = m_UsedQueueIndices.size(); i > 0; --i)
        queue.EraseAt(m_UsedQueueIndices[i - 1]);
}
} // namespace IMGUI

/*
 * Keeps the GUI state of each display, gives controls their IDs and decides which event type a
 * control sees. Around one OnGUI, GUIState::BeginOnGUI attaches a ControlIDList and rewinds it,
 * GetControlID walks its records in call order, and EndOnGUI detaches it. On a key press the same
 * walk notes the focus neighbours that CycleKeyboardFocus reads afterwards. The hot control and
 * the ID counter sit in one shared state, while the display stack picks the GUIState that
 * GetGUIState answers with.
 */
#include "Modules/IMGUI/GUIState.h"
#include <cstring>
#include <new>
#include "Modules/IMGUI/GUIEventType.h"
#include "Modules/IMGUI/GUIScriptCalls.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"

namespace IMGUI
{
namespace
{
const char kGUIStateSourceFile[] = "Modules/IMGUI/GUIState";

SharedGUIState* gSharedGUIState = nullptr;
GUIState* gGUIStates[kGUIDisplayCount] = {};

// Nesting deeper than this keeps counting but answers display 0's state.
constexpr int32_t kGUIDisplayStackCapacity = 32;
int32_t gGUIDisplayStack[kGUIDisplayStackCapacity];
int32_t gGUIDisplayStackDepth = 0;

GUIScriptCalls gGUIScriptCalls;

void FreeGUITooltip(char16_t*& text)
{
    if (text)
        FreeMemory(text, kMemEditorGui);
    text = nullptr;
}

bool IsGUIMouseType(int64_t type)
{
    return type == kEventMouseDown || type == kEventMouseUp || type == kEventMouseMove || type == kEventMouseDrag || type == 20 ||
           type == 21;
}
} // namespace

void SetGUIScriptCalls(const GUIScriptCalls* calls)
{
    gGUIScriptCalls = calls ? *calls : GUIScriptCalls{};
}

const GUIScriptCalls& GetGUIScriptCalls()
{
    return gGUIScriptCalls;
}

void ControlIDList::BeginPass()
{
    // Only the cursor and the focus notes are reset. The records stay, which is how a control gets
    // the same ID in each pass; -1 means no such control met yet.
    position = 0;
    tabState = kLookingForKeyboardControl;
    firstKeyboardID = lastKeyboardID = previousKeyboardID = nextKeyboardID = -1;
    hasKeyboardControl = false;
}

int32_t ControlIDList::GetNextControlID(int32_t hint, bool keyboardFocusable)
{
    SharedGUIState& shared = GetSharedGUIState();
    const int32_t count = static_cast<int32_t>(records.size());
    // The search only runs forward and takes the first record with the hint; records it skips are
    // not offered again in this pass.
    for (int32_t i = position; i < count; ++i)
    {
        if (records[i].hint != hint)
            continue;
        position = i + 1;
        if (records[i].id == 0)
            records[i].id = static_cast<int32_t>(shared.nextControlID++);
        return records[i].id;
    }
    // A new control goes in where it was met, so the records after it still
    // match the requests that follow in this pass and the next ones.
    const int32_t id = static_cast<int32_t>(shared.nextControlID++);
    const ControlIDRecord record{hint, id, keyboardFocusable, Rectf(-1.0f, -1.0f, -1.0f, -1.0f)};
    if (position >= count)
        records.push_back(record);
    else
    {
        // With hints 5, 7 and position 1, a request for 9 gives 5, 9, 7, and a following request
        // for 7 still finds its old ID. The last record is copied first because push_back may move
        // the storage it lies in.
        const ControlIDRecord last = records.back();
        records.push_back(last);
        for (int32_t i = count - 1; i > position; --i)
            records[i] = records[i - 1];
        records[position] = record;
    }
    ++position;
    return id;
}

SharedGUIState& GetSharedGUIState()
{
    if (!gSharedGUIState)
    {
        void* memory = AllocateMemory(sizeof(SharedGUIState), alignof(SharedGUIState), kMemEditorGui, 0, kGUIStateSourceFile, __LINE__);
        gSharedGUIState = new (memory) SharedGUIState();
    }
    return *gSharedGUIState;
}

void DestroySharedGUIState()
{
    if (!gSharedGUIState)
        return;
    // Each GUIState keeps the pointer it got in its constructor, so none may use it after this;
    // the next GetSharedGUIState starts a new shared state.
    gSharedGUIState->~SharedGUIState();
    FreeMemory(gSharedGUIState, kMemEditorGui);
    gSharedGUIState = nullptr;
}

GUIState::GUIState(int32_t display) : shared(&GetSharedGUIState()), displayIndex(display) {}

GUIState::~GUIState()
{
    SetCurrentEvent(nullptr);
    FreeGUITooltip(mouseTooltip);
    FreeGUITooltip(keyboardTooltip);
}

void GUIState::CreateOwnedEvent()
{
    void* memory = AllocateMemory(sizeof(InputEvent), alignof(InputEvent), kMemEditorGui, 0, kGUIStateSourceFile, __LINE__);
    InputEvent* event = new (memory) InputEvent(displayIndex);
    // SetCurrentEvent clears the ownership flag, so the flag is set after it.
    SetCurrentEvent(event);
    ownsCurrentEvent = true;
}

void GUIState::SetCurrentEvent(InputEvent* event)
{
    // Without this return, setting the owned event again would free it and then keep pointing at
    // it.
    if (event == currentEvent)
        return;
    if (ownsCurrentEvent && currentEvent)
    {
        currentEvent->~InputEvent();
        FreeMemory(currentEvent, kMemEditorGui);
    }
    currentEvent = event;
    ownsCurrentEvent = false;
}

void GUIState::BeginOnGUI(ControlIDList& list)
{
    controlIDList = &list;
    // Each OnGUI starts from these values, so nothing an earlier one set, such as its depth,
    // carries over. The keyboard control is left alone.
    color = backgroundColor = contentColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    enabled = 1;
    changed = 0;
    depth = 1;
    list.BeginPass();
    ++onGUIDepth;
}

void GUIState::EndOnGUI()
{
    FreeGUITooltip(mouseTooltip);
    FreeGUITooltip(keyboardTooltip);
    controlIDList = nullptr;
    --onGUIDepth;
}

char16_t* CopyGUITooltip(const char16_t* text, size_t length)
{
    // The length counts UTF-16 units without the terminator: 3 units take 6 bytes plus 2 for the
    // closing 0. The caller owns the result and can hand it to SetMouseTooltip or
    // SetKeyboardTooltip.
    const size_t bytes = length * sizeof(char16_t);
    auto* copy = static_cast<char16_t*>(AllocateMemory(bytes + sizeof(char16_t), alignof(char16_t), kMemEditorGui, 0, kGUIStateSourceFile,
                                                       __LINE__));
    if (!copy)
        return nullptr;
    if (length > 0)
        memcpy(copy, text, bytes);
    copy[length] = 0;
    return copy;
}

void GUIState::SetMouseTooltip(char16_t* text)
{
    // Takes ownership: the text must be kMemEditorGui memory, as CopyGUITooltip's is, and must not
    // be the one already held. Null just clears the tooltip.
    FreeGUITooltip(mouseTooltip);
    mouseTooltip = text;
}

void GUIState::SetKeyboardTooltip(char16_t* text)
{
    FreeGUITooltip(keyboardTooltip);
    keyboardTooltip = text;
}

int32_t GUIState::GetControlID(int32_t hint, int32_t focusType, const Rectf* rect)
{
    if (!controlIDList)
        return static_cast<int32_t>(shared->nextControlID++);
    const int64_t type = currentEvent ? currentEvent->type : kEventIgnore;
    // A used event leaves the list's cursor where it is, and the caller gets -1 in place of an ID.
    if (type == kEventUsed)
        return -1;
    ControlIDList& list = *controlIDList;
    const bool focusable = focusType == kFocusKeyboard || focusType > kFocusPassive;
    const int32_t id = list.GetNextControlID(hint, focusable);

    // Notes what Tab needs. With keyboard controls 11, 12, 13 and the focus on 12, 11 becomes
    // first and previous, 12 sets the found state, and 13 becomes next and last. With the focus on
    // 11, previous would stay -1.
    if (type == kEventKeyDown && enabled)
    {
        if (focusable)
        {
            if (list.tabState == ControlIDList::kFoundKeyboardControl)
            {
                list.nextKeyboardID = id;
                list.tabState = ControlIDList::kFoundNext;
            }
            else if (list.tabState == ControlIDList::kLookingForKeyboardControl)
            {
                if (list.firstKeyboardID == -1)
                    list.firstKeyboardID = id;
                if (id == keyboardControl)
                {
                    list.tabState = ControlIDList::kFoundKeyboardControl;
                    list.hasKeyboardControl = true;
                }
                else
                    list.previousKeyboardID = id;
            }
            list.lastKeyboardID = id;
        }
        else if (id == keyboardControl)
        {
            list.tabState = ControlIDList::kFoundKeyboardControl;
            list.hasKeyboardControl = true;
        }
    }

    if (rect && type != kEventLayout && focusType != kFocusNative && focusType != kFocusPassive && list.position > 0)
        list.records[list.position - 1].rect = *rect;
    return id;
}

int32_t GUIState::GetHotControl() const
{
    return shared->hotControl;
}

void GUIState::SetHotControl(int32_t id)
{
    const GUIScriptCalls& calls = GetGUIScriptCalls();
    if (id != 0)
    {
        if (calls.takeCapture)
            calls.takeCapture();
    }
    else if (calls.removeCapture)
        calls.removeCapture();
    shared->hotControl = id;
}

void GUIState::ReleaseHotControl()
{
    if (const GUIScriptCalls& calls = GetGUIScriptCalls(); calls.removeCapture)
        calls.removeCapture();
    shared->hotControl = 0;
}

void GUIState::SetChanged(bool flag)
{
    const int32_t value = flag ? 1 : 0;
    // A change in either direction is reported; setting the same value again is not.
    const bool differs = value != changed;
    changed = value;
    if (differs)
        if (const GUIScriptCalls& calls = GetGUIScriptCalls(); calls.markGUIChanged)
            calls.markGUIChanged();
}

GUIState* GetGUIStateForDisplay(int32_t display)
{
    return display >= 0 && display < kGUIDisplayCount ? gGUIStates[display] : nullptr;
}

void SetGUIStateForDisplay(int32_t display, GUIState* state)
{
    if (display >= 0 && display < kGUIDisplayCount)
        gGUIStates[display] = state;
}

GUIState& GetGUIState()
{
    int32_t display = 0;
    if (gGUIDisplayStackDepth > 0 && gGUIDisplayStackDepth <= kGUIDisplayStackCapacity)
        display = gGUIDisplayStack[gGUIDisplayStackDepth - 1];
    // Only the GUI's script calls ask for the state: before the module starts they get an exception, never a null state.
    if (!gGUIStates[display])
        Scripting::RaiseInvalidOperationException("The GUI state is not available before the IMGUI module has started");
    return *gGUIStates[display];
}

void PushGUIDisplay(int32_t display)
{
    // Past 32 levels the display is not stored but still counted, so matching pops lead back to
    // the right entry: at depth 33 display 0 answers, at 32 entry 31 does again.
    if (gGUIDisplayStackDepth < kGUIDisplayStackCapacity)
        gGUIDisplayStack[gGUIDisplayStackDepth] = display >= 0 && display < kGUIDisplayCount ? display : 0;
    ++gGUIDisplayStackDepth;
}

void PopGUIDisplay()
{
    if (gGUIDisplayStackDepth > 0)
        --gGUIDisplayStackDepth;
}

int64_t GetGUIEventType(const GUIState& state, const InputEvent& event)
{
    const int64_t type = event.type;
    if (!state.enabled)
        return type == kEventRepaint || type == kEventLayout || type == kEventUsed ? type : static_cast<int64_t>(kEventIgnore);
    if (state.clipState.IsMouseInside() || type > 16)
        return type;
    // Outside the clip, presses, releases and drag-and-drop events are hidden, but moves, mouse
    // drags, keys and the scroll wheel pass.
    if (type == kEventMouseDown || type == kEventMouseUp || type == kEventDragUpdated || type == kEventDragPerform || type == 16)
        return kEventIgnore;
    return type;
}

int64_t GetGUIEventTypeForControl(const GUIState& state, const InputEvent& event, int32_t controlID)
{
    const int32_t hot = state.shared->hotControl;
    if (hot == 0)
        return GetGUIEventType(state, event);
    const int64_t type = event.type;
    if (type > 21)
        return type;
    const bool inside = state.clipState.IsMouseInside();
    if (IsGUIMouseType(type))
    {
        if (!state.enabled)
            return kEventIgnore;
        // With 12 hot and the mouse outside the clip, a mouse-up reaches 12 and is Ignore for 13;
        // inside the clip both see it.
        return inside || controlID == hot ? type : static_cast<int64_t>(kEventIgnore);
    }
    if (type == kEventKeyDown || type == kEventKeyUp || type == kEventScrollWheel)
    {
        if (!state.enabled)
            return kEventIgnore;
        if (controlID == hot || inside || controlID == state.keyboardControl)
            return type;
        return kEventIgnore;
    }
    return type;
}

int32_t CycleKeyboardFocus(ControlIDList* const* lists, size_t count, bool forward)
{
    if (count == 0)
        return 0;
    size_t current = count;
    for (size_t i = 0; i < count; ++i)
        if (lists[i]->hasKeyboardControl)
        {
            current = i;
            break;
        }
    // The neighbour IDs count only in the list that holds the focus; in another list
    // previousKeyboardID is just the last focusable control met.
    const bool found = current < count;
    if (forward)
    {
        if (found && lists[current]->nextKeyboardID != -1)
            return lists[current]->nextKeyboardID;
        // Take three lists, the second without keyboard controls. Forward from the end of the
        // first skips the second and gives the third's first ID. The last step comes back to the
        // starting list, so the focus wraps around even within a lone list.
        const size_t start = found ? (current + 1) % count : 0;
        for (size_t step = 0; step < count; ++step)
        {
            const ControlIDList& list = *lists[(start + step) % count];
            if (list.firstKeyboardID != -1)
                return list.firstKeyboardID;
        }
        return 0;
    }
    if (found && lists[current]->previousKeyboardID != -1)
        return lists[current]->previousKeyboardID;
    // From the list before the keyboard control's (or from the last list), backwards.
    const size_t start = found ? current : count;
    // count is added before subtracting because the values are unsigned. From list 0 of 3 the
    // first step reads (0 + 3 - 1) % 3 = 2; with no focus found, start is 3 and the first step
    // gives 2 as well.
    for (size_t step = 1; step <= count; ++step)
    {
        const ControlIDList& list = *lists[(start + count - step) % count];
        if (list.lastKeyboardID != -1)
            return list.lastKeyboardID;
    }
    return 0;
}
} // namespace IMGUI

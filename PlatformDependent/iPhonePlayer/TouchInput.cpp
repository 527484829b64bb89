/*
 * Collects touches in a table of finger slots while a frame runs and turns it into a compact
 * snapshot once a frame. The engine entry points lead to HandleTouches, which finds or takes a
 * slot for a touch and merges the new data into it. PublishTouches then settles the phases, copies
 * the occupied slots, advances the frame number and frees finished slots before mouse and
 * joysticks are updated. Readers such as GetTouch see just the published copy. Comparing a slot's
 * lastFrame with the current frame tells whether it was already merged in this frame, and the
 * merging rules rest on that.
 */
#include "PlatformDependent/iPhonePlayer/TouchInput.h"
#include "PlatformDependent/iPhonePlayer/Joysticks.h"
#include "Platform/Shell/ShellTouch.h"
#include "Platform/Shell/ShellView.h"
#include "PlatformDependent/iPhonePlayer/MotionInput.h"
#include "PlatformDependent/iPhonePlayer/NewInput/NewInput.h"
#include "PlatformDependent/iPhonePlayer/TouchTable.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/PlatformLayer.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kTouchSourceFile = "PlatformDependent/iPhonePlayer/iPhoneInputImpl";
constexpr int32_t kOutOfTouchesLine = 166;

// A slot is free when its object is null, and no slot at or past highWater is occupied, so loops
// can stop there. The frame starts at 1 so that a reset slot, with lastFrame 0, counts as not yet
// merged.
struct TouchState
{
    TouchSlot slots[kTouchSlotCount];
    uint32_t highWater = 0;
    TouchSlot published[kTouchSlotCount];
    uint32_t publishedCount = 0;
    uint32_t frame = 1;
    bool legacyInputEnabled = false;
    // Views ignored (mode 0) and views located in the main view (mode 1); not owned.
    dynamic_array<ShellView*> ignoredViews{kMemInput};
    dynamic_array<ShellView*> mainViewMeasuredViews{kMemInput};
};

TouchState& State()
{
    static TouchState state;
    return state;
}

bool gPreciseStylusInputAllowed = true;

// Replaces the slot's counted reference. The new object is retained before the old one is
// released, so setting the same object again cannot drop its last reference in between.
void SetObject(TouchSlot& slot, ShellTouch* object)
{
    if (object)
        object->Retain();
    if (slot.object)
        slot.object->Release();
    slot.object = object;
}

bool ContainsView(const dynamic_array<ShellView*>& views, const ShellView* view)
{
    for (const ShellView* v : views)
        if (v == view)
            return true;
    return false;
}

void RemoveView(dynamic_array<ShellView*>& views, const ShellView* view)
{
    for (size_t i = 0; i < views.size(); ++i)
        if (views[i] == view)
        {
            views.erase(views.begin() + i);
            return;
        }
}

// Drops the references held by both arrays and frees all slots. This is also where finger ids are
// given out: the id is the slot's index, and merging leaves it alone.
void ResetTouches()
{
    TouchState& state = State();
    state.highWater = 0;
    for (TouchSlot& published : state.published)
        SetObject(published, nullptr);
    state.publishedCount = 0;
    for (uint32_t i = 0; i < kTouchSlotCount; ++i)
    {
        TouchSlot& slot = state.slots[i];
        slot.touch.fingerId = static_cast<int32_t>(i);
        SetObject(slot, nullptr);
        slot.lastFrame = 0;
        slot.touch.phase = kTouchCancelled;
        slot.deferredPhase = 0;
    }
}

// Finds the slot that still follows this touch object. A slot whose finish is deferred, or that
// finished after being merged in this frame, does not match, so an object used again for a new
// touch gets a slot of its own and the finished one is still published.
TouchSlot* FindSlot(const ShellTouch* touch, uint32_t frame)
{
    TouchState& state = State();
    for (uint32_t i = 0; i < state.highWater; ++i)
    {
        TouchSlot& slot = state.slots[i];
        if (slot.object == touch && !IsTouchPhaseFinished(slot.deferredPhase) &&
            (slot.lastFrame < frame || !IsTouchPhaseFinished(slot.touch.phase)))
            return &slot;
    }
    return nullptr;
}

// Takes the lowest free slot, so low finger ids are used again first. With all 128 occupied it
// logs an error and returns null, and the caller drops the touch.
TouchSlot* TakeFreeSlot(ShellTouch* touch)
{
    TouchState& state = State();
    for (uint32_t i = 0; i < kTouchSlotCount; ++i)
    {
        TouchSlot& slot = state.slots[i];
        if (slot.object)
            continue;
        SetObject(slot, touch);
        if (state.highWater < i + 1)
            state.highWater = i + 1;
        return &slot;
    }
    SubmitLogEntry(MakeLogEntry("Out of free touches!", kLogModeError, kTouchSourceFile, kOutOfTouchesLine));
    return nullptr;
}

Vector2f ToVector(ShellPoint point)
{
    return Vector2f(static_cast<float>(point.x), static_cast<float>(point.y));
}

// Brings one touch's current state into its slot. It may run several times for a slot in one
// frame: deltas add up, while position, radius and tap count take the latest values.
void MergeTouch(TouchSlot& slot, ShellTouch& touch, uint32_t frame)
{
    Touch& record = slot.touch;
    const int32_t phase = touch.GetPhase();
    if (phase == kTouchBegan)
        slot.timestamp = touch.GetTimestamp();
    // The first merge of a frame starts the deltas afresh; later ones add to them, so moves of 3
    // and 4 pixels publish a delta of 7. A slot just taken has an older lastFrame and so starts
    // here whatever its phase is.
    if (phase == kTouchBegan || slot.lastFrame < frame)
    {
        record.deltaPosition = Vector2f(0.0f, 0.0f);
        record.deltaTime = 0.0f;
        record.phase = phase;
        slot.deferredPhase = 0;
        record.pressure = record.maximumPossiblePressure = 1.0f;
        record.altitudeAngle = record.azimuthAngle = 0.0f;
    }
    else if (IsTouchPhaseFinished(phase))
    {
        // Overwriting the phase would hide a touch that begins and ends within one frame. Instead
        // kTouchBegan stays and the finish waits in deferredPhase: a tap made in frame 5 is
        // published as begun in frame 5 and as ended in frame 6.
        if (record.phase == kTouchBegan)
            slot.deferredPhase = phase;
        else
            record.phase = phase;
    }
    else if (phase == kTouchMoved && record.phase == kTouchStationary)
        record.phase = kTouchMoved;

    // The same view must serve for the location and for the scaling to pixels, because the
    // conversion divides by that view's bounds.
    const ShellView* reference = ContainsView(State().mainViewMeasuredViews, touch.GetView()) ? ShellGetTouchView() : touch.GetView();
    record.type = touch.GetType();
    // Linux touches are never a stylus: the precise location is the location.
    const ShellPoint location = touch.LocationInView(reference);
    const ShellPoint previous = touch.PreviousLocationInView(reference);
    const Vector2f converted = ViewPointToScreenPixels(location.x, location.y, reference);
    const Vector2f convertedPrevious = ViewPointToScreenPixels(previous.x, previous.y, reference);
    record.position = converted;
    record.rawPosition = ToVector(location);
    record.deltaPosition = record.deltaPosition + (converted - convertedPrevious);
    record.radius = static_cast<float>(touch.GetMajorRadius());
    record.radiusVariance = static_cast<float>(touch.GetMajorRadiusTolerance());
    record.tapCount = touch.GetTapCount();
    // Measured from the slot's previous timestamp, so it must come before that is replaced. After
    // a merge at 10.00, merges at 10.01 and 10.03 in the next frame add up to 0.03. A touch that
    // has just begun adds nothing, its timestamp having been set above.
    const double elapsed = touch.GetTimestamp() - slot.timestamp;
    if (elapsed > 0.0)
        record.deltaTime += static_cast<float>(elapsed);
    slot.timestamp = touch.GetTimestamp();
    slot.lastFrame = frame;
    if (record.type == kTouchStylus || IsForceTouchAvailable())
    {
        record.pressure = static_cast<float>(touch.GetForce());
        record.maximumPossiblePressure = static_cast<float>(touch.GetMaximumPossibleForce());
    }
    if (record.deltaTime < 0.0f)
        record.deltaTime = 0.0f;
    if (slot.timestamp < 0.0)
        slot.timestamp = 0.0;
}
} // namespace

// Scales a point of the view to the screen and turns the y axis over, from downwards to upwards.
// In a view of 400 x 800 on a screen of 800 x 1600, the point (100, 200) becomes (200, 1200). A
// missing view or screen, or an empty side of the view, gives 0 instead of a division by zero.
Vector2f ViewPointToScreenPixels(double x, double y, const ShellView* view)
{
    const double width = view ? view->GetBoundsWidth() : 0.0;
    const double height = view ? view->GetBoundsHeight() : 0.0;
    const ScreenManager* screen = GetScreenManagerPtr();
    const double screenWidth = screen ? screen->GetWidth() : 0.0;
    const double screenHeight = screen ? screen->GetHeight() : 0.0;
    const double px = width > 0.0 ? x / width * screenWidth : 0.0;
    const double py = height > 0.0 ? (1.0 - y / height) * screenHeight : 0.0;
    return Vector2f(static_cast<float>(px), static_cast<float>(py));
}

// The index is not checked here; callers keep it below GetTouchCount().
const TouchSlot& GetPublishedTouchSlot(uint32_t index)
{
    return State().published[index];
}

void InputInit()
{
    PlayerSettingsForPlatform settings;
    const bool haveSettings = GetPlayerSettingsForPlatform(settings);
    // Without player settings the legacy input is on and no new back end is started. The two are
    // independent, so both can run together.
    State().legacyInputEnabled = !(haveSettings && settings.disableOldInputManagerSupport);
    // A back end that fails to start leaves the legacy input as it is.
    if (haveSettings && settings.enableNativePlatformBackendsForNewInputSystem && !CreateNewInputBackend())
        ConsolePrintf("Could not initialize new input system\n");
    if (State().legacyInputEnabled)
    {
        State().frame = 1;
        ResetTouches();
        ClearAccelerationSamples();
        ResetMouseEmulation();
    }
}

void InputShutdown()
{
    DestroyNewInputBackend();
    if (State().legacyInputEnabled)
    {
        ResetTouches();
        ClearAccelerationSamples();
    }
}

bool IsLegacyInputEnabled()
{
    return State().legacyInputEnabled;
}

// The frame number and the slots' lastFrame values have to go back together: a slot left with a
// higher lastFrame would not count as older than the restarted frame.
void ResetTouchInput()
{
    State().frame = 1;
    ResetTouches();
    ClearAccelerationSamples();
}

uint32_t GetTouchFrame()
{
    return State().frame;
}

void ResetTouchInputForTests(bool legacyInputEnabled)
{
    State().legacyInputEnabled = legacyInputEnabled;
    State().ignoredViews.clear();
    State().mainViewMeasuredViews.clear();
    ResetTouchInput();
    ResetMouseEmulation();
}

bool IsPreciseStylusInputAllowed() { return gPreciseStylusInputAllowed; }
void SetPreciseStylusInputAllowed(bool allowed) { gPreciseStylusInputAllowed = allowed; }

// The new back end gets the changed touches first, whether or not the legacy input is on. After
// that they go either straight to the GUI or into the table, not to both.
void HandleTouches(const ShellTouchSet& changed, const ShellTouchSet& all)
{
    if (NewInputBackend* backend = GetNewInputBackend())
        HandleNewInputTouches(*backend, changed);
    TouchState& state = State();
    if (!state.legacyInputEnabled)
    {
        SendTouchesAsGuiEvents(changed);
        return;
    }
    const uint32_t frame = state.frame;
    for (uint32_t i = 0; i < changed.GetCount(); ++i)
    {
        ShellTouch* touch = changed.At(i);
        if (ContainsView(state.ignoredViews, touch->GetView()))
            continue;
        TouchSlot* slot = FindSlot(touch, frame);
        if (!slot)
            slot = TakeFreeSlot(touch);
        if (slot)
            MergeTouch(*slot, *touch, frame);
    }
    // Catches fingers whose end was not reported. A slot with a deferred finish is left out, since
    // its touch may rightly be gone from the set and cancelling it would replace the beginning
    // still to be published.
    for (uint32_t i = 0; i < state.highWater; ++i)
    {
        TouchSlot& slot = state.slots[i];
        if (slot.object && !IsTouchPhaseFinished(slot.touch.phase) && !IsTouchPhaseFinished(slot.deferredPhase) &&
            !all.Contains(slot.object))
            slot.touch.phase = kTouchCancelled;
    }
}

// Runs once a frame, and its order matters: settle phases, copy, advance the frame, free finished
// slots, then emulate the mouse from the new copy. Finished slots are freed only after the copy,
// so scripts see the final phase for one frame.
void PublishTouches()
{
    TouchState& state = State();
    if (!state.legacyInputEnabled)
        return;
    const uint32_t frame = state.frame;
    const uint32_t count = state.highWater;
    for (uint32_t i = 0; i < count; ++i)
    {
        TouchSlot& slot = state.slots[i];
        // Slots merged in this frame already have their phase, and one cancelled by HandleTouches
        // must stay cancelled. The rest had no news: they take their deferred finish or become
        // stationary.
        if (!slot.object || slot.lastFrame >= frame || IsTouchPhaseFinished(slot.touch.phase))
            continue;
        if (IsTouchPhaseFinished(slot.deferredPhase))
        {
            slot.touch.phase = slot.deferredPhase;
            slot.deferredPhase = 0;
        }
        else
            slot.touch.phase = kTouchStationary;
        slot.touch.deltaPosition = Vector2f(0.0f, 0.0f);
        slot.lastFrame = frame;
    }
    uint32_t published = 0;
    // The copy closes gaps, so an index into it is not a finger id: with slots 0 and 2 occupied,
    // entries 0 and 1 carry the finger ids 0 and 2. Each entry holds its own reference, which lets
    // the slot be freed below while the entry stays usable.
    for (uint32_t i = 0; i < count; ++i)
    {
        const TouchSlot& slot = state.slots[i];
        if (!slot.object)
            continue;
        TouchSlot& entry = state.published[published++];
        SetObject(entry, slot.object);
        entry.touch = slot.touch;
        entry.lastFrame = slot.lastFrame;
        entry.timestamp = slot.timestamp;
        entry.deferredPhase = slot.deferredPhase;
    }
    // Entries left over from a longer previous frame would otherwise keep their touch objects
    // alive.
    for (uint32_t i = published; i < state.publishedCount; ++i)
        SetObject(state.published[i], nullptr);
    state.publishedCount = published;
    state.frame = frame + 1;
    uint32_t highWater = 0;
    // Frees the finished slots and lowers highWater to just past the last one still occupied.
    for (uint32_t i = 0; i < count; ++i)
    {
        TouchSlot& slot = state.slots[i];
        if (!slot.object || IsTouchPhaseFinished(slot.touch.phase))
            SetObject(slot, nullptr);
        else
            highWater = i + 1;
    }
    state.highWater = highWater;
    EmulateMouseFromTouches();
    PollJoysticks();
}

uint32_t GetTouchCount()
{
    return State().publishedCount;
}

bool GetTouch(uint32_t index, Touch& out)
{
    if (index >= State().publishedCount)
        return false;
    out = State().published[index].touch;
    return true;
}

uint32_t GetActiveTouchCount()
{
    uint32_t active = 0;
    for (uint32_t i = 0; i < State().publishedCount; ++i)
    {
        const TouchSlot& entry = State().published[i];
        active += entry.object && !IsTouchPhaseFinished(entry.touch.phase) && entry.touch.type != kTouchIndirect;
    }
    return active;
}

// The view is first taken out of both lists, so it is in one list at most and only once. Other
// modes thereby just forget the view. The lists hold bare pointers that are compared, not
// followed.
void SetViewTouchMode(ShellView* view, int32_t mode)
{
    TouchState& state = State();
    RemoveView(state.ignoredViews, view);
    RemoveView(state.mainViewMeasuredViews, view);
    if (mode == 0)
        state.ignoredViews.push_back(view);
    else if (mode == 1)
        state.mainViewMeasuredViews.push_back(view);
}

// Linux screens report no force touch and the kit has no stylus.
bool IsForceTouchAvailable() { return false; }
bool IsStylusSupported() { return false; }
bool IsTouchPressureSupported() { return IsForceTouchAvailable() || IsStylusSupported(); }
bool IsMultiTouchEnabled() { return true; }
bool IsMousePresent() { return false; }
void ResumeInput() {}

namespace
{
// Every phase merges the same way: each touch carries its own phase.
void HandleTouchEvent(const ShellTouchSet* touches, const ShellEvent* event)
{
    if (touches && event)
        HandleTouches(*touches, event->GetAllTouches());
}
} // namespace

// The four entry points do the same; a call with a null set or null event is ignored.
void EngineTouchesBegan(const ShellTouchSet* touches, const ShellEvent* event) { HandleTouchEvent(touches, event); }
void EngineTouchesMoved(const ShellTouchSet* touches, const ShellEvent* event) { HandleTouchEvent(touches, event); }
void EngineTouchesEnded(const ShellTouchSet* touches, const ShellEvent* event) { HandleTouchEvent(touches, event); }
void EngineTouchesCancelled(const ShellTouchSet* touches, const ShellEvent* event) { HandleTouchEvent(touches, event); }

/*
 * Turns a finger or screen point into a selection and keeps the list of what is selected. A point
 * goes through FindHit to a component, through TrySelect to a selectable, and then to Select,
 * which applies the reselect, limit and auto-deselect rules. A miss travels the same path as null,
 * because Select is where it may clear the selection. New selections are appended, so the list
 * runs from oldest to newest, and the Update step removes those whose finger was lifted.
 */
#include "game/TouchSelector.h"
#include "game/GameController.h"
#include "game/SceneCalls.h"
#include "game/SelectionCalls.h"
#include "game/TouchCalls.h"
#include "game/TouchPhysicsQueries.h"
#include "managed/CoreModule/CoreGetComponent.h"
#include "managed/CoreModule/CoreRenderingTypes.h"
#include "managed/ui/events/UIEventTypes.h"
#include "managed/SharedInternals/ScriptClassDeclarations.h"

namespace Game
{
namespace
{
// The cast is unchecked: the index must lie within the list, and the list may hold nothing but
// selectables.
TouchSelectable* SelectableAt(TouchObjectList* list, int32_t index)
{
    return static_cast<TouchSelectable*>((*list->m_Items)[index]);
}
} // namespace

void TouchSelector::ctor()
{
    LayerMask = TouchHub::kDefaultGuiLayers;
    KavexGCWriteBarrier(&CurrentSelectables, NewTouchObjectList(4));
}

TouchObjectList* TouchSelector::Selection()
{
    // A scene may store the selector without its list.
    if (!CurrentSelectables) [[unlikely]]
        KavexGCWriteBarrier(&CurrentSelectables, NewTouchObjectList(4));
    return CurrentSelectables;
}

void TouchSelector::SelectStartPoint(Finger* finger)
{
    if (finger)
        SelectScreenPosition(finger, finger->StartScreenPosition);
}

void TouchSelector::SelectCurrentPoint(Finger* finger)
{
    if (finger)
        SelectScreenPosition(finger, finger->ScreenPosition);
}

// The result is a transform for a GUI hit and a collider for the physics modes; TrySelect needs
// only a component to search from. No camera or an unknown mode counts as a miss.
QuarnEngine::Component* TouchSelector::FindHit(Vector2 screenPoint)
{
    switch (SelectUsing)
    {
    case kGuiRaycast: {
        TouchRaycastResults* results = TouchHub::RaycastGuiAll(LayerMask, screenPoint);
        if (!results || results->m_Size == 0)
            return nullptr;
        QuarnEngine::GameObject* hit = (*results->m_Items)[0].get_gameObject();
        return IsAlive(hit) ? TransformOf(hit) : nullptr;
    }
    case kOverlap2D: {
        QuarnEngine::Camera* camera = TouchHub::GetCamera(Camera, GameObjectOf(this));
        return camera ? TouchPhysicsQueries::ColliderAt2D(camera, screenPoint, LayerMask) : nullptr;
    }
    case kRaycast3D: {
        QuarnEngine::Camera* camera = TouchHub::GetCamera(Camera, GameObjectOf(this));
        return camera ? TouchPhysicsQueries::ColliderUnder3D(camera, screenPoint, LayerMask) : nullptr;
    }
    default:
        return nullptr;
    }
}

void TouchSelector::SelectScreenPosition(Finger* finger, Vector2 screenPoint)
{
    TrySelect(finger, FindHit(screenPoint));
}

void TouchSelector::TrySelect(Finger* finger, QuarnEngine::Component* component)
{
    TouchSelectable* selectable = nullptr;
    if (IsAlive(component))
    {
        switch (SearchMode)
        {
        case kSearchSelf:
            selectable = QuarnEngine::GetComponent<TouchSelectable>(component);
            break;
        case kSearchParents:
            selectable = ComponentInParent<TouchSelectable>(component);
            break;
        case kSearchChildren:
            selectable = ComponentInChildren<TouchSelectable>(component);
            break;
        default:
            break;
        }
    }
    // Also reached with null, so that touching empty space can deselect.
    Select(finger, selectable);
}

void TouchSelector::Select(Finger* finger, TouchSelectable* selectable)
{
    // A disabled selectable counts as a miss too: the selection is cleared with AutoDeselect and
    // otherwise left as it was.
    if (!IsAlive(selectable) || !IsActiveAndEnabled(selectable))
    {
        if (static_cast<bool>(AutoDeselect))
            DeselectAll();
        return;
    }
    TouchObjectList* current = Selection();
    // The scan covers the whole selection, including the selectable itself: picking it again once
    // its finger is forgotten returns here, before ReselectMode is looked at.
    if (static_cast<bool>(selectable->HideWhileHeld))
    {
        // One held-hidden selection without a finger blocks another.
        for (int32_t i = current->m_Size - 1; i >= 0; --i)
        {
            TouchSelectable* other = SelectableAt(current, i);
            if (IsAlive(other) && static_cast<bool>(other->HideWhileHeld) && static_cast<bool>(other->IsSelectedRaw) &&
                !other->SelectingFinger)
                return;
        }
    }
    // Membership in the list decides here, not the selectable's own flag.
    if (IsSelected(selectable))
    {
        switch (ReselectMode)
        {
        case kToggle:
            selectable->Deselect();
            RemoveFromList(current, selectable);
            return;
        // The entry keeps its place in the list; the Select call at the end follows the deselect
        // events with a new select event.
        case kDeselectAndSelect:
            selectable->Deselect();
            break;
        // Goes on to Select without deselect events: the finger is replaced and OnSelect is raised
        // again.
        case kSelectAgain:
            break;
        default:
            return;
        }
    }
    else
    {
        // Zero or less means no limit. With a limit of 3 and 5 held, indices 2, 1 and 0 are
        // removed, leaving 2, and the new one makes 3.
        if (MaxSelectables > 0 && current->m_Size >= MaxSelectables)
        {
            // Oldest first out, leaving one place free.
            for (int32_t i = current->m_Size - MaxSelectables; i >= 0; --i)
            {
                TouchSelectable* oldest = SelectableAt(current, i);
                current->RemoveAt(i);
                if (IsAlive(oldest))
                    oldest->Deselect();
            }
        }
        // Added before Select is called, so OnSelect handlers already find it through IsSelected.
        current->Add(selectable);
    }
    selectable->Select(finger);
}

void TouchSelector::SelectList(Finger* finger, TouchObjectList* selectables)
{
    TouchObjectList* current = Selection();
    // Drops living selections that the new list lacks. An empty list therefore deselects them even
    // without AutoDeselect, while a missing list skips this step.
    if (selectables)
    {
        for (int32_t i = current->m_Size - 1; i >= 0; --i)
        {
            TouchSelectable* selected = SelectableAt(current, i);
            if (IsAlive(selected) && IndexInList(selectables, selected) < 0)
            {
                current->RemoveAt(i);
                selected->Deselect();
            }
        }
    }
    int32_t counted = 0;
    // Runs from last to first, so under a limit the front entries win: with a limit of 2 and
    // nothing selected, A, B, C selects C, then B, then A, which pushes C out.
    for (int32_t i = selectables ? selectables->m_Size - 1 : -1; i >= 0; --i)
    {
        TouchSelectable* selectable = SelectableAt(selectables, i);
        if (!IsAlive(selectable))
            continue;
        // Entries already selected are passed over, as kToggle would otherwise deselect them.
        if (!IsSelected(selectable))
            Select(finger, selectable);
        // Counts living entries, including those Select turned down.
        ++counted;
    }
    if (counted == 0 && static_cast<bool>(AutoDeselect))
        DeselectAll();
}

void TouchSelector::DeselectAll()
{
    TouchObjectList* current = Selection();
    for (int32_t i = current->m_Size - 1; i >= 0; --i)
    {
        TouchSelectable* selected = SelectableAt(current, i);
        if (IsAlive(selected))
            selected->Deselect();
    }
    // Dead entries, skipped by the loop, go here as well.
    current->Clear();
}

bool TouchSelector::IsSelected(TouchSelectable* selectable)
{
    return IndexInList(Selection(), selectable) >= 0;
}

TouchSelectable* TouchSelector::FindSelectableOf(Finger* finger)
{
    TouchObjectList* current = Selection();
    // The newest match wins. A null finger finds the newest living selection that has no finger.
    for (int32_t i = current->m_Size - 1; i >= 0; --i)
    {
        TouchSelectable* selected = SelectableAt(current, i);
        if (IsAlive(selected) && selected->SelectingFinger == finger)
            return selected;
    }
    return nullptr;
}

void TouchSelector::ReleaseFingers()
{
    if (!static_cast<bool>(DeselectOnUp))
        return;
    TouchObjectList* current = Selection();
    // Going backwards keeps the indices still to visit valid after RemoveAt. Selections without a
    // finger stay.
    for (int32_t i = current->m_Size - 1; i >= 0; --i)
    {
        TouchSelectable* selected = SelectableAt(current, i);
        if (IsAlive(selected) && selected->SelectingFinger && !static_cast<bool>(selected->SelectingFinger->Set))
        {
            selected->Deselect();
            current->RemoveAt(i);
        }
    }
}
} // namespace Game

using namespace Game;

KX_CLASS(kGameImage, "Game", "TouchSelector", TouchSelector, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(SelectUsing)
    KX_FIELD(LayerMask)
    KX_FIELD(Camera)
    KX_FIELD(SearchMode)
    KX_FIELD(CurrentSelectables)
    KX_FIELD(ReselectMode)
    KX_FIELD(AutoDeselect)
    KX_FIELD(DeselectOnUp)
    KX_FIELD(MaxSelectables)
    kx.Method<&Self::ctor>(".ctor");
    // Bound to Update, so lifted fingers are checked for without a call from the selection
    // methods.
    kx.Method<&Self::ReleaseFingers>("Update");
    KX_METHOD(SelectStartPoint)
    KX_METHOD(SelectCurrentPoint)
    KX_METHOD(SelectScreenPosition)
    KX_METHOD(TrySelect)
    KX_METHOD(Select)
    KX_METHOD(SelectList)
    KX_METHOD(DeselectAll)
    KX_METHOD(IsSelected)
    KX_METHOD(FindSelectableOf)
KX_END()

#pragma once
// "Game.dll": picking objects with a finger. The selector finds what lies
// under a finger (a 3D physics ray, a 2D physics point or a UI raycast),
// looks for a TouchSelectable on it, near it per the search mode, and keeps
// the objects it selected under a limit, oldest first.
#include <cstdint>
#include "game/TouchHub.h"

namespace Game
{
struct TouchSelector : QuarnEngine::KavexBehaviour
{
    enum SelectType : int32_t
    {
        kRaycast3D = 0,
        kOverlap2D = 1,
        kGuiRaycast = 2,
    };
    enum SearchType : int32_t
    {
        kSearchSelf = 0,
        kSearchParents = 1,
        kSearchChildren = 2,
    };
    enum ReselectType : int32_t
    {
        kKeepSelected = 0,
        kToggle = 1,
        kDeselectAndSelect = 2,
        kSelectAgain = 3,
    };

    int32_t SelectUsing;
    int32_t LayerMask;
    QuarnEngine::Camera* Camera;
    int32_t SearchMode;
    TouchObjectList* CurrentSelectables; // TouchSelectable, oldest first
    int32_t ReselectMode;
    KavexBoolean AutoDeselect;
    KavexBoolean DeselectOnUp;
    int32_t MaxSelectables;

    void ctor();
    void SelectStartPoint(Finger* finger);
    void SelectCurrentPoint(Finger* finger);
    void SelectScreenPosition(Finger* finger, Vector2 screenPoint);
    void TrySelect(Finger* finger, QuarnEngine::Component* component);
    void Select(Finger* finger, TouchSelectable* selectable);
    void SelectList(Finger* finger, TouchObjectList* selectables);
    void DeselectAll();
    bool IsSelected(TouchSelectable* selectable);
    TouchSelectable* FindSelectableOf(Finger* finger);
    void ReleaseFingers();

private:
    QuarnEngine::Component* FindHit(Vector2 screenPoint);
    TouchObjectList* Selection();
};
} // namespace Game

#pragma once
// The keys of the controls with a value along an axis (the slider and the
// scrollbar): with automatic navigation a control has no neighbours along
// its own axis, so a move along it changes the value; a move across it, or
// towards a neighbour, moves the selection.
#include "managed/ui/controls/UIControlsTypes.h"

namespace QuarnEngine::UI
{
// Null along the control's own axis under automatic navigation, else the selectable search.
template <class Control>
Selectable* NeighbourOffOwnAxis(Control* control, bool alongOwnAxis, Selectable* (Selectable::*find)())
{
    return control->m_Navigation.m_Mode == kNavigationAutomatic && alongOwnAxis ? nullptr : (control->*find)();
}

// +1 when the move takes the value towards its end (right or up, the other
// way when reversed), -1 towards its start, 0 when the selection moves instead.
template <class Control>
float ValueStepOfMove(Control* control, int32_t moveDir, bool horizontal, bool reversed)
{
    float towardsEnd = 0.0f;
    switch (moveDir)
    {
    case kMoveLeft: towardsEnd = horizontal && !control->FindSelectableOnLeft() ? -1.0f : 0.0f; break;
    case kMoveRight: towardsEnd = horizontal && !control->FindSelectableOnRight() ? 1.0f : 0.0f; break;
    case kMoveUp: towardsEnd = !horizontal && !control->FindSelectableOnUp() ? 1.0f : 0.0f; break;
    case kMoveDown: towardsEnd = !horizontal && !control->FindSelectableOnDown() ? -1.0f : 0.0f; break;
    default: break;
    }
    return reversed ? -towardsEnd : towardsEnd;
}
} // namespace QuarnEngine::UI

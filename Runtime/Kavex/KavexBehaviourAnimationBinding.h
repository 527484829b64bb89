#pragma once
// Lets animation clips switch script components on and off: the one property
// bound is "m_Enabled", as a float curve; a value within 0.001 of zero
// disables the component, anything else enables it.
#include <cstdint>

class IAnimationBinding;

// The binding kind of script components in the animation module's table.
constexpr int32_t kKavexBehaviourAnimationBindingID = 24;

// Creates the binding and hands it to the animation module; nothing when the
// program has no animation module or the binding exists already.
void RegisterKavexBehaviourAnimationBinding();
// Frees what the registration made; nothing when it made nothing.
void ReleaseKavexBehaviourAnimationBinding();
// Null unless registered.
IAnimationBinding* GetKavexBehaviourAnimationBinding();

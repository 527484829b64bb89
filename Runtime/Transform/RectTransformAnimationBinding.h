#pragma once
// Lets animation clips drive RectTransform values by property path. Every
// write goes through the rect transform's own setters, so an animated value
// updates the rect, its children and the driven properties as a script
// write would.
#include <cstdint>

class IAnimationBinding;

// The binding id of RectTransform in the animation module's table.
constexpr int32_t kRectTransformAnimationBindingID = 28;

// Creates the binding and hands it to the animation module; nothing when the
// program has no animation module.
void RegisterRectTransformAnimationBinding();
// Frees what the registration made; nothing when it made nothing.
void ReleaseRectTransformAnimationBinding();
// Null unless registered.
IAnimationBinding* GetRectTransformAnimationBinding();

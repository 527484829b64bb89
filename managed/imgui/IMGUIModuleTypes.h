#pragma once
// "QuarnEngine.IMGUIModule.dll": the image and the numbers its classes share
// with the native GUI (event types and modifiers, focus types, texture
// scale modes).
#include <cstdint>

namespace QuarnEngine
{
inline constexpr const char kIMGUIModuleImage[] = "QuarnEngine.IMGUIModule.dll";

enum EventType : int32_t
{
    kEventMouseDown = 0,
    kEventMouseUp = 1,
    kEventMouseMove = 2,
    kEventMouseDrag = 3,
    kEventKeyDown = 4,
    kEventKeyUp = 5,
    kEventScrollWheel = 6,
    kEventRepaint = 7,
    kEventLayout = 8,
    kEventDragUpdated = 9,
    kEventDragPerform = 10,
    kEventIgnore = 11,
    kEventUsed = 12,
    kEventCommandQuery = 13,
    kEventCommandExecute = 14,
};

enum EventModifiers : int32_t
{
    kModifierShift = 1,
    kModifierControl = 2,
    kModifierAlt = 4,
    kModifierCommand = 8,
    kModifierCapsLock = 32,
    kModifierFunctionKey = 64,
};

enum FocusType : int32_t
{
    kFocusNative = 0,
    kFocusKeyboard = 1,
    kFocusPassive = 2,
};

enum ScaleMode : int32_t
{
    kScaleStretchToFill = 0,
    kScaleAndCrop = 1,
    kScaleToFit = 2,
};
} // namespace QuarnEngine

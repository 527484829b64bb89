#pragma once
// The assembly of the animation module's managed classes.
inline constexpr char kAnimationModuleImage[] = "QuarnEngine.AnimationModule.dll";

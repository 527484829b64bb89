#pragma once
// The part of the render settings class's hooks that concerns the built-in
// textures: its class initialisation (run once graphics have started, as
// the textures need the device) makes them, its class clean-up forgets them
// after its other clean-ups. The render settings class itself (per-scene
// fog, ambient light, skybox) is not built yet; engine start-up and shutdown
// call these where its hooks will run.
namespace RenderSettingsClassHooks
{
void Initialize();
void Cleanup();
} // namespace RenderSettingsClassHooks

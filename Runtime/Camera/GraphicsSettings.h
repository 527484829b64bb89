#pragma once
// The graphics settings manager as start-up sees it: absent until the camera
// and render-loop system provides it.

class GraphicsSettings;

// Null when no graphics settings manager is loaded.
GraphicsSettings* GetGraphicsSettings();
// Resolves each listed shader of the settings and prepares it for rendering.
void PrepareListedShaders(GraphicsSettings& settings);
// Copies the tier settings of the device's current graphics tier.
void SelectCurrentTierSettings(GraphicsSettings& settings);

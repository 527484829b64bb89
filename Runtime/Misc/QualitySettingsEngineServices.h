#pragma once
// Completes the quality level's services with what ranks above the graphics
// objects: the level preference "QuarnGraphicsQuality" of the preference
// store and the refresh of every sprite's render data after a texture reload.
void InstallQualitySettingsEngineServices();

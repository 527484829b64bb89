#pragma once
// Whether camera rendering is handed to a scripted render pipeline: the
// graphics settings name a pipeline asset and the asset has its managed
// object. Main thread only.
#include "Runtime/Core/ScriptingTypes.h"

class Object;

// The graphics settings' pipeline asset; null without settings or asset.
Object* GetRenderPipelineAsset();
// The asset's managed object (strong handle's cached object, else the weak
// handle's target); null without one.
ScriptingObjectPtr GetRenderPipelineInstance();
// Scripting is up, the asset resolves and it has its managed object.
bool IsScriptableRenderPipelineActive();

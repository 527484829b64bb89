#pragma once
// The VR layer's requests forwarded to the optional VR integration classes,
// found by name on every call. Without them the loads answer false and the
// notifications do nothing.

// Calls the class method "loadPlugin" of the named class when it has one.
bool LoadPluginClassByName(const char* className);
// The integration fills the entry-point table; the table's layout is the VR layer's.
bool LoadCardboardPlugin(void* entryPoints, const char* pluginName);
bool LoadVuforiaPlugin(void* entryPoints, const char* pluginName);
void NotifyCardboardVREnabled(bool enabled);
void SetCardboardTransitionView(bool enabled);

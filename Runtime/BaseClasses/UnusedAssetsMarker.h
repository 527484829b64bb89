#pragma once
// The marker through which objects name what they reference while unused
// assets are collected: during a collection each id marks its object as
// used through the running collector; at any other time marking does nothing.
#include <cstdint>

class GenericSlowGarbageCollector;

void MarkInstanceIDAsUsed(int32_t instanceID);
// The collection installs its collector for its run (main thread); null ends it.
void SetUnusedAssetsCollector(GenericSlowGarbageCollector* collector);

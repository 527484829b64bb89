#pragma once
// The UI profiler marker a control adds before it fires its value-changed
// event. Each marker's name is made once and kept, so a control that moves
// every frame allocates nothing for its markers.
#include "managed/CoreModule/CoreModuleTypes.h"

namespace QuarnEngine::UI
{
// The name is a string literal: its address identifies the marker.
void AddControlMarker(const char* name, Object* control);
} // namespace QuarnEngine::UI

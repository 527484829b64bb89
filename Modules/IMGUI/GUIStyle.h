#pragma once
// The module's public header is Public/GUIStyle.h; this path stays only for
// the includes that cmake/ModuleIncludesPending.txt names.
#include "Modules/IMGUI/Public/GUIStyle.h"

#pragma once
// The kit's error texts: one per result code below 96, "Unknown error." beyond.
#include "Platform/Audio/KitTypes.h"

const char* KitErrorString(KitResult result);

#pragma once
// The runtime calls and descriptor types the game's scripts use (objects,
// strings, arrays, classes, methods): the Kavex layer's interface, as the
// managed API layer hands it on, so that scripts include managed/ only.
#include "Platform/Kavex/KavexApi.h"

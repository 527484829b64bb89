#pragma once
// The class declarations the game's scripts write (KX_CLASS, KX_FIELD,
// KX_METHOD, ...): the Kavex layer's class builder, as the managed API layer
// hands it on, so that scripts include managed/ only.
#include "Platform/Kavex/KavexClassBuilder.h"

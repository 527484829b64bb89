#pragma once
// The module's public header is Public/ImageConversion.h; this path stays
// only for the includes that cmake/ModuleIncludesPending.txt names.
#include "Modules/ImageConversion/Public/ImageConversion.h"

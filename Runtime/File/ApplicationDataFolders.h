#pragma once
// The application's own folders for data kept between runs and for cached
// files. Each is the platform's documents or caches folder, created with its
// parents when missing; empty when the platform has none or it cannot be made.
#include "Runtime/Containers/CoreString.h"

core::string GetPersistentDataPathApplicationSpecific();
core::string GetTemporaryCachePathApplicationSpecific();

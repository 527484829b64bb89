#pragma once
// The quality settings manager as scene loading sees it: absent until the
// quality system provides it.
#include <cstdint>

class QualitySettings;

// Null when no quality settings manager is loaded.
QualitySettings* GetQualitySettings();
// Applies a quality level's settings; -1 keeps the current level.
void ApplyQualityLevel(QualitySettings& settings, int32_t level, int32_t flags);

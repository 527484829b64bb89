#pragma once
// The context levels of the OpenGL ES device: the level a device type and the
// shell's rendering API ask for, and each level's name, version and the
// shader features it offers.
#include <cstdint>

struct ContextLevelInfoGLES
{
    int32_t major = 0;
    int32_t minor = 0;
    uint32_t shaderFeatures = 0;
};

// Type 8 (ES 2) gives ES 2.0, 17 (core) OpenGL 4.5, 11 (ES 3) the level of
// the shell's API value 2 to 5 (value - 1), else ES 3.2; other types 0.
int32_t ChooseContextLevelGLES(int32_t deviceType, int32_t shellAPI);
// 8 for ES 2.0, 11 for ES 3.x, 17 for desktop levels; 0 for level 0.
int32_t GetRendererTypeForContextLevel(int32_t level);
// Zeros for level 0 and levels past OpenGL 4.5.
ContextLevelInfoGLES GetContextLevelInfo(int32_t level);
// " <OpenGL ES 3.0>"; with "force-clamped" on the command line
// " <OpenGL ES 3.0 (no extensions)>"; " <OpenGL>" for level 0 and unknown levels.
const char* GetContextLevelName(int32_t level);

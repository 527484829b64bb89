/*
 * Maps device types and the shell's API value to context levels, and levels back to renderer
 * types, names, versions and shader features. Names and details come from one constant table
 * through a range-checked lookup, so unknown levels fall back to defaults.
 */
#include "Runtime/GfxDevice/opengles/ContextLevelGLES.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/Utilities/CommandLine.h"

namespace
{
// One level's two display names and its details. The two 3.1 rows have equal details, so the level
// number is what tells the AEP level apart, not the version.
struct ContextLevelRow
{
    const char* name;
    const char* clampedName;
    ContextLevelInfoGLES info;
};

// Indexed by level - 1.
const ContextLevelRow kContextLevels[] = {
    {" <OpenGL ES 2.0>", " <OpenGL ES 2.0 (no extensions)>", {2, 0, 0xE3}},
    {" <OpenGL ES 3.0>", " <OpenGL ES 3.0 (no extensions)>", {3, 0, 0xEEB}},
    {" <OpenGL ES 3.1>", " <OpenGL ES 3.1 (no extensions)>", {3, 1, 0x10CEEB}},
    {" <OpenGL ES 3.1 AEP>", " <OpenGL ES 3.1 AEP (no extensions)>", {3, 1, 0x10CEEB}},
    {" <OpenGL ES 3.2>", " <OpenGL ES 3.2 (no extensions)>", {3, 2, 0x10CEEB}},
    {" <OpenGL 3.2>", " <OpenGL 3.2 (no extensions)>", {3, 2, 0x1EFF}},
    {" <OpenGL 3.3>", " <OpenGL 3.3 (no extensions)>", {3, 3, 0x1EFF}},
    {" <OpenGL 4.0>", " <OpenGL 4.0 (no extensions)>", {4, 0, 0x1EFF}},
    {" <OpenGL 4.1>", " <OpenGL 4.1 (no extensions)>", {4, 1, 0x133EFF}},
    {" <OpenGL 4.2>", " <OpenGL 4.2 (no extensions)>", {4, 2, 0x133EFF}},
    {" <OpenGL 4.3>", " <OpenGL 4.3 (no extensions)>", {4, 3, 0x13FEFF}},
    {" <OpenGL 4.4>", " <OpenGL 4.4 (no extensions)>", {4, 4, 0x13FEFF}},
    {" <OpenGL 4.5>", " <OpenGL 4.5 (no extensions)>", {4, 5, 0x13FEFF}},
};
constexpr int32_t kContextLevelCount = sizeof(kContextLevels) / sizeof(kContextLevels[0]);

const ContextLevelRow* FindLevel(int32_t level)
{
    // Levels start at 1, so level 2 reads the second row, OpenGL ES 3.0. Inserting or reordering
    // rows would shift what existing level values mean.
    return level >= 1 && level <= kContextLevelCount ? &kContextLevels[level - 1] : nullptr;
}
} // namespace

int32_t ChooseContextLevelGLES(int32_t deviceType, int32_t shellAPI)
{
    switch (deviceType)
    {
    case kGfxRendererOpenGLES20:
        return kGLESLevelES20;
    case kGfxRendererOpenGLCore:
        return kGLESLevelGL45;
    case kGfxRendererOpenGLES3x:
        // An API value of 3 gives level 2, OpenGL ES 3.0, and 5 gives level 4, OpenGL ES 3.1 AEP.
        return shellAPI >= 2 && shellAPI <= 5 ? shellAPI - 1 : kGLESLevelES32;
    default:
        return kGLESLevelNone;
    }
}

int32_t GetRendererTypeForContextLevel(int32_t level)
{
    // Tested ahead of the general ES check so that ES 2.0 gets its own renderer type.
    if (level == kGLESLevelES20)
        return kGfxRendererOpenGLES20;
    if (IsGLESLevelES(level))
        return kGfxRendererOpenGLES3x;
    if (IsGLESLevelDesktop(level))
        return kGfxRendererOpenGLCore;
    return 0;
}

ContextLevelInfoGLES GetContextLevelInfo(int32_t level)
{
    const ContextLevelRow* row = FindLevel(level);
    return row ? row->info : ContextLevelInfoGLES();
}

const char* GetContextLevelName(int32_t level)
{
    const ContextLevelRow* row = FindLevel(level);
    if (!row)
        return " <OpenGL>";
    return HasCommandLineArgument("force-clamped") ? row->clampedName : row->name;
}

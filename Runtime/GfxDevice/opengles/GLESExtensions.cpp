/*
 * Turns the extension names a context reports into two global bitsets, and answers lookups from
 * them. The name tables come from the same macro lists as the enums, so a table index, an
 * enumerator and a bit position are the same number. Either build function replaces both sets as a
 * whole.
 */
#include "Runtime/GfxDevice/opengles/GLESExtensions.h"
#include <algorithm>
#include <bitset>

namespace
{
#define QUARN_GLES_EXTENSION_TEXT(name) #name,
const char* const kGLESExtensionNames[] = {QUARN_GLES_EXTENSION_NAMES(QUARN_GLES_EXTENSION_TEXT)};
const char* const kWebGLExtensionNames[] = {QUARN_WEBGL_EXTENSION_NAMES(QUARN_GLES_EXTENSION_TEXT)};
#undef QUARN_GLES_EXTENSION_TEXT
static_assert(sizeof(kGLESExtensionNames) / sizeof(kGLESExtensionNames[0]) == 149, "one name per GL extension bit");
static_assert(sizeof(kWebGLExtensionNames) / sizeof(kWebGLExtensionNames[0]) == 14, "one name per WebGL extension bit");

// Written while the device initialises on its GL thread, read without locks.
std::bitset<kGLESExtensionCount> gGLESExtensions;
std::bitset<kWebGLExtensionCount> gWebGLExtensions;

template <size_t N>
int32_t FindName(const char* const (&names)[N], std::string_view name)
{
    for (size_t i = 0; i < N; ++i)
        if (name == names[i])
            return static_cast<int32_t>(i);
    return -1;
}

void AddGLESExtensionName(std::string_view name)
{
    // "GLX_" needs its own test because its third letter already differs from "GL_". The prefix
    // alone picks the table: "GL_WEBGL_depth_texture" goes to the GL names, "WEBGL_depth_texture"
    // to the WebGL names.
    const bool isGL = name.substr(0, 3) == "GL_" || name.substr(0, 4) == "GLX_";
    const int32_t index = isGL ? FindName(kGLESExtensionNames, name) : FindName(kWebGLExtensionNames, name);
    if (index < 0)
        return;
    if (isGL)
        gGLESExtensions.set(static_cast<size_t>(index));
    else
        gWebGLExtensions.set(static_cast<size_t>(index));
}
} // namespace

void BuildGLESExtensionSets(const std::string_view* names, size_t count)
{
    gGLESExtensions.reset();
    gWebGLExtensions.reset();
    for (size_t i = 0; i < count; ++i)
        AddGLESExtensionName(names[i]);
}

void BuildGLESExtensionSetsFromString(std::string_view extensions)
{
    gGLESExtensions.reset();
    gWebGLExtensions.reset();
    size_t at = 0;
    while (at < extensions.size())
    {
        // find gives npos after the last name, which min turns into the string's length. For "GL_A
        // GL_B" the ends are 4, 5 and 10; the second piece is empty and skipped, and the last step
        // moves past the end.
        const size_t end = std::min(extensions.find(' ', at), extensions.size());
        if (end > at)
            AddGLESExtensionName(extensions.substr(at, end - at));
        at = end + 1;
    }
}

int32_t FindGLESExtension(std::string_view name)
{
    return FindName(kGLESExtensionNames, name);
}

const char* GetGLESExtensionName(GLESExtension extension)
{
    return kGLESExtensionNames[extension];
}

bool HasExtension(GLESExtension extension)
{
    return gGLESExtensions.test(static_cast<size_t>(extension));
}

bool HasWebGLExtension(WebGLExtension extension)
{
    return gWebGLExtensions.test(static_cast<size_t>(extension));
}

/*
 * Runs CheckGPUSupport over a table of device records and compares the whole returned text, then
 * checks how a GPU name is stored. Each row fills a fresh GraphicsCaps, so no row depends on an
 * earlier one. The name is set through SetGraphicsCapsRendererString first, because the messages
 * quote it back. A change of wording therefore breaks every row that carries that sentence.
 */
#include <gtest/gtest.h>
#include <string>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/GraphicsCaps.h"

namespace
{
TEST(GraphicsCaps, TheGPUCheckNamesWhatTheDeviceLacks)
{
    // The first four fields describe the device; level and colorSpace are what is asked of it. A
    // colorSpace of 1 asks for linear rendering, and 0 leaves sRGB support unchecked.
    struct Case
    {
        int32_t renderer;
        bool sRGB;
        int32_t major;
        int32_t minor;
        int32_t level;
        int32_t colorSpace;
        const char* text;
    };
    // Levels 3 and 4 share one threshold: version 3.0 fails both with the 3.1 message, and 3.1
    // passes level 4. At level 2, version 0.0 gets a message without version numbers, while 2.0
    // gets one naming both versions.
    const Case cases[] = {
        // Linear rendering needs sRGB on every device but the null one.
        {kGfxRendererOpenGLES3x, false, 3, 2, 0, 1, "Your GPU (Test GPU) or driver doesn't support linear rendering"},
        {kGfxRendererMetal, false, 0, 0, 0, 1, "Your GPU (Test GPU) or driver doesn't support linear rendering"},
        {kGfxRendererNull, false, 0, 0, 5, 1, ""},
        {kGfxRendererOpenGLES3x, true, 3, 2, 0, 1, ""},
        {kGfxRendererOpenGLES3x, false, 3, 2, 0, 0, ""},
        // The required level against the driver's version.
        {kGfxRendererOpenGLES20, false, 1, 1, 1, 0, "OpenGL ES 2.0 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports OpenGL 1.1"},
        {kGfxRendererOpenGLES20, false, 2, 0, 1, 0, ""},
        {kGfxRendererOpenGLES20, false, 0, 0, 2, 0, "Your GPU (Test GPU) or driver doesn't support OpenGL ES 3"},
        {kGfxRendererOpenGLES20, false, 2, 0, 2, 0, "OpenGL ES 3.0 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports OpenGL 2.0"},
        {kGfxRendererOpenGLES3x, false, 3, 0, 2, 0, ""},
        {kGfxRendererOpenGLES3x, false, 3, 0, 3, 0, "OpenGL ES 3.1 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports OpenGL 3.0"},
        {kGfxRendererOpenGLES3x, false, 3, 0, 4, 0, "OpenGL ES 3.1 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports OpenGL 3.0"},
        {kGfxRendererOpenGLES3x, false, 3, 1, 4, 0, ""},
        {kGfxRendererOpenGLES3x, false, 3, 1, 5, 0, "OpenGL ES 3.2 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports OpenGL 3.1"},
        {kGfxRendererOpenGLES3x, false, 3, 2, 5, 0, ""},
        // Other levels, and devices that are not OpenGL ES, need nothing.
        {kGfxRendererOpenGLES20, false, 0, 0, 0, 0, ""},
        {kGfxRendererOpenGLES20, false, 0, 0, 6, 0, ""},
        {kGfxRendererMetal, true, 0, 0, 5, 1, ""},
        {kGfxRendererNull, false, 0, 0, 5, 0, ""},
    };
    for (const Case& c : cases)
    {
        // The checks run in a loop, so without this trace a failure would not tell which row it
        // came from.
        SCOPED_TRACE(std::to_string(c.renderer) + " level " + std::to_string(c.level) + " version " + std::to_string(c.major) + "." +
                     std::to_string(c.minor));
        GraphicsCaps caps;
        SetGraphicsCapsRendererString(caps, "Test GPU");
        caps.renderer = c.renderer;
        caps.hasSRGBReadWrite = c.sRGB;
        caps.glesMajorVersion = c.major;
        caps.glesMinorVersion = c.minor;
        EXPECT_EQ(std::string(CheckGPUSupport(caps, c.level, c.colorSpace).c_str()), c.text);
    }
}

TEST(GraphicsCaps, ALongGPUNameIsCutToTheRecord)
{
    GraphicsCaps caps;
    // Longer than the record's name field, so the copy has to stop at kGraphicsCapsNameSize - 1
    // characters and keep the last place for the terminator.
    const std::string name(300, 'g');
    SetGraphicsCapsRendererString(caps, name.c_str());
    EXPECT_EQ(std::string(caps.rendererString), name.substr(0, kGraphicsCapsNameSize - 1));
    // A null name must replace the long one set before, not leave it in place.
    SetGraphicsCapsRendererString(caps, nullptr);
    EXPECT_STREQ(caps.rendererString, "");
}
} // namespace

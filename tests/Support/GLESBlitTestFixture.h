#pragma once
// The OpenGL ES device of GLESDeviceTest with what the engine's blits draw
// with: the object model, the global shader pass context, the temporary
// render texture pool and the blit's built-in shaders (the copy, conversion,
// array-slice and depth-copy shaders). Everything goes back when the test ends.
//
//     class DepthCopyTest : public GLESBlitTest {};
//     TEST_F(DepthCopyTest, Something) { /* blit, then read pixels back */ }
#include <memory>
#include "tests/Support/GLESDeviceTestFixture.h"

class ScopedBuiltinShaders;

class GLESBlitTest : public GLESDeviceTest
{
protected:
    GLESBlitTest();
    ~GLESBlitTest() override;
    void SetUp() override;
    void TearDown() override;

private:
    std::unique_ptr<ScopedBuiltinShaders> m_Shaders;
    bool m_Installed = false;
};

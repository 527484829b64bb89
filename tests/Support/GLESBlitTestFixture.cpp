/*
 * Adds the object model, shader pass context, render buffer manager and built-in shaders to the
 * device fixture, and takes them down before the device goes.
 */
#include "tests/Support/GLESBlitTestFixture.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/RenderBufferManager.h"
#include "tests/Support/BuiltinShaderFiles.h"
#include "tests/Support/ObjectModelTestSupport.h"

GLESBlitTest::GLESBlitTest() = default;
GLESBlitTest::~GLESBlitTest() = default;

void GLESBlitTest::SetUp()
{
    GLESDeviceTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
        return;
    // Set before the steps below, so TearDown still cleans up when the shader assertion fails. A
    // skipped test leaves it unset.
    m_Installed = true;
    StartObjectModelForTests();
    CreateShaderPassContext();
    RenderBufferManager::InitializeClass();
    m_Shaders = std::make_unique<ScopedBuiltinShaders>();
    ASSERT_TRUE(m_Shaders->IsReady()) << m_Shaders->Error();
}

void GLESBlitTest::TearDown()
{
    if (m_Installed)
    {
        // Drops the active render texture while its manager still exists.
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        RenderBufferManager::CleanupClass();
        m_Shaders.reset();
        StopObjectModelForTests();
        DestroyShaderPassContext();
    }
    GLESDeviceTest::TearDown();
}

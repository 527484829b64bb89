#pragma once
// A vertex-colour shader built as the content builder builds it, its GLSL
// linked by the builder's check on a context of its own: pass 0 draws under
// the depth test, pass 1 blends by its alpha without it. A vertex is a
// position (3 floats) and a colour (4 floats).
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/GfxDevice/VertexChannelsInfo.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/RenderBufferManager.h"
#include "Runtime/Shaders/Shader.h"
#include "tests/Support/GLESDeviceTestFixture.h"
#include "tests/Support/ObjectModelTestSupport.h"
#include "tools/ContentBuilder/GlslProgramCheck.h"
#include "tools/ContentBuilder/JsonSource.h"
#include "tools/ContentBuilder/ShaderAssetWriter.h"
#include "tools/ContentBuilder/ShaderSource.h"

namespace vertex_color_shader
{
const char kShaderSource[] = R"({
    "name": "Test/VertexColor",
    "subShaders": [{"passes": [
        {"name": "Opaque", "state": {"zTest": 4, "zWrite": 1, "cull": 0}, "program": "PROGRAM"},
        {"name": "Blended", "state": {"zTest": 8, "zWrite": 0, "cull": 0, "blendSrc": 5, "blendDst": 10, "blendSrcAlpha": 1,
                                      "blendDstAlpha": 10}, "program": "PROGRAM"}
    ]}]
})";
// A vertex stage that places positions through the object and
// view-projection matrices, with the declarations and statements given for
// what else it passes on; test programs put their fragment stage after it.
inline std::string PositionVertexStage(const char* declarations = "", const char* statements = "")
{
    return std::string("#version 300 es\n"
                       "#ifdef VERTEX\n"
                       "uniform highp vec4 hlslcc_mtx4x4quarn_ObjectToWorld[4];\n"
                       "uniform highp vec4 hlslcc_mtx4x4quarn_MatrixVP[4];\n"
                       "in highp vec4 in_POSITION0;\n") +
           declarations +
           "void main()\n"
           "{\n"
           "    highp vec4 world = hlslcc_mtx4x4quarn_ObjectToWorld[0] * in_POSITION0.x + "
           "hlslcc_mtx4x4quarn_ObjectToWorld[1] * in_POSITION0.y + hlslcc_mtx4x4quarn_ObjectToWorld[2] * in_POSITION0.z + "
           "hlslcc_mtx4x4quarn_ObjectToWorld[3];\n"
           "    gl_Position = hlslcc_mtx4x4quarn_MatrixVP[0] * world.x + hlslcc_mtx4x4quarn_MatrixVP[1] * world.y + "
           "hlslcc_mtx4x4quarn_MatrixVP[2] * world.z + hlslcc_mtx4x4quarn_MatrixVP[3] * world.w;\n" +
           statements +
           "}\n"
           "#endif\n";
}
inline const std::string kProgram = PositionVertexStage("in mediump vec4 in_COLOR0;\nout mediump vec4 vs_COLOR0;\n", "    vs_COLOR0 = in_COLOR0;\n") +
                                    "#ifdef FRAGMENT\n"
                                    "precision highp float;\n"
                                    "in mediump vec4 vs_COLOR0;\n"
                                    "layout(location = 0) out mediump vec4 SV_Target0;\n"
                                    "void main() { SV_Target0 = vs_COLOR0; }\n"
                                    "#endif\n";
constexpr int32_t kStride = 7 * sizeof(float);

// The serialized bytes of a shader source whose passes' "PROGRAM" stands
// for the GLSL program; empty, with the reason, when the builder's check
// has no driver. A build failure is a test failure.
inline std::vector<uint8_t> BuildAssetFromSource(const char* fileName, std::string source, const char* glsl, std::string& skipReason)
{
    std::string program;
    for (char c : std::string(glsl))
        program += c == '\n' ? std::string("\\n") : std::string(1, c);
    for (size_t at = source.find("PROGRAM"); at != std::string::npos; at = source.find("PROGRAM", at))
        source.replace(at, 7, program);
    ShaderSource read;
    ContentError error;
    std::vector<uint8_t> bytes;
    if (!ParseShaderSource(fileName, source, read, error))
    {
        ADD_FAILURE() << error.message;
        return bytes;
    }
    GlslProgramCheck check;
    if (!check.IsAvailable())
    {
        skipReason = "no OpenGL ES driver for the content builder's check";
        return bytes;
    }
    if (!WriteShaderAsset(read, bytes, error, &check))
    {
        ADD_FAILURE() << error.message;
        bytes.clear();
    }
    return bytes;
}

// The vertex-colour shader's bytes.
inline std::vector<uint8_t> BuildAsset(std::string& skipReason)
{
    return BuildAssetFromSource("vertex-color.shader.json", kShaderSource, kProgram.c_str(), skipReason);
}

// The shader read from the bytes on the current device (the object model runs).
inline Shader* Load(const std::vector<uint8_t>& assetBytes)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.resize_uninitialized(assetBytes.size());
    std::copy(assetBytes.begin(), assetBytes.end(), bytes.begin());
    Shader* shader = NewRegisteredObject<Shader>();
    if (!ReadObjectFromBytes(*shader, bytes, 0))
        return nullptr;
    shader->AwakeFromLoad(0);
    return shader;
}

// The OpenGL ES device on Mesa with the object model running and the
// shader's bytes built before the device was made (the check links on a
// context of its own); the test loads the shader where it needs it. A
// fixture builds another shader by overriding BuildShaderBytes.
class DeviceTest : public GLESDeviceTest
{
protected:
    void SetUp() override
    {
        std::string skipReason;
        m_ShaderBytes = BuildShaderBytes(skipReason);
        if (!skipReason.empty())
            GTEST_SKIP() << skipReason;
        ASSERT_FALSE(m_ShaderBytes.empty());
        GLESDeviceTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        StartObjectModelForTests();
        m_ObjectModel = true;
    }
    void TearDown() override
    {
        if (m_ObjectModel)
            StopObjectModelForTests();
        GLESDeviceTest::TearDown();
    }
    virtual std::vector<uint8_t> BuildShaderBytes(std::string& skipReason) { return BuildAsset(skipReason); }
    bool IsObjectModelRunning() const { return m_ObjectModel; }

    std::vector<uint8_t> m_ShaderBytes;

private:
    bool m_ObjectModel = false;
};

// Beside the object model, what drawing through materials into temporary
// targets needs: the global pass context and the temporary-texture pool.
class MaterialDrawingDeviceTest : public DeviceTest
{
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        if (!IsObjectModelRunning())
            return;
        CreateShaderPassContext();
        RenderBufferManager::InitializeClass();
    }
    // Everything goes while the device is still there.
    void TearDown() override
    {
        if (IsObjectModelRunning())
        {
            RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
            RenderBufferManager::CleanupClass();
            StopObjectModelForTests();
            // The shared vertex formats hold declarations of this test's device.
            ReleaseMeshVertexFormatManager();
            DestroyShaderPassContext();
        }
        GLESDeviceTest::TearDown();
    }
};


inline VertexChannelsInfo Channels()
{
    VertexChannelsInfo channels;
    channels.channels[0].dimension = 3;
    channels.channels[3].offset = 12;
    channels.channels[3].dimension = 4;
    return channels;
}
} // namespace vertex_color_shader

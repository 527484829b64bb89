/*
 * Builds what a benchmark draws into and with: a framebuffer with one colour renderbuffer, made by
 * direct GL calls, and a material made from GLSL text. For the material, a serialized shader with
 * one subshader and one pass is filled in memory, turned into a shader and handed to the material.
 */
#include "bench/Runtime/GfxDevice/opengles/GLESBenchMaterial.h"
#include <GLES3/gl3.h>
#include <cstring>
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"

GLESBenchTarget MakeGLESBenchTarget(GfxDeviceGLES& device, int32_t size)
{
    const GLEntryPoints& gl = device.GetApi().gl;
    GLESBenchTarget target;
    gl.glGenRenderbuffers(1, &target.renderbuffer);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, target.renderbuffer);
    gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size, size);
    gl.glGenFramebuffers(1, &target.framebuffer);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, target.renderbuffer);
    return target;
}

Material* MakeGLESBenchMaterial(const char* name, const char* program, void (*addParameters)(SerializedSubProgram& program))
{
    SerializedSubProgram sub;
    sub.m_GpuProgramType = static_cast<int8_t>(kGpuProgramTypeGLES3);
    // The size is the text's length without its closing zero, and the resize must come first to
    // give memcpy its room.
    sub.m_ProgramCode.resize(std::strlen(program), true);
    std::memcpy(sub.m_ProgramCode.data(), program, std::strlen(program));
    // The uniforms must be added before the two push_back calls below, because each of those
    // copies sub as it then stands.
    addParameters(sub);
    SerializedShader stored;
    stored.m_Name = name;
    SerializedPass& pass = stored.m_SubShaders.emplace_back().m_Passes.emplace_back();
    pass.m_ProgramMask = (1u << kShaderStageVertex) | (1u << kShaderStageFragment);
    pass.m_State.culling = SerializedShaderFloatValue(0.0f);
    pass.progVertex.m_SubPrograms.push_back(sub);
    pass.progFragment.m_SubPrograms.push_back(sub);
    Shader* shader = CreateShaderFromStoredForm(stored);
    return shader ? Material::CreateMaterial(shader, 0) : nullptr;
}

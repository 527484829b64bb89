// Telling which GL target a texture made outside the engine has: drivers
// differ in which query answers it, so the first query of a dimension tries
// each way on test textures of known targets and keeps the first that works.
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/GLESExtensions.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"

namespace
{
constexpr uint32_t kGLTextureTarget = 0x1006;

size_t CountTargets(const uint32_t (&targets)[3])
{
    size_t count = 0;
    while (count < 3 && targets[count] != 0)
        ++count;
    return count;
}

bool IsOneOfTargets(const uint32_t (&targets)[3], uint32_t target)
{
    for (uint32_t candidate : targets)
        if (candidate != 0 && candidate == target)
            return true;
    return false;
}
} // namespace

void ApiGLES::FillDefaultTextureTargets()
{
    const uint32_t defaults[kTextureDimensionCount] = {0, 0, GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_2D_ARRAY,
                                                       GL_TEXTURE_CUBE_MAP_ARRAY, GL_TEXTURE_BUFFER};
    for (int32_t dimension = 0; dimension < kTextureDimensionCount; ++dimension)
    {
        textureTargets[dimension][0] = defaults[dimension];
        textureTargets[dimension][1] = textureTargets[dimension][2] = 0;
        m_TargetQueries[dimension] = &ApiGLES::ResolveTextureTarget;
    }
    // Images from other APIs arrive as external textures.
    if (HasExtension(kGL_OES_EGL_image))
        textureTargets[2][1] = GL_TEXTURE_EXTERNAL_OES;
}

uint32_t ApiGLES::GetNativeTextureTarget(int32_t dimension, uint32_t texture)
{
    if (dimension < 2 || dimension >= kTextureDimensionCount)
        return 0;
    return (this->*m_TargetQueries[dimension])(dimension, texture);
}

uint32_t ApiGLES::QueryTextureTargetDefault(int32_t dimension, uint32_t)
{
    return textureTargets[dimension][0];
}

uint32_t ApiGLES::QueryTextureTargetByParameter(int32_t dimension, uint32_t texture)
{
    if (!capsGLES->hasTextureParameterQuery || !gl.glGetTextureParameteriv)
        return QueryTextureTargetDefault(dimension, texture);
    GLint target = 0;
    gl.glGetTextureParameteriv(texture, kGLTextureTarget, &target);
    return IsOneOfTargets(textureTargets[dimension], static_cast<uint32_t>(target)) ? static_cast<uint32_t>(target)
                                                                                    : QueryTextureTargetDefault(dimension, texture);
}

uint32_t ApiGLES::QueryTextureTargetByBinding(int32_t dimension, uint32_t texture)
{
    while (gl.glGetError && gl.glGetError() != GL_NO_ERROR)
    {
    }
    const int32_t unit = m_ActiveUnit < 0 ? 0 : m_ActiveUnit;
    const uint32_t previousName = m_TextureNames[unit];
    const uint32_t previousTarget = m_TextureTargets[unit];
    uint32_t found = QueryTextureTargetDefault(dimension, texture);
    for (uint32_t candidate : textureTargets[dimension])
    {
        if (candidate == 0)
            break;
        gl.glBindTexture(candidate, texture);
        const bool bound = !gl.glGetError || gl.glGetError() == GL_NO_ERROR;
        gl.glBindTexture(candidate, 0);
        if (bound)
        {
            found = candidate;
            break;
        }
    }
    gl.glBindTexture(previousTarget, previousName == kGLESNoName ? 0 : previousName);
    return found;
}

uint32_t ApiGLES::QueryTextureTargetByAttachment(int32_t dimension, uint32_t texture)
{
    if (dimension != 2 && dimension != 3)
        return QueryTextureTargetDefault(dimension, texture);
    if (m_ScratchFramebuffer.name == kGLESNoName || m_ScratchFramebuffer.context != m_CurrentContext)
        m_ScratchFramebuffer = CreateFramebuffer();
    const GLESObjectPair previous = m_Framebuffers[kGLESFramebufferDraw];
    BindFramebuffer(kGLESFramebufferDraw, m_ScratchFramebuffer);
    uint32_t found = QueryTextureTargetDefault(dimension, texture);
    for (uint32_t candidate : textureTargets[dimension])
    {
        if (candidate == 0)
            break;
        if (dimension == 3)
            gl.glFramebufferTextureLayer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, texture, 0, 0);
        else
            gl.glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, candidate, texture, 0);
        const bool complete = gl.glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        gl.glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        if (complete)
        {
            found = candidate;
            break;
        }
    }
    BindFramebuffer(kGLESFramebufferDraw, previous);
    return found;
}

uint32_t ApiGLES::ResolveTextureTarget(int32_t dimension, uint32_t texture)
{
    m_TargetQueries[dimension] = &ApiGLES::QueryTextureTargetDefault;
    const uint32_t(&candidates)[3] = textureTargets[dimension];
    const size_t count = CountTargets(candidates);
    if (count > 1)
    {
        const int32_t unit = m_ActiveUnit < 0 ? 0 : m_ActiveUnit;
        const uint32_t previousName = m_TextureNames[unit];
        const uint32_t previousTarget = m_TextureTargets[unit];
        uint32_t tests[3] = {};
        for (size_t i = 0; i < count; ++i)
        {
            tests[i] = CreateTexture();
            if (candidates[i] == GL_TEXTURE_EXTERNAL_OES)
                continue;
            // A 1 x 1 RGB8 texture of one mip makes the name a texture of that target.
            BindTextureOnActiveUnit(tests[i], candidates[i]);
            if (candidates[i] == GL_TEXTURE_3D || candidates[i] == GL_TEXTURE_2D_ARRAY)
                gl.glTexImage3D(candidates[i], 0, GL_RGB8, 1, 1, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
            else if (candidates[i] == GL_TEXTURE_CUBE_MAP)
                for (uint32_t face = 0; face < 6; ++face)
                    gl.glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGB8, 1, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
            else
                gl.glTexImage2D(candidates[i], 0, GL_RGB8, 1, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
        }
        const TargetQuery strategies[] = {&ApiGLES::QueryTextureTargetByParameter, &ApiGLES::QueryTextureTargetByBinding,
                                          &ApiGLES::QueryTextureTargetByAttachment};
        for (TargetQuery strategy : strategies)
        {
            if (strategy == &ApiGLES::QueryTextureTargetByParameter && !capsGLES->hasTextureParameterQuery)
                continue;
            bool right = true;
            for (size_t i = 0; i < count && right; ++i)
                right = (this->*strategy)(dimension, tests[i]) == candidates[i];
            if (right)
            {
                m_TargetQueries[dimension] = strategy;
                break;
            }
        }
        for (size_t i = 0; i < count; ++i)
            DeleteTexture(tests[i]);
        if (m_TextureNames[unit] != previousName || m_TextureTargets[unit] != previousTarget)
            BindTextureOnActiveUnit(previousName, previousTarget);
    }
    return (this->*m_TargetQueries[dimension])(dimension, texture);
}

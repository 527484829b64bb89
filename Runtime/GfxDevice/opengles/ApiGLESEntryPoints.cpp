// Resolving the entry-point table: the core names a level has, then the
// level and extension alternates in a fixed order. A loader hands out stubs
// for any name it is asked, so a slot is filled only where the level or a
// listed extension promises the function: a null slot means absent.
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/GLESExtensions.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"

namespace
{
// Resolved on desktop GL levels only.
constexpr int32_t kDesktopOnly = 100;

// Per core name, in table order, the first ES level that has it.
const int32_t kCoreEntryPointLevels[] = {
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kDesktopOnly,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES31,
    kGLESLevelES31,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kDesktopOnly,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES30,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES30,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES30,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES30,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES20,
    kGLESLevelES30,
    kGLESLevelES30,
    kGLESLevelES30,
    kGLESLevelES30,
    kGLESLevelES30,
    kGLESLevelES30,
    kGLESLevelES30,
    kGLESLevelES30,
    kGLESLevelES30,
    kGLESLevelES30,
    kGLESLevelES30,
    kGLESLevelES30,
    kGLESLevelES30,
    kGLESLevelES30,
    kGLESLevelES30,
    kGLESLevelES30,
    kGLESLevelES30,
    kGLESLevelES30,
    kGLESLevelES30,
    kGLESLevelES30,
    kGLESLevelES30,
    kGLESLevelES30,
    kGLESLevelES30,
    kGLESLevelES30,
    kGLESLevelES30,
    kGLESLevelES30,
    kGLESLevelES30,
    kGLESLevelES30,
    kGLESLevelES30,
    kGLESLevelES30,
    kGLESLevelES30,
    kGLESLevelES30,
    kGLESLevelES30,
    kGLESLevelES32,
    kGLESLevelES30,
    kGLESLevelES30,
    kGLESLevelES30,
    kGLESLevelES30,
    kGLESLevelES30,
    kGLESLevelES30,
    kGLESLevelES30,
    kGLESLevelES30,
    kGLESLevelES30,
    kGLESLevelES30,
    kGLESLevelES30,
    kGLESLevelES30,
    kGLESLevelES30,
    kGLESLevelES30,
    kGLESLevelES30,
    kGLESLevelES30,
    kGLESLevelES30,
    kGLESLevelES30,
    kGLESLevelES30,
    kGLESLevelES30,
    kGLESLevelES31,
    kGLESLevelES31,
    kGLESLevelES31,
    kGLESLevelES31,
    kGLESLevelES31,
    kGLESLevelES31,
    kGLESLevelES31,
    kGLESLevelES31,
    kGLESLevelES31,
    kGLESLevelES31,
    kGLESLevelES31,
    kGLESLevelES31,
    kGLESLevelES31,
    kGLESLevelES31,
    kGLESLevelES31,
    kGLESLevelES31,
    kGLESLevelES31,
    kGLESLevelES31,
    kGLESLevelES31,
    kGLESLevelES31,
    kGLESLevelES31,
    kGLESLevelES31,
    kGLESLevelES31,
    kGLESLevelES31,
    kGLESLevelES31,
    kGLESLevelES31,
    kGLESLevelES31,
    kGLESLevelES31,
    kGLESLevelES31,
    kGLESLevelES31,
    kGLESLevelES32,
    kGLESLevelES32,
    kGLESLevelES32,
    kGLESLevelES32,
    kGLESLevelES32,
    kGLESLevelES32,
    kGLESLevelES32,
    kGLESLevelES32,
    kGLESLevelES32,
    kDesktopOnly,
    kDesktopOnly,
    kDesktopOnly,
    kDesktopOnly,
    kDesktopOnly,
    kDesktopOnly};

// Decides whether a core name is looked up at all. Desktop levels take each entry, while ES levels
// take those introduced at or below them: an ES 3.0 context gets the ES 2.0 and ES 3.0 names but
// not the ES 3.1 ones. The sentinel is tested by itself, so the answer for desktop-only names does
// not hang on how its value compares with the level numbers.
bool LevelHas(int32_t level, int32_t firstESLevel)
{
    if (IsGLESLevelDesktop(level))
        return true;
    return firstESLevel != kDesktopOnly && level >= firstESLevel;
}

// Overwrites the slot unconditionally, with null if the loader does not know the name. The cast
// gives the untyped address the slot's own signature, so the name passed must belong to a function
// with the same parameters.
template <typename Fn>
void Resolve(Fn& slot, const char* name)
{
    slot = reinterpret_cast<Fn>(GetGLProcAddress(name));
}

// Fills the slot from the name when it is still empty.
template <typename Fn>
void ResolveIfAbsent(Fn& slot, const char* name)
{
    // The first successful lookup wins, which makes the order of calls in LoadEntryPoints an order
    // of preference.
    if (!slot)
        Resolve(slot, name);
}

// Here the extension is the promise that the function exists; without it the slot stays as it was
// and the loader is not asked.
template <typename Fn>
void ResolveIfAbsent(Fn& slot, const char* name, GLESExtension extension)
{
    if (!slot && HasExtension(extension))
        Resolve(slot, name);
}
} // namespace

// Fetches the few functions needed to ask a context what it is, without a level or extension to go
// by. LoadEntryPoints later clears gl, but m_GetPlatformContext lies outside that table and keeps
// its value.
void ApiGLES::LoadQueryEntryPoints()
{
    Resolve(gl.glGetString, "glGetString");
    Resolve(gl.glGetIntegerv, "glGetIntegerv");
    // Looked up without a level check, so a non-null pointer does not show that the context has
    // it: glGetStringi arrived with ES 3.0 and GL 3.0.
    Resolve(gl.glGetStringi, "glGetStringi");
    m_GetPlatformContext = reinterpret_cast<GetCurrentContextFn>(GetGLProcAddress("eglGetCurrentContext"));
}

// Fills the table for one level: core names first, then alternates for slots still empty. The
// extension list must be known before this runs, because HasExtension decides most of the
// alternates.
void ApiGLES::LoadEntryPoints(int32_t level)
{
    // Starts from empty slots. A pointer left from an earlier load would make ResolveIfAbsent keep
    // it, and would make an absent function look present.
    gl = GLEntryPoints();
    size_t index = 0;
// Expands once per core name, and index advances in the condition whether or not the name is
// resolved. The level table must therefore have one entry per name in the same order; one missing
// entry would shift the level of each name after it.
#define QUARN_GL_RESOLVE_CORE(name, type) \
    if (LevelHas(level, kCoreEntryPointLevels[index++])) \
        Resolve(gl.name, #name);
    QUARN_GL_CORE_ENTRY_POINTS(QUARN_GL_RESOLVE_CORE)
#undef QUARN_GL_RESOLVE_CORE

    const bool desktop = IsGLESLevelDesktop(level);
    // Unsuffixed glBlendBarrier is core in ES 3.2 only. Other levels, desktop included, can get it
    // from the KHR or NV extension further down.
    if (level == kGLESLevelES32)
        Resolve(gl.glBlendBarrier, "glBlendBarrier");
    ResolveIfAbsent(gl.glBlendFuncSeparatei, "glBlendFuncSeparateiARB", kGL_ARB_draw_buffers_blend);
    ResolveIfAbsent(gl.glBlendEquationi, "glBlendEquationiARB", kGL_ARB_draw_buffers_blend);
    ResolveIfAbsent(gl.glBlendEquationSeparatei, "glBlendEquationSeparateiARB", kGL_ARB_draw_buffers_blend);
    // The EXT multisample renderbuffer storage is the one that pairs with the
    // EXT render-to-texture path, so it wins over the core entry.
    if (HasExtension(kGL_EXT_multisampled_render_to_texture))
    {
        // Assigned only when the lookup succeeds, so a driver that lists the extension but lacks
        // the function keeps the core pointer.
        if (void* ext = GetGLProcAddress("glRenderbufferStorageMultisampleEXT"))
            gl.glRenderbufferStorageMultisample = reinterpret_cast<PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC>(ext);
        ResolveIfAbsent(gl.glFramebufferTexture2DMultisample, "glFramebufferTexture2DMultisampleEXT");
    }
    // Reached after the EXT block, so with both extensions the EXT functions stay in place and the
    // IMG names fill only what is still empty. Callers use one slot and need not know which
    // vendor's function is behind it.
    if (HasExtension(kGL_IMG_multisampled_render_to_texture))
    {
        ResolveIfAbsent(gl.glFramebufferTexture2DMultisample, "glFramebufferTexture2DMultisampleIMG");
        ResolveIfAbsent(gl.glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleIMG");
    }
    if (HasExtension(kGL_APPLE_framebuffer_multisample))
    {
        ResolveIfAbsent(gl.glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleAPPLE");
        ResolveIfAbsent(gl.glResolveMultisampleFramebufferAPPLE, "glResolveMultisampleFramebufferAPPLE");
    }
    // Last choice for this slot, after the core or EXT function, then IMG, then APPLE.
    ResolveIfAbsent(gl.glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleNV", kGL_NV_framebuffer_multisample);

    // From ES 3.2 the debug functions are core and carry no suffix; below it GL_KHR_debug offers
    // them with the KHR suffix. An ES 3.1 context with the extension thus has glObjectLabelKHR in
    // the glObjectLabel slot, and callers treat both alike.
    const bool debugCore = level >= kGLESLevelES32;
    if (debugCore || HasExtension(kGL_KHR_debug))
    {
        ResolveIfAbsent(gl.glDebugMessageControl, debugCore ? "glDebugMessageControl" : "glDebugMessageControlKHR");
        ResolveIfAbsent(gl.glDebugMessageCallback, debugCore ? "glDebugMessageCallback" : "glDebugMessageCallbackKHR");
        ResolveIfAbsent(gl.glDebugMessageInsert, debugCore ? "glDebugMessageInsert" : "glDebugMessageInsertKHR");
        ResolveIfAbsent(gl.glObjectLabel, debugCore ? "glObjectLabel" : "glObjectLabelKHR");
        ResolveIfAbsent(gl.glGetObjectLabel, debugCore ? "glGetObjectLabel" : "glGetObjectLabelKHR");
        ResolveIfAbsent(gl.glPushDebugGroup, debugCore ? "glPushDebugGroup" : "glPushDebugGroupKHR");
        ResolveIfAbsent(gl.glPopDebugGroup, debugCore ? "glPopDebugGroup" : "glPopDebugGroupKHR");
    }
    // These older debug extensions get slots of their own because they do not match the KHR
    // functions: group markers take only a length and a text, and labels name object types with
    // different enums.
    ResolveIfAbsent(gl.glPushGroupMarkerEXT, "glPushGroupMarkerEXT", kGL_EXT_debug_marker);
    ResolveIfAbsent(gl.glPopGroupMarkerEXT, "glPopGroupMarkerEXT", kGL_EXT_debug_marker);
    ResolveIfAbsent(gl.glLabelObjectEXT, "glLabelObjectEXT", kGL_EXT_debug_label);
    ResolveIfAbsent(gl.glGetObjectLabelEXT, "glGetObjectLabelEXT", kGL_EXT_debug_label);
    // Gives contexts without core query objects the same slots through the timer query extension.
    // The 64-bit result getter tries the EXT name before the NV one.
    ResolveIfAbsent(gl.glGenQueries, "glGenQueriesEXT", kGL_EXT_disjoint_timer_query);
    ResolveIfAbsent(gl.glDeleteQueries, "glDeleteQueriesEXT", kGL_EXT_disjoint_timer_query);
    ResolveIfAbsent(gl.glBeginQuery, "glBeginQueryEXT", kGL_EXT_disjoint_timer_query);
    ResolveIfAbsent(gl.glEndQuery, "glEndQueryEXT", kGL_EXT_disjoint_timer_query);
    ResolveIfAbsent(gl.glGetQueryObjectui64v, "glGetQueryObjectui64vEXT", kGL_EXT_disjoint_timer_query);
    ResolveIfAbsent(gl.glGetQueryObjectui64v, "glGetQueryObjectui64vNV", kGL_NV_timer_query);

    // Buffer textures are core in ES from 3.2. ES 3.1 and its AEP level use the EXT name, and only
    // when the extension is listed.
    if (level == kGLESLevelES32 || level >= kGLESLevelGL43)
        ResolveIfAbsent(gl.glTexBuffer, "glTexBuffer");
    if (level == kGLESLevelES31 || level == kGLESLevelES31AEP)
        ResolveIfAbsent(gl.glTexBuffer, "glTexBufferEXT", kGL_EXT_texture_buffer);
    // The ARB extension uses the unsuffixed core name, so both cases share one lookup. ES has
    // texture views only as extensions, with OES preferred to EXT.
    if (level >= kGLESLevelGL43 || HasExtension(kGL_ARB_texture_view))
        ResolveIfAbsent(gl.glTextureView, "glTextureView");
    ResolveIfAbsent(gl.glTextureView, "glTextureViewOES", kGL_OES_texture_view);
    ResolveIfAbsent(gl.glTextureView, "glTextureViewEXT", kGL_EXT_texture_view);

    ResolveIfAbsent(gl.glTexImage3D, "glTexImage3DOES", kGL_OES_texture_3D);
    ResolveIfAbsent(gl.glTexSubImage3D, "glTexSubImage3DOES", kGL_OES_texture_3D);
    // On ES 2.0 without this extension the three slots stay null. DeleteVertexArray and
    // IsVertexArray test for that, while CreateVertexArray and BindVertexArray may be called only
    // when the functions are there.
    ResolveIfAbsent(gl.glBindVertexArray, "glBindVertexArrayOES", kGL_OES_vertex_array_object);
    ResolveIfAbsent(gl.glDeleteVertexArrays, "glDeleteVertexArraysOES", kGL_OES_vertex_array_object);
    ResolveIfAbsent(gl.glGenVertexArrays, "glGenVertexArraysOES", kGL_OES_vertex_array_object);
    ResolveIfAbsent(gl.glDrawBuffers, "glDrawBuffersEXT", kGL_EXT_draw_buffers);
    ResolveIfAbsent(gl.glDrawBuffers, "glDrawBuffersNV", kGL_NV_draw_buffers);
    ResolveIfAbsent(gl.glReadBuffer, "glReadBufferNV", kGL_NV_read_buffer);
    ResolveIfAbsent(gl.glBlitFramebuffer, "glBlitFramebufferNV", kGL_NV_framebuffer_blit);
    // The discard function takes the same target, count and attachment list as
    // glInvalidateFramebuffer, so it can stand in that slot.
    ResolveIfAbsent(gl.glInvalidateFramebuffer, "glDiscardFramebufferEXT", kGL_EXT_discard_framebuffer);
    if (HasExtension(kGL_EXT_map_buffer_range))
    {
        ResolveIfAbsent(gl.glMapBufferRange, "glMapBufferRangeEXT");
        ResolveIfAbsent(gl.glFlushMappedBufferRange, "glFlushMappedBufferRangeEXT");
        // The OES name is tried first although only the EXT extension was checked; the EXT
        // spelling is asked for only if that lookup gives null.
        ResolveIfAbsent(gl.glUnmapBuffer, "glUnmapBufferOES");
        ResolveIfAbsent(gl.glUnmapBuffer, "glUnmapBufferEXT");
    }
    if (HasExtension(kGL_OES_mapbuffer))
    {
        // Maps a whole buffer and takes no range, so it cannot share the glMapBufferRange slot.
        // ApiGLES::MapBuffer does not fall back on it.
        ResolveIfAbsent(gl.glMapBufferOES, "glMapBufferOES");
        ResolveIfAbsent(gl.glUnmapBuffer, "glUnmapBufferOES");
    }
    ResolveIfAbsent(gl.glGetProgramBinary, "glGetProgramBinaryOES", kGL_OES_get_program_binary);
    ResolveIfAbsent(gl.glProgramBinary, "glProgramBinaryOES", kGL_OES_get_program_binary);
    ResolveIfAbsent(gl.glEGLImageTargetTexture2DOES, "glEGLImageTargetTexture2DOES", kGL_OES_EGL_image);
    // Where OES and EXT versions of one function both exist, here and in the pairs below, the OES
    // one is kept when both are listed.
    ResolveIfAbsent(gl.glCopyImageSubData, "glCopyImageSubDataOES", kGL_OES_copy_image);
    ResolveIfAbsent(gl.glCopyImageSubData, "glCopyImageSubDataEXT", kGL_EXT_copy_image);
    ResolveIfAbsent(gl.glPatchParameteri, "glPatchParameteriOES", kGL_OES_tessellation_shader);
    ResolveIfAbsent(gl.glPatchParameteri, "glPatchParameteriEXT", kGL_EXT_tessellation_shader);
    ResolveIfAbsent(gl.glDrawElementsBaseVertex, "glDrawElementsBaseVertexOES", kGL_OES_draw_elements_base_vertex);
    ResolveIfAbsent(gl.glDrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertexOES", kGL_OES_draw_elements_base_vertex);
    ResolveIfAbsent(gl.glDrawElementsBaseVertex, "glDrawElementsBaseVertexEXT", kGL_EXT_draw_elements_base_vertex);
    ResolveIfAbsent(gl.glDrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertexEXT", kGL_EXT_draw_elements_base_vertex);
    ResolveIfAbsent(gl.glTexPageCommitment, "glTexPageCommitmentARB", kGL_ARB_sparse_texture);
    ResolveIfAbsent(gl.glTexPageCommitment, "glTexPageCommitmentEXT", kGL_EXT_sparse_texture);
    ResolveIfAbsent(gl.glTexStorage2D, "glTexStorage2DEXT", kGL_EXT_texture_storage);
    // CreatePersistentBuffer returns null while this slot or glMapBufferRange is empty, which is
    // how a context without persistent mapping shows itself.
    ResolveIfAbsent(gl.glBufferStorageEXT, "glBufferStorageEXT", kGL_EXT_buffer_storage);
    ResolveIfAbsent(gl.glTexStorage3D, "glTexStorage3DEXT", kGL_EXT_texture_storage);
    ResolveIfAbsent(gl.glBlendBarrier, "glBlendBarrierKHR", kGL_KHR_blend_equation_advanced);
    ResolveIfAbsent(gl.glBlendBarrier, "glBlendBarrierNV", kGL_NV_blend_equation_advanced);
    // Limited to ES 3.0 through 3.2, so a desktop context leaves both slots null even if it lists
    // the extension. The multisampled variant needs its own extension on top of plain multiview.
    if (level >= kGLESLevelES30 && level <= kGLESLevelES32 && HasExtension(kGL_OVR_multiview))
    {
        ResolveIfAbsent(gl.glFramebufferTextureMultiviewOVR, "glFramebufferTextureMultiviewOVR");
        if (HasExtension(kGL_OVR_multiview_multisampled_render_to_texture))
            ResolveIfAbsent(gl.glFramebufferTextureMultisampleMultiviewOVR, "glFramebufferTextureMultisampleMultiviewOVR");
    }
    // ES has no glTexImage2DMultisample; its multisample textures, from ES 3.1, come only with
    // immutable storage through the function below.
    if (desktop)
        ResolveIfAbsent(gl.glTexImage2DMultisample, "glTexImage2DMultisample");
    if (desktop || level >= kGLESLevelES31)
        ResolveIfAbsent(gl.glTexStorage2DMultisample, "glTexStorage2DMultisample");
    // The ARB extension uses the core spelling without a suffix, so the extension check is what
    // guards this lookup.
    ResolveIfAbsent(gl.glGetTextureParameteriv, "glGetTextureParameteriv", kGL_ARB_direct_state_access);
}

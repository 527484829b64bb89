/*
 * Defines, from two macro lists, an enumerator for each extension that can be tested, and declares
 * the functions that fill and read the matching bitsets. Each list is expanded once here into an
 * enum and again in the source file into a table of names, so both follow the same order. One of
 * the two build functions has to run before the tests mean anything, because the bits start out
 * clear. Later tests take an enumerator and compare no strings, while FindGLESExtension leads from
 * a name to its enumerator's value.
 */
#pragma once
// The GL extensions the OpenGL ES device knows, kept as bitsets built once
// from the context's extension names so that a capability test is one bit.
#include <cstdint>
#include <string_view>

// Each enumerator is the extension's name with the prefix "k".
#define QUARN_GLES_EXTENSION_NAMES(X) \
    X(GL_AMD_vertex_shader_layer) \
    X(GL_ANDROID_extension_pack_es31a) \
    X(GL_APPLE_color_buffer_packed_float) \
    X(GL_APPLE_framebuffer_multisample) \
    X(GL_APPLE_texture_format_BGRA8888) \
    X(GL_APPLE_texture_max_level) \
    X(GL_APPLE_texture_packed_float) \
    X(GL_ARB_clear_buffer_object) \
    X(GL_ARB_compute_shader) \
    X(GL_ARB_copy_buffer) \
    X(GL_ARB_copy_image) \
    X(GL_ARB_depth_clamp) \
    X(GL_ARB_depth_texture) \
    X(GL_ARB_direct_state_access) \
    X(GL_ARB_draw_buffers_blend) \
    X(GL_ARB_draw_elements_base_vertex) \
    X(GL_ARB_draw_indirect) \
    X(GL_ARB_draw_instanced) \
    X(GL_ARB_ES2_compatibility) \
    X(GL_ARB_ES3_compatibility) \
    X(GL_ARB_ES3_1_compatibility) \
    X(GL_ARB_ES3_2_compatibility) \
    X(GL_ARB_framebuffer_blit) \
    X(GL_ARB_framebuffer_object) \
    X(GL_ARB_framebuffer_sRGB) \
    X(GL_ARB_geometry_shader4) \
    X(GL_ARB_get_program_binary) \
    X(GL_ARB_internalformat_query2) \
    X(GL_ARB_invalidate_subdata) \
    X(GL_ARB_map_buffer_range) \
    X(GL_ARB_sampler_objects) \
    X(GL_ARB_separate_shader_objects) \
    X(GL_ARB_shader_image_load_store) \
    X(GL_ARB_shader_storage_buffer_object) \
    X(GL_ARB_shader_viewport_layer_array) \
    X(GL_ARB_sparse_texture) \
    X(GL_ARB_tessellation_shader) \
    X(GL_ARB_texture_compression_bptc) \
    X(GL_ARB_texture_compression_rgtc) \
    X(GL_ARB_texture_cube_map_array) \
    X(GL_ARB_texture_mirror_clamp_to_edge) \
    X(GL_ARB_texture_storage) \
    X(GL_ARB_texture_swizzle) \
    X(GL_ARB_texture_view) \
    X(GL_ARB_timer_query) \
    X(GL_ARB_transform_feedback3) \
    X(GL_ARB_uniform_buffer_object) \
    X(GL_ARB_vertex_array_object) \
    X(GL_ARB_vertex_buffer_object) \
    X(GL_ATI_meminfo) \
    X(GL_ATI_texture_mirror_once) \
    X(GL_EXT_blend_minmax) \
    X(GL_EXT_buffer_storage) \
    X(GL_EXT_clip_cull_distance) \
    X(GL_EXT_color_buffer_float) \
    X(GL_EXT_color_buffer_half_float) \
    X(GL_EXT_copy_image) \
    X(GL_EXT_debug_label) \
    X(GL_EXT_debug_marker) \
    X(GL_EXT_direct_state_access) \
    X(GL_EXT_discard_framebuffer) \
    X(GL_EXT_disjoint_timer_query) \
    X(GL_EXT_draw_buffers) \
    X(GL_EXT_draw_elements_base_vertex) \
    X(GL_EXT_draw_instanced) \
    X(GL_EXT_float_blend) \
    X(GL_EXT_framebuffer_multisample_blit_scaled) \
    X(GL_EXT_geometry_shader) \
    X(GL_EXT_map_buffer_range) \
    X(GL_EXT_multisampled_render_to_texture) \
    X(GL_EXT_packed_depth_stencil) \
    X(GL_EXT_pvrtc_sRGB) \
    X(GL_EXT_render_snorm) \
    X(GL_EXT_separate_shader_objects) \
    X(GL_EXT_shader_texture_lod) \
    X(GL_EXT_shadow_samplers) \
    X(GL_EXT_sparse_texture) \
    X(GL_EXT_sRGB) \
    X(GL_EXT_sRGB_write_control) \
    X(GL_EXT_tessellation_shader) \
    X(GL_EXT_texture_buffer) \
    X(GL_EXT_texture_compression_rgtc) \
    X(GL_EXT_texture_compression_s3tc) \
    X(GL_EXT_texture_cube_map_array) \
    X(GL_EXT_texture_filter_anisotropic) \
    X(GL_EXT_texture_format_BGRA8888) \
    X(GL_EXT_texture_mirror_clamp) \
    X(GL_EXT_texture_mirror_clamp_to_edge) \
    X(GL_EXT_texture_norm16) \
    X(GL_EXT_texture_rg) \
    X(GL_EXT_texture_sRGB_decode) \
    X(GL_EXT_texture_sRGB_R8) \
    X(GL_EXT_texture_sRGB_RG8) \
    X(GL_EXT_texture_storage) \
    X(GL_EXT_texture_swizzle) \
    X(GL_EXT_texture_type_2_10_10_10_REV) \
    X(GL_EXT_texture_view) \
    X(GL_GOOGLE_depth_texture) \
    X(GL_IMG_multisampled_render_to_texture) \
    X(GL_IMG_texture_compression_pvrtc) \
    X(GL_IMG_texture_format_BGRA8888) \
    X(GL_KHR_blend_equation_advanced) \
    X(GL_KHR_blend_equation_advanced_coherent) \
    X(GL_KHR_debug) \
    X(GL_KHR_texture_compression_astc_ldr) \
    X(GL_KHR_texture_compression_astc_hdr) \
    X(GLX_MESA_query_renderer) \
    X(GL_NV_blend_equation_advanced) \
    X(GL_NV_blend_equation_advanced_coherent) \
    X(GL_NV_coverage_sample) \
    X(GL_NV_depth_nonlinear) \
    X(GL_NV_draw_buffers) \
    X(GL_NV_draw_instanced) \
    X(GL_NV_fbo_color_attachments) \
    X(GL_NV_framebuffer_blit) \
    X(GL_NV_framebuffer_multisample) \
    X(GL_NV_packed_float) \
    X(GL_NV_read_buffer) \
    X(GL_NV_sRGB_formats) \
    X(GL_NV_timer_query) \
    X(GL_NV_viewport_array2) \
    X(GL_NVX_gpu_memory_info) \
    X(GL_OES_compressed_ETC1_RGB8_texture) \
    X(GL_OES_copy_image) \
    X(GL_OES_depth24) \
    X(GL_OES_depth_texture) \
    X(GL_OES_depth_texture_cube_map) \
    X(GL_OES_draw_elements_base_vertex) \
    X(GL_OES_EGL_image) \
    X(GL_OES_element_index_uint) \
    X(GL_OES_fbo_render_mipmap) \
    X(GL_OES_geometry_shader) \
    X(GL_OES_get_program_binary) \
    X(GL_OES_mapbuffer) \
    X(GL_OES_packed_depth_stencil) \
    X(GL_OES_tessellation_shader) \
    X(GL_OES_texture_3D) \
    X(GL_OES_texture_cube_map_array) \
    X(GL_OES_texture_float) \
    X(GL_OES_texture_float_linear) \
    X(GL_OES_texture_half_float) \
    X(GL_OES_texture_half_float_linear) \
    X(GL_OES_texture_npot) \
    X(GL_OES_texture_view) \
    X(GL_OES_vertex_array_object) \
    X(GL_OES_vertex_half_float) \
    X(GL_OVR_multiview) \
    X(GL_OVR_multiview_multisampled_render_to_texture) \
    X(GL_WEBGL_depth_texture) \

// The blank line above ends the GL list, whose last entry still carries a continuation backslash;
// without that line this #define would become part of the list. A name added to either list also
// changes the number of entries, which the static_asserts beside the name tables check, so the
// expected number there has to change with it.
#define QUARN_WEBGL_EXTENSION_NAMES(X) \
    X(ANGLE_instanced_arrays) X(EXT_texture_filter_anisotropic) X(EXT_sRGB) X(WEBGL_color_buffer_float) \
    X(WEBGL_compressed_texture_astc_ldr) X(WEBGL_compressed_texture_es3) X(WEBGL_compressed_texture_etc1) \
    X(WEBGL_compressed_texture_pvrtc) X(WEBGL_compressed_texture_s3tc) X(WEBGL_compressed_texture_s3tc_srgb) \
    X(WEBGL_depth_texture) X(WEBGL_draw_buffers) X(WEBKIT_EXT_texture_filter_anisotropic) \
    X(WEBKIT_WEBGL_compressed_texture_s3tc)

// The values run from 0 in list order and serve both as bit position and as index into the name
// table: kGL_AMD_vertex_shader_layer is 0 and kGL_ANDROID_extension_pack_es31a is 1. Inserting a
// name shifts the ones after it, so the numbers are not fit to be stored outside the program.
enum GLESExtension : int32_t
{
// GL headers such as gl2ext.h define many of these extension names as macros with the value 1. An
// operand of ## is not expanded first, so kGL_EXT_sRGB comes out right even when such a header was
// included earlier. Passing the name through one more macro layer would expand it and could give
// k1 instead.
#define QUARN_GLES_EXTENSION_ENUM(name) k##name,
    // Each entry brings its own comma, so the count can follow directly. Being last, it equals the
    // number of names and sizes the bitset; it is not an extension itself.
    QUARN_GLES_EXTENSION_NAMES(QUARN_GLES_EXTENSION_ENUM) kGLESExtensionCount
};

// A separate numbering that starts at 0 again, so a value of one enum means nothing in the other.
// The distinct types keep the compiler from accepting a WebGL enumerator in HasExtension.
enum WebGLExtension : int32_t
{
    QUARN_WEBGL_EXTENSION_NAMES(QUARN_GLES_EXTENSION_ENUM) kWebGLExtensionCount
#undef QUARN_GLES_EXTENSION_ENUM
};

// Clears both sets, then sets the bit of every listed name the sets know: a
// name starting "GL_" or "GLX_" is looked up among the GL names, any other
// among the WebGL names (exact equality).
void BuildGLESExtensionSets(const std::string_view* names, size_t count);
// The same from one blank-separated extension string.
void BuildGLESExtensionSetsFromString(std::string_view extensions);
// Reads a single bit, so the answer reflects the last build of the sets and not a fresh query of
// the context. The argument must be below kGLESExtensionCount, since bitset::test throws
// std::out_of_range for anything larger.
bool HasExtension(GLESExtension extension);
// Works like HasExtension on the other set, with kWebGLExtensionCount as the bound.
bool HasWebGLExtension(WebGLExtension extension);
// -1 for a name the set does not know.
int32_t FindGLESExtension(std::string_view name);
// The extension's own name ("GL_OES_texture_3D").
const char* GetGLESExtensionName(GLESExtension extension);

#pragma once
// The native bodies of QuarnEngine.RenderTexture. `this` is read through the
// guarded holder: a null or destroyed render texture raises
// NullReferenceException; the texture's own checks log and change nothing.
#include <cstdint>
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

struct RenderTextureDesc;

namespace RenderTextureBindings
{
int32_t get_width(ScriptingObjectPtr self);
int32_t get_height(ScriptingObjectPtr self);
void set_width(ScriptingObjectPtr self, int32_t width);
void set_height(ScriptingObjectPtr self, int32_t height);
void set_graphicsFormat(ScriptingObjectPtr self, int32_t format);
void set_useMipMap(ScriptingObjectPtr self, bool mipMap);
// Bits 0 and below: no depth; 1-16: 16 bits; above: 24 bits.
void set_depth(ScriptingObjectPtr self, int32_t bits);
void SetSRGBReadWrite(ScriptingObjectPtr self, bool sRGB);
// Null makes the back buffer the target.
bool SetActive(ScriptingObjectPtr texture);
bool Create(ScriptingObjectPtr self);
// A new engine render texture, marked as made by script, bound to the wrapper.
void Internal_Create(ScriptingObjectPtr texture);
void SetRenderTextureDescriptor_Injected(ScriptingObjectPtr self, const RenderTextureDesc& desc);
void GetDescriptor_Injected(ScriptingObjectPtr self, RenderTextureDesc& desc);
} // namespace RenderTextureBindings

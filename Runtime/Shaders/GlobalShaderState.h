#pragma once
// The process-wide shader state that engine start-up and shutdown touch: the
// level-of-detail limit, the global pass context (ShaderPassContext.h) and
// the notifications about released render buffers and materials.
#include <cstdint>

class Object;
class Shader;
struct ShaderPassContext;

void SetGlobalMaximumShaderLOD(int32_t lod);
int32_t GetGlobalMaximumShaderLOD();

// Allocates the global pass context (once).
void CreateShaderPassContext();
void DestroyShaderPassContext();
// Null outside Create .. Destroy.
ShaderPassContext* GetShaderPassContext();

void NotifyRenderBuffersReleased();
void ReleaseMaterialShaderData(Object& material);

void ResetGlobalShaderStateForTests();

// The client's state, matrix, texture and program operations.
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"

void GfxDeviceClient::InvalidateState()
{
    m_Real->InvalidateState();
}

void GfxDeviceClient::BeforePluginRender()
{
    m_Real->BeforePluginRender();
}

void GfxDeviceClient::AfterPluginRender()
{
    m_Real->AfterPluginRender();
}

void* GfxDeviceClient::GetNativeGfxDevice()
{
    return m_Real->GetNativeGfxDevice();
}

void GfxDeviceClient::SetActiveGraphicsTier(int32_t tier)
{
    m_Real->SetActiveGraphicsTier(tier);
}

void GfxDeviceClient::SetMaxFramesInFlight(int32_t count)
{
    m_Real->SetMaxFramesInFlight(count);
}

void GfxDeviceClient::BlendBarrier()
{
    m_Real->BlendBarrier();
}

int32_t GfxDeviceClient::GetRenderJobCount(int32_t itemCount)
{
    return m_Real->GetRenderJobCount(itemCount);
}

int32_t GfxDeviceClient::GetMinRenderJobItemCount()
{
    return m_Real->GetMinRenderJobItemCount();
}

const CachedBlendState* GfxDeviceClient::CreateBlendState(const BlendStateDesc& desc)
{
    return m_Real->CreateBlendState(desc);
}

const CachedDepthState* GfxDeviceClient::CreateDepthState(const DepthStateDesc& desc)
{
    return m_Real->CreateDepthState(desc);
}

const CachedStencilState* GfxDeviceClient::CreateStencilState(const StencilStateDesc& desc)
{
    return m_Real->CreateStencilState(desc);
}

const CachedRasterState* GfxDeviceClient::CreateRasterState(const RasterStateDesc& desc)
{
    return m_Real->CreateRasterState(desc);
}

void GfxDeviceClient::SetBlendState(const CachedBlendState* state)
{
    m_Real->SetBlendState(state);
}

void GfxDeviceClient::SetRasterState(const CachedRasterState* state)
{
    m_Real->SetRasterState(state);
}

void GfxDeviceClient::SetDepthState(const CachedDepthState* state)
{
    m_Real->SetDepthState(state);
}

void GfxDeviceClient::SetStencilState(const CachedStencilState* state, int32_t stencilRef)
{
    m_Real->SetStencilState(state, stencilRef);
}

void GfxDeviceClient::SetStencilRef(int32_t ref)
{
    m_Real->SetStencilRef(ref);
}

void GfxDeviceClient::SetSRGBWrite(bool enabled)
{
    m_Real->SetSRGBWrite(enabled);
}

bool GfxDeviceClient::GetSRGBWrite()
{
    return m_Real->GetSRGBWrite();
}

void GfxDeviceClient::SetUserBackfaceMode(bool enabled)
{
    m_Real->SetUserBackfaceMode(enabled);
}

void GfxDeviceClient::SetForceCullMode(int32_t cullMode)
{
    m_Real->SetForceCullMode(cullMode);
}

void GfxDeviceClient::SetWireframe(bool wireframe)
{
    m_Real->SetWireframe(wireframe);
}

bool GfxDeviceClient::GetWireframe()
{
    return m_Real->GetWireframe();
}

void GfxDeviceClient::SetWorldMatrixAndType(const Matrix4x4f& matrix, uint32_t transformType)
{
    m_Real->SetWorldMatrixAndType(matrix, transformType);
}

void GfxDeviceClient::UpdateViewProjectionMatrix()
{
    m_Real->UpdateViewProjectionMatrix();
}

const Matrix4x4f& GfxDeviceClient::GetStereoViewProjectionMatrix(int32_t eye)
{
    return m_Real->GetStereoViewProjectionMatrix(eye);
}

void GfxDeviceClient::SetStereoMatrix(int32_t eye, int32_t kind, const Matrix4x4f& matrix)
{
    m_Real->SetStereoMatrix(eye, kind, matrix);
}

void GfxDeviceClient::GetStereoMatrix(int32_t eye, int32_t kind, Matrix4x4f& out)
{
    m_Real->GetStereoMatrix(eye, kind, out);
}

void GfxDeviceClient::SetStereoViewport(int32_t eye, const RectInt& rect)
{
    m_Real->SetStereoViewport(eye, rect);
}

void GfxDeviceClient::SetStereoScissorRects(const RectInt rects[2])
{
    m_Real->SetStereoScissorRects(rects);
}

void GfxDeviceClient::SetStereoConstantBuffers(uint32_t leftEyeName, uint32_t rightEyeName, uint32_t name, uint32_t size)
{
    m_Real->SetStereoConstantBuffers(leftEyeName, rightEyeName, name, size);
}

void GfxDeviceClient::SetStereoActiveEyeMask(int32_t mask)
{
    m_Real->SetStereoActiveEyeMask(mask);
}

void GfxDeviceClient::PushStereoMatrices()
{
    m_Real->PushStereoMatrices();
}

void GfxDeviceClient::PopStereoMatrices()
{
    m_Real->PopStereoMatrices();
}

const Matrix4x4f& GfxDeviceClient::GetWorldViewMatrix()
{
    return m_Real->GetWorldViewMatrix();
}

const Matrix4x4f& GfxDeviceClient::GetWorldMatrix()
{
    return m_Real->GetWorldMatrix();
}

const Matrix4x4f& GfxDeviceClient::GetViewMatrix()
{
    return m_Real->GetViewMatrix();
}

const Matrix4x4f& GfxDeviceClient::GetProjectionMatrix()
{
    return m_Real->GetProjectionMatrix();
}

const Matrix4x4f& GfxDeviceClient::GetDeviceProjectionMatrix()
{
    return m_Real->GetDeviceProjectionMatrix();
}

void GfxDeviceClient::CalculateDeviceProjectionMatrix(Matrix4x4f& m, bool clipDepthMinusOneToOne, bool invertY)
{
    m_Real->CalculateDeviceProjectionMatrix(m, clipDepthMinusOneToOne, invertY);
}

RectInt GfxDeviceClient::GetViewportNoStereo()
{
    return m_Real->GetViewportNoStereo();
}

bool GfxDeviceClient::IsScissorEnabled()
{
    return m_Real->IsScissorEnabled();
}

void GfxDeviceClient::SetTextures(ShaderType stage, int32_t count, const GfxTextureParam* textures)
{
    m_Real->SetTextures(stage, count, textures);
}

void GfxDeviceClient::SetSamplers(ShaderType stage, int32_t count, const uint64_t* entries)
{
    m_Real->SetSamplers(stage, count, entries);
}

void GfxDeviceClient::SetTextureParams(TextureID texture, const GfxTextureSamplerParams& params)
{
    m_Real->SetTextureParams(texture, params);
}

void GfxDeviceClient::SetInstanceProperties(const ShaderPropertySheet& sheet)
{
    m_Real->SetInstanceProperties(sheet);
}

void GfxDeviceClient::SetInstancePropertiesShared(const ShaderPropertySheet* sheet)
{
    m_Real->SetInstancePropertiesShared(sheet);
}

GpuProgram* GfxDeviceClient::CreateGpuProgram(int32_t programType, const char* source, GpuProgramCreateArgs* args)
{
    return m_Real->CreateGpuProgram(programType, source, args);
}

bool GfxDeviceClient::SupportsGpuProgramType(int32_t programType) const
{
    return m_Real->SupportsGpuProgramType(programType);
}

void GfxDeviceClient::SetShadersMainThread(GpuProgram* const* programs, const GpuProgramParameters* const* params, const uint8_t* values)
{
    m_Real->SetShadersMainThread(programs, params, values);
}

bool GfxDeviceClient::IsShaderActive(ShaderType stage)
{
    return m_Real->IsShaderActive(stage);
}

void GfxDeviceClient::DestroyGpuProgramParameters(GpuProgramParameters* params)
{
    m_Real->DestroyGpuProgramParameters(params);
}

void GfxDeviceClient::DestroyGpuProgram(GpuProgram* program)
{
    m_Real->DestroyGpuProgram(program);
}

void GfxDeviceClient::UpdateConstantBuffer(uint64_t key, const void* data, size_t size)
{
    m_Real->UpdateConstantBuffer(key, data, size);
}

void GfxDeviceClient::RemapConstantBuffers(const uint64_t* oldKeys, const uint64_t* newKeys, int32_t count, uint32_t instanceCount)
{
    m_Real->RemapConstantBuffers(oldKeys, newKeys, count, instanceCount);
}

void GfxDeviceClient::AllocateInstancingConstantBuffers(void** outData, const uint64_t* keys, const uint64_t* byteSizes, int32_t count)
{
    m_Real->AllocateInstancingConstantBuffers(outData, keys, byteSizes, count);
}

void GfxDeviceClient::UploadInstancingConstantBuffers(JobFence& fence, void** data, const uint64_t* keys, const uint64_t* sizes,
                                                      int32_t count)
{
    m_Real->UploadInstancingConstantBuffers(fence, data, keys, sizes, count);
}

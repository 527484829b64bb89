// The client's frame, present, fence, statistics and hook operations.
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"

bool GfxDeviceClient::IsRendererReady()
{
    return m_Real->IsRendererReady();
}

void GfxDeviceClient::SubmitFrameWithoutPresent()
{
    m_Real->SubmitFrameWithoutPresent();
}

void GfxDeviceClient::ForEachRenderThreadCallback(GfxDeviceCallback callback)
{
    m_Real->ForEachRenderThreadCallback(callback);
}

void GfxDeviceClient::PresentFrameWithInterval(int32_t interval)
{
    m_Real->PresentFrameWithInterval(interval);
}

bool GfxDeviceClient::IsValidState()
{
    return m_Real->IsValidState();
}

bool GfxDeviceClient::HandleInvalidState()
{
    return m_Real->HandleInvalidState();
}

void GfxDeviceClient::FlushCommands()
{
    m_Real->FlushCommands();
}

uint32_t GfxDeviceClient::InsertCPUFence()
{
    return m_Real->InsertCPUFence();
}

bool GfxDeviceClient::HasCPUFencePassed(uint32_t fence)
{
    return m_Real->HasCPUFencePassed(fence);
}

void GfxDeviceClient::WaitOnCPUFence(uint32_t fence)
{
    m_Real->WaitOnCPUFence(fence);
}

void GfxDeviceClient::ImmediateVertex(float x, float y, float z)
{
    m_Real->ImmediateVertex(x, y, z);
}

void GfxDeviceClient::ImmediateNormal(float x, float y, float z)
{
    m_Real->ImmediateNormal(x, y, z);
}

void GfxDeviceClient::ImmediateColor(float r, float g, float b, float a)
{
    m_Real->ImmediateColor(r, g, b, a);
}

void GfxDeviceClient::ImmediateTexCoordAll(float x, float y, float z)
{
    m_Real->ImmediateTexCoordAll(x, y, z);
}

void GfxDeviceClient::ImmediateTexCoord(int32_t unit, float x, float y, float z)
{
    m_Real->ImmediateTexCoord(unit, x, y, z);
}

void GfxDeviceClient::ImmediateBegin(GfxPrimitiveType type, uint32_t shaderChannelMask)
{
    m_Real->ImmediateBegin(type, shaderChannelMask);
}

void GfxDeviceClient::ImmediateEnd()
{
    m_Real->ImmediateEnd();
}

void GfxDeviceClient::FinishStereoDrawCall()
{
    m_Real->FinishStereoDrawCall();
}

void GfxDeviceClient::ResetFrameStats()
{
    m_Real->ResetFrameStats();
}

void GfxDeviceClient::BeginFrameStats()
{
    m_Real->BeginFrameStats();
}

void GfxDeviceClient::EndFrameStats()
{
    m_Real->EndFrameStats();
}

void GfxDeviceClient::SaveFrameStats()
{
    m_Real->SaveFrameStats();
}

void GfxDeviceClient::RestoreFrameStats()
{
    m_Real->RestoreFrameStats();
}

void GfxDeviceClient::SynchronizeFrameStats()
{
    m_Real->SynchronizeFrameStats();
}

void GfxDeviceClient::SetGlobalDepthBias(float bias, float slopeBias)
{
    m_Real->SetGlobalDepthBias(bias, slopeBias);
}

void GfxDeviceClient::GetGlobalDepthBias(float& bias, float& slopeBias)
{
    m_Real->GetGlobalDepthBias(bias, slopeBias);
}

void GfxDeviceClient::BeginProfileEvent(const ProfilerMarker* marker)
{
    m_Real->BeginProfileEvent(marker);
}

void GfxDeviceClient::EndProfileEvent(const ProfilerMarker* marker)
{
    m_Real->EndProfileEvent(marker);
}

void GfxDeviceClient::ReservedHookA()
{
    m_Real->ReservedHookA();
}

void GfxDeviceClient::ReservedHookB()
{
    m_Real->ReservedHookB();
}

int32_t GfxDeviceClient::ReservedQueryA()
{
    return m_Real->ReservedQueryA();
}

void GfxDeviceClient::ReservedHookC()
{
    m_Real->ReservedHookC();
}

void GfxDeviceClient::ReservedHookD()
{
    m_Real->ReservedHookD();
}

void GfxDeviceClient::ReservedHookE()
{
    m_Real->ReservedHookE();
}

int32_t GfxDeviceClient::ReservedQueryB()
{
    return m_Real->ReservedQueryB();
}

void GfxDeviceClient::SetTextureName(TextureID texture, const char* name)
{
    m_Real->SetTextureName(texture, name);
}

void GfxDeviceClient::SetGpuProgramName(GpuProgram* program, const char* name)
{
    m_Real->SetGpuProgramName(program, name);
}

void* GfxDeviceClient::GetNativeDeviceHandle()
{
    return m_Real->GetNativeDeviceHandle();
}

void GfxDeviceClient::InsertCustomMarkerCallback(GfxPluginEventFunction callback, uint64_t value)
{
    m_Real->InsertCustomMarkerCallback(callback, value);
}

void GfxDeviceClient::InsertCustomMarkerRecord(GfxMarkerCallback callback, const void* record)
{
    m_Real->InsertCustomMarkerRecord(callback, record);
}

void GfxDeviceClient::IssuePluginCustomTextureUpdate(GfxTextureUpdateCallback callback, const void* params)
{
    m_Real->IssuePluginCustomTextureUpdate(callback, params);
}

void GfxDeviceClient::InvokePluginEventCallbacks(const void* eventData)
{
    m_Real->InvokePluginEventCallbacks(eventData);
}

void GfxDeviceClient::InsertCustomBlitCallback(GfxBlitCallback callback, void* userData)
{
    m_Real->InsertCustomBlitCallback(callback, userData);
}

void GfxDeviceClient::SetCommandBufferExecutionMode(int32_t mode)
{
    m_Real->SetCommandBufferExecutionMode(mode);
}

void GfxDeviceClient::SetDrawBuffersMask(int32_t mask)
{
    m_Real->SetDrawBuffersMask(mask);
}

void GfxDeviceClient::WaitForGPUIdle(int32_t value)
{
    m_Real->WaitForGPUIdle(value);
}

void GfxDeviceClient::SetSinglePassStereo(int32_t mode)
{
    m_Real->SetSinglePassStereo(mode);
}

void GfxDeviceClient::SendVRDeviceEvent(int32_t eventId, intptr_t data)
{
    m_Real->SendVRDeviceEvent(eventId, data);
}

bool GfxDeviceClient::ReservedFlagQuery()
{
    return m_Real->ReservedFlagQuery();
}

uint64_t GfxDeviceClient::GetDeviceCacheKey()
{
    return m_Real->GetDeviceCacheKey();
}

int32_t GfxDeviceClient::ReservedQueryC()
{
    return m_Real->ReservedQueryC();
}

void GfxDeviceClient::SaveDeviceState(GfxDeviceStateSnapshot& snapshot)
{
    m_Real->SaveDeviceState(snapshot);
}

void GfxDeviceClient::RestoreDeviceState(const GfxDeviceStateSnapshot& snapshot)
{
    m_Real->RestoreDeviceState(snapshot);
}

void GfxDeviceClient::CopyDeviceStateFrom(GfxDevice& other)
{
    m_Real->CopyDeviceStateFrom(other);
}

void GfxDeviceClient::SetOwnerThread(uint64_t thread)
{
    m_Real->SetOwnerThread(thread);
}

void GfxDeviceClient::ExecuteAsync(int32_t count, GfxAsyncCommandCallback callback, GfxDeviceAsyncCommand** commands, void* userData,
                                   JobFence& fence)
{
    m_Real->ExecuteAsync(count, callback, commands, userData, fence);
}

int32_t GfxDeviceClient::ReservedQueryD()
{
    return m_Real->ReservedQueryD();
}

GfxDeviceClient* GfxDeviceClient::GetPreparedThreadedDeviceClient()
{
    return m_Real->GetPreparedThreadedDeviceClient();
}

int32_t GfxDeviceClient::GetDefaultPresentTiming()
{
    return m_Real->GetDefaultPresentTiming();
}

void GfxDeviceClient::StoreOpaquePointer(void* const* value)
{
    m_Real->StoreOpaquePointer(value);
}

void GfxDeviceClient::InvokeDeviceCallbacks()
{
    m_Real->InvokeDeviceCallbacks();
}

void GfxDeviceClient::BeginRenderPassImpl(const RenderPassSetup& setup)
{
    m_Real->BeginRenderPassImpl(setup);
}

void GfxDeviceClient::NextSubPassImpl()
{
    m_Real->NextSubPassImpl();
}

void GfxDeviceClient::EndRenderPassImpl()
{
    m_Real->EndRenderPassImpl();
}

void GfxDeviceClient::SetColorSpaceLinear(bool linear)
{
    m_Real->SetColorSpaceLinear(linear);
}

int32_t GfxDeviceClient::GetPresentDecision()
{
    return m_Real->GetPresentDecision();
}

void GfxDeviceClient::SetActiveDisplay(int32_t displayIndex)
{
    m_Real->SetActiveDisplay(displayIndex);
}

void GfxDeviceClient::SetStereoActiveEye(int32_t eye)
{
    m_Real->SetStereoActiveEye(eye);
}

int32_t GfxDeviceClient::FlushPresentIfTiming(int32_t point)
{
    return m_Real->FlushPresentIfTiming(point);
}

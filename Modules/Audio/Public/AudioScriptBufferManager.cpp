/*
 * Allocates two managed float arrays, holds them through strong handles and lends them out cut to
 * the length of the current block. Reallocate sets the capacities, and the getters with a length
 * only rewrite the length stored in the array, so no allocation happens per block.
 */
#include "Modules/Audio/Public/AudioScriptBufferManager.h"
#include <algorithm>
#include "Platform/Kavex/KavexObject.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Scripting/ScriptingManager.h"

namespace AudioScriptBuffers
{
ScriptingObjectPtr NewFloatArray(uint32_t length)
{
    ScriptingManager* manager = GetScriptingManager();
    if (!manager)
        return nullptr;
    ScriptingClassPtr single = manager->GetCommonClasses().single;
    if (!single)
        return nullptr;
    return reinterpret_cast<ScriptingObjectPtr>(Scripting::NewScriptingArray(single, sizeof(float), length));
}
} // namespace AudioScriptBuffers

AudioScriptBufferManager::~AudioScriptBufferManager()
{
    m_ReadBuffer.ReleaseAndClear();
    m_FilterBuffer.ReleaseAndClear();
}

// Takes the mutexes in a fixed order, first then second; code that needs both must do the same or
// risk a deadlock. The filter array has room for the wider side: 1024 frames with 2 outputs and up
// to 8 inputs make 8192 samples. Negative channel counts give length 0.
void AudioScriptBufferManager::Reallocate(uint32_t dspBufferLength, int32_t outputChannels, int32_t maxInputChannels)
{
    Mutex::AutoLock first(m_FirstMutex);
    Mutex::AutoLock second(m_SecondMutex);
    m_ReadLength = kReadBufferLength;
    m_FilterLength = dspBufferLength * static_cast<uint32_t>(std::max(std::max(outputChannels, maxInputChannels), 0));
    m_ReadBuffer.ReleaseAndClear();
    m_FilterBuffer.ReleaseAndClear();
    if (ScriptingObjectPtr read = AudioScriptBuffers::NewFloatArray(m_ReadLength))
        m_ReadBuffer.AcquireStrong(read);
    if (ScriptingObjectPtr filter = AudioScriptBuffers::NewFloatArray(m_FilterLength))
        m_FilterBuffer.AcquireStrong(filter);
}

namespace AudioScriptBuffers
{
// The array keeps its allocation; scripts see the block's samples only.
ScriptingObjectPtr Showing(const ScriptingGCHandle& handle, uint32_t allocated, uint32_t length)
{
    ScriptingObjectPtr buffer = handle.Resolve();
    if (!buffer || length > allocated)
        return nullptr;
    // Changes the shared array in place, so the length holds for every user until the next call.
    // The check is against the allocated length, not the one shown, so an array cut to 512 can
    // show 4096 again.
    reinterpret_cast<KavexArray*>(buffer)->m_Length = length;
    return buffer;
}
} // namespace AudioScriptBuffers

ScriptingObjectPtr AudioScriptBufferManager::GetFilterBuffer(uint32_t length) const
{
    return AudioScriptBuffers::Showing(m_FilterBuffer, m_FilterLength, length);
}

ScriptingObjectPtr AudioScriptBufferManager::GetReadBuffer(uint32_t length) const
{
    return AudioScriptBuffers::Showing(m_ReadBuffer, m_ReadLength, length);
}

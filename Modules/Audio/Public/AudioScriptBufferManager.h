#pragma once
// The managed float arrays that script audio callbacks (clip readers and
// script filters) fill: one of 4096 samples, one of a DSP buffer's frames ×
// the larger of the output and the maximum input channel count. Both are
// made again under both mutexes (first, then second); the callbacks take
// them while they use the arrays.
#include <cstdint>
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Threads/Mutex.h"

class AudioScriptBufferManager
{
public:
    static constexpr uint32_t kReadBufferLength = 4096;

    AudioScriptBufferManager() = default;
    ~AudioScriptBufferManager();
    AudioScriptBufferManager(const AudioScriptBufferManager&) = delete;
    AudioScriptBufferManager& operator=(const AudioScriptBufferManager&) = delete;

    // Without a scripting runtime the arrays stay absent; the lengths are kept.
    void Reallocate(uint32_t dspBufferLength, int32_t outputChannels, int32_t maxInputChannels);

    uint32_t GetReadBufferLength() const { return m_ReadLength; }
    uint32_t GetFilterBufferLength() const { return m_FilterLength; }
    ScriptingObjectPtr GetReadBuffer() const { return m_ReadBuffer.Resolve(); }
    // The read array showing length elements; null when it has fewer (hold the second mutex).
    ScriptingObjectPtr GetReadBuffer(uint32_t length) const;
    ScriptingObjectPtr GetFilterBuffer() const { return m_FilterBuffer.Resolve(); }
    // The filter array showing length elements; null when it has fewer (hold the second mutex).
    ScriptingObjectPtr GetFilterBuffer(uint32_t length) const;
    Mutex& GetFirstMutex() { return m_FirstMutex; }
    Mutex& GetSecondMutex() { return m_SecondMutex; }

private:
    Mutex m_FirstMutex;
    Mutex m_SecondMutex;
    ScriptingGCHandle m_ReadBuffer;
    ScriptingGCHandle m_FilterBuffer;
    uint32_t m_ReadLength = 0;
    uint32_t m_FilterLength = 0;
};

#pragma once
// Fixtures of the null solver's tests: precomputed objects naming a system
// or probe set, output textures over the test's own buffers, and thread
// groups that record what the worker asks of them.
#include <cstring>
#include <string>
#include <vector>
#include "Platform/GI/GIDataObjects.h"
#include "Platform/GI/GIThreadGroup.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"

// A workspace, core or probe set core whose payload names the identifier.
template <class Object>
void NameGIObject(Object& object, const Hash128& identifier, int32_t first, int32_t second = 0)
{
    object.firstParameter = first;
    object.secondParameter = second;
    object.payload.resize_uninitialized(sizeof(identifier.u64));
    std::memcpy(object.payload.data(), identifier.u64, sizeof(identifier.u64));
}

// Writes into the test's buffer in one format.
class BufferTextureUpdater : public GITextureUpdater
{
public:
    BufferTextureUpdater(void* pixels, int32_t rowPitch, int32_t format, int32_t colorSpace = 1)
        : m_Pixels(pixels), m_RowPitch(rowPitch), m_Format(format), m_ColorSpace(colorSpace)
    {
    }
    void Release() override { ++releases; }
    void* GetTextureData() override { return m_Pixels; }
    int32_t GetRowPitch() const override { return m_RowPitch; }
    int32_t GetColorSpace() const override { return m_ColorSpace; }
    bool IsFormatCompatible(int32_t format) const override { return format == m_Format; }
    int releases = 0;

private:
    void* m_Pixels;
    int32_t m_RowPitch;
    int32_t m_Format;
    int32_t m_ColorSpace;
};

class BufferGpuTexture : public GIGpuTexture
{
public:
    explicit BufferGpuTexture(GITextureUpdater& updater) : m_Updater(updater) {}
    void Release() override {}
    GITextureUpdater* GetTextureUpdater() override { return &m_Updater; }

private:
    GITextureUpdater& m_Updater;
};

// Runs each task on the calling thread and records the calls; Execute can be
// held until the test lets it go.
class RecordingThreadGroup : public GIThreadGroup
{
public:
    explicit RecordingThreadGroup(int32_t threads, bool holdExecute = false) : m_Threads(threads), m_Hold(holdExecute) {}
    void Start() override
    {
        Mutex::AutoLock lock(m_Lock);
        calls.push_back("Start");
    }
    void Stop() override
    {
        Mutex::AutoLock lock(m_Lock);
        calls.push_back("Stop");
    }
    int32_t GetNumThreads() const override { return m_Threads; }
    void Execute(GITaskRecord* tasks, const char* label) override
    {
        if (m_Hold)
            m_Release.WaitForSignal();
        {
            Mutex::AutoLock lock(m_Lock);
            calls.push_back(label);
            for (int32_t i = 0; i < m_Threads; ++i)
                threadIndices.push_back(tasks[i].threadIndex);
        }
        for (int32_t i = 0; i < m_Threads; ++i)
            RunGITask(tasks[i]);
    }
    // Lets one held Execute run.
    void ReleaseOne() { m_Release.Signal(); }
    std::vector<std::string> Calls()
    {
        Mutex::AutoLock lock(m_Lock);
        return calls;
    }

    std::vector<std::string> calls;
    std::vector<int32_t> threadIndices;

private:
    int32_t m_Threads;
    bool m_Hold;
    Semaphore m_Release;
    Mutex m_Lock;
};

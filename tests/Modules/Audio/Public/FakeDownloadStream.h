#pragma once
// A download stream the test feeds: bytes arrive when the test appends them,
// the size becomes known when it says so, and a failure when it fails it.
#include <atomic>
#include <cstdint>
#include <vector>
#include "Modules/Audio/Public/AudioDownloadStream.h"

class FakeDownloadStream : public AudioDownloadStream
{
public:
    void Retain() override { ++m_References; }
    void Release() override { --m_References; }
    Mutex& GetDataLock() override { return m_Lock; }
    const uint8_t* GetData() const override { return m_Bytes.data(); }
    uint32_t GetDownloadedBytes() const override { return static_cast<uint32_t>(m_Bytes.size()); }
    bool IsTotalSizeKnown() const override { return m_SizeKnown; }
    uint32_t GetTotalSize() const override { return m_TotalSize; }
    bool HasError() const override { return m_Failed; }
    bool AreHeadersDone() const override { return m_HeadersDone; }
    float GetProgress() const override { return m_Progress; }

    void Append(const std::vector<uint8_t>& bytes)
    {
        Mutex::AutoLock guard(m_Lock);
        m_Bytes.insert(m_Bytes.end(), bytes.begin(), bytes.end());
    }
    void KnowSize(uint32_t size)
    {
        Mutex::AutoLock guard(m_Lock);
        m_TotalSize = size;
        m_SizeKnown = true;
        m_HeadersDone = true;
    }

    std::atomic<int32_t> m_References{1};
    bool m_Failed = false;
    bool m_HeadersDone = false;
    float m_Progress = 0.0f;

private:
    Mutex m_Lock;
    std::vector<uint8_t> m_Bytes;
    bool m_SizeKnown = false;
    uint32_t m_TotalSize = 0;
};

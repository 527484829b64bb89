#pragma once
// The body of a REST request: a private, 16-byte aligned copy of the bytes
// that the web request pulls from its transport's thread.
#include <atomic>
#include <cstdint>
#include "Modules/QuarnWebRequest/Public/UploadHandler.h"

namespace QuarnEngine::Analytics
{
class WebRequestUploadHandler : public UploadHandler
{
public:
    // Read's answer when there is no body.
    static constexpr uint64_t kNoDataRead = UploadHandlerRaw::kEmptyBodyRead;

    // One reference; null data or length 0 make an empty body.
    static WebRequestUploadHandler* Create(const void* data, uint64_t length, const core::string& contentType);
    WebRequestUploadHandler(const void* data, uint64_t length);
    ~WebRequestUploadHandler() override;

    void Rewind() override { m_Position.store(0, std::memory_order_relaxed); }
    uint64_t Read(void* destination, uint64_t size, uint64_t count) override;
    const uint8_t* GetChunk(uint64_t* inOutSize) override;
    void Advance(uint64_t bytes) override { m_Position.fetch_add(bytes, std::memory_order_relaxed); }
    uint64_t GetRemaining() override;
    const uint8_t* GetData() override { return m_Data; }
    uint64_t GetPosition() override { return m_Position.load(std::memory_order_relaxed); }
    float GetProgress() override;
    uint64_t GetLength() const { return m_Length; }

private:
    uint8_t* m_Data = nullptr;
    uint64_t m_Length = 0;
    std::atomic<uint64_t> m_Position{0};
};
} // namespace QuarnEngine::Analytics

#pragma once
// Where a request's body comes from. It is
// rewound before every transfer attempt and drained with GetChunk and
// Advance (or Read) on the transport's thread.
#include <atomic>
#include <cstdint>
#include "Modules/QuarnWebRequest/Public/WebRequestHandler.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

class UploadHandler : public WebRequestHandler
{
public:
    virtual void Rewind() = 0;
    virtual uint64_t Read(void* destination, uint64_t size, uint64_t count) = 0;
    // The unsent bytes from the position, *inOutSize lowered to what is left;
    // null and 0 when nothing is. The position stays.
    virtual const uint8_t* GetChunk(uint64_t* inOutSize) = 0;
    virtual void Advance(uint64_t bytes) = 0;
    virtual uint64_t GetRemaining() = 0;
    virtual const uint8_t* GetData() = 0;
    // Bytes sent so far; any thread.
    virtual uint64_t GetPosition() = 0;
    virtual float GetProgress() = 0;

    const core::string& GetContentType() const { return m_ContentType; }
    void SetContentType(const core::string& contentType) { m_ContentType = contentType; }

protected:
    UploadHandler();

private:
    core::string m_ContentType;
};

// Sends a private copy of a fixed byte array.
class UploadHandlerRaw : public UploadHandler
{
public:
    // Read's answer for an empty body.
    static constexpr uint64_t kEmptyBodyRead = 0xFFFFFFFFu;

    // One reference, the managed object (or null) attached; null data gives an empty body.
    static UploadHandlerRaw* Create(ScriptingObjectPtr managed, const uint8_t* data, uint64_t length);
    UploadHandlerRaw(const uint8_t* data, uint64_t length);

    void Rewind() override { m_Position.store(0, std::memory_order_relaxed); }
    uint64_t Read(void* destination, uint64_t size, uint64_t count) override;
    const uint8_t* GetChunk(uint64_t* inOutSize) override;
    void Advance(uint64_t bytes) override { m_Position.fetch_add(bytes, std::memory_order_relaxed); }
    uint64_t GetRemaining() override;
    const uint8_t* GetData() override { return m_Body.empty() ? nullptr : m_Body.data(); }
    uint64_t GetPosition() override { return m_Position.load(std::memory_order_relaxed); }
    float GetProgress() override;

private:
    dynamic_array<uint8_t> m_Body;
    std::atomic<uint64_t> m_Position{0};
};

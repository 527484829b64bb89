#pragma once
// The shared vertex formats: one VertexFormat per distinct channel table,
// owned by the manager until shutdown, and the statically declared layouts
// of generated geometry, resolved once the graphics device exists.
#include <cstdint>
#include "Runtime/GfxDevice/VertexChannelsInfo.h"

class VertexFormat;

class MeshVertexFormatManager
{
public:
    MeshVertexFormatManager();
    ~MeshVertexFormatManager();
    MeshVertexFormatManager(const MeshVertexFormatManager&) = delete;
    MeshVertexFormatManager& operator=(const MeshVertexFormatManager&) = delete;

    // The format of the table (compared as bytes), made on first request and
    // stable for the manager's life. Main thread.
    VertexFormat* GetVertexFormat(const VertexChannelsInfo& channels);
    uint32_t GetFormatCount() const;

private:
    struct Formats;
    Formats* m_Formats;
};

// A stream 0 description of the mask's channels in channel order, each with
// its format word (components << 8 | VertexChannelFormat) of the 14 given;
// streamFlags is reserved and 0.
void BuildVertexChannelsInfo(VertexChannelsInfo& out, const uint16_t* formats, uint32_t channelMask, uint32_t streamFlags);

// Made on first use; destroyed with its formats by ReleaseMeshVertexFormatManager.
MeshVertexFormatManager& GetMeshVertexFormatManager();
void ReleaseMeshVertexFormatManager();

// A layout declared as a static object: single-stream defaults for a mask,
// or a full channel table.
class MeshVertexFormat
{
public:
    static constexpr int kMaxCount = 20;

    explicit MeshVertexFormat(uint32_t channelMask);
    explicit MeshVertexFormat(const VertexChannelsInfo& channels);
    MeshVertexFormat(const MeshVertexFormat&) = delete;
    MeshVertexFormat& operator=(const MeshVertexFormat&) = delete;

    // Null outside InitializeAll ... CleanupAll.
    VertexFormat* GetVertexFormat() const { return m_VertexFormat; }
    uint32_t GetChannelMask() const { return m_ChannelMask; }

    // After the graphics device exists: every declared object's format.
    static void InitializeAll();
    // Before the device goes.
    static void CleanupAll();
    static int GetCount();

private:
    void Register();

    bool m_Explicit;
    uint32_t m_ChannelMask;
    VertexFormat* m_VertexFormat = nullptr;
    VertexChannelsInfo m_Channels;
};

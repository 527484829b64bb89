/*
 * Keeps one shared VertexFormat for each distinct channel table and hands it to layouts declared
 * as static objects. Those objects add their own address to a fixed table as they are constructed,
 * before any format exists; InitializeAll later walks that table, works out the channels of each
 * object and asks the manager for the matching format. The manager owns the formats, so cleanup
 * first clears the pointers held by the declared objects and then destroys the manager. The
 * globals are used without a lock.
 */
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include <map>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/VertexDeclaration.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/Serialize/LabelledAllocator.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Graphics/Mesh/MeshVertexFormat";

MeshVertexFormatManager* gMeshVertexFormatManager = nullptr;

// The declared objects; constant-initialised, so constructors of any unit
// may append before the program starts.
MeshVertexFormat* gMeshVertexFormats[MeshVertexFormat::kMaxCount] = {};
int gMeshVertexFormatCount = 0;
} // namespace

struct MeshVertexFormatManager::Formats
{
    using Map = std::map<VertexChannelsInfo, VertexFormat*, VertexChannelsInfoLess,
                         LabelledAllocator<std::pair<const VertexChannelsInfo, VertexFormat*>>>;
    Map map{VertexChannelsInfoLess(), Map::allocator_type(kMemGeometry)};
};

MeshVertexFormatManager::MeshVertexFormatManager()
    : m_Formats(new (AllocateMemory(sizeof(Formats), alignof(Formats), kMemGeometry, 0, kSourceFile, __LINE__)) Formats())
{
}

MeshVertexFormatManager::~MeshVertexFormatManager()
{
    // The map holds raw pointers to formats built by placement new, so each needs an explicit
    // destructor call and a FreeMemory with the label it was allocated under; destroying the map
    // alone would leak them.
    for (auto& [channels, format] : m_Formats->map)
    {
        format->~VertexFormat();
        FreeMemory(format, kMemGeometry);
    }
    m_Formats->~Formats();
    FreeMemory(m_Formats, kMemGeometry);
}

VertexFormat* MeshVertexFormatManager::GetVertexFormat(const VertexChannelsInfo& channels)
{
    const auto found = m_Formats->map.find(channels);
    if (found != m_Formats->map.end())
        return found->second;
    VertexFormat* format = new (AllocateMemory(sizeof(VertexFormat), alignof(VertexFormat), kMemGeometry, 0, kSourceFile, __LINE__))
        VertexFormat(channels);
    m_Formats->map.emplace(channels, format);
    return format;
}

uint32_t MeshVertexFormatManager::GetFormatCount() const
{
    return uint32_t(m_Formats->map.size());
}

void BuildVertexChannelsInfo(VertexChannelsInfo& out, const uint16_t* formats, uint32_t channelMask, uint32_t /*streamFlags*/)
{
    ChannelFormatTable table;
    // Splits each word into its low byte, the format, and its high byte, the component count:
    // 0x0302 gives format 2 with 3 components. Words of channels outside the mask are read too, so
    // formats must point at kShaderChannelCount entries.
    for (int c = 0; c < kShaderChannelCount; ++c)
        table.channels[c] = ChannelFormatDesc{static_cast<uint8_t>(formats[c] & 0xFFu), static_cast<uint8_t>(formats[c] >> 8)};
    BuildSingleStreamLayout(out, table, channelMask, 0);
}

MeshVertexFormatManager& GetMeshVertexFormatManager()
{
    if (!gMeshVertexFormatManager)
        gMeshVertexFormatManager = new (AllocateMemory(sizeof(MeshVertexFormatManager), alignof(MeshVertexFormatManager), kMemGeometry, 0,
                                                       kSourceFile, __LINE__)) MeshVertexFormatManager();
    return *gMeshVertexFormatManager;
}

void ReleaseMeshVertexFormatManager()
{
    if (!gMeshVertexFormatManager)
        return;
    gMeshVertexFormatManager->~MeshVertexFormatManager();
    FreeMemory(gMeshVertexFormatManager, kMemGeometry);
    // Cleared so that a second release does nothing and a later request builds a fresh, empty
    // manager.
    gMeshVertexFormatManager = nullptr;
}

MeshVertexFormat::MeshVertexFormat(uint32_t channelMask) : m_Explicit(false), m_ChannelMask(channelMask)
{
    Register();
}

MeshVertexFormat::MeshVertexFormat(const VertexChannelsInfo& channels)
    : m_Explicit(true), m_ChannelMask(channels.GetChannelMask()), m_Channels(channels)
{
    Register();
}

void MeshVertexFormat::Register()
{
    // The table's size is part of the model: a 21st object is never resolved.
    if (gMeshVertexFormatCount < kMaxCount)
        gMeshVertexFormats[gMeshVertexFormatCount++] = this;
}

void MeshVertexFormat::InitializeAll()
{
    MeshVertexFormatManager& manager = GetMeshVertexFormatManager();
    for (int i = 0; i < gMeshVertexFormatCount; ++i)
    {
        MeshVertexFormat& declared = *gMeshVertexFormats[i];
        // Works on a copy, so an object declared by mask keeps m_Channels as constructed and its
        // layout is built again on each call.
        VertexChannelsInfo channels = declared.m_Channels;
        if (!declared.m_Explicit)
            BuildDefaultSingleStreamLayout(channels, declared.m_ChannelMask, 0);
        declared.m_VertexFormat = manager.GetVertexFormat(channels);
    }
}

void MeshVertexFormat::CleanupAll()
{
    for (int i = 0; i < gMeshVertexFormatCount; ++i)
        gMeshVertexFormats[i]->m_VertexFormat = nullptr;
}

int MeshVertexFormat::GetCount()
{
    return gMeshVertexFormatCount;
}

namespace
{
void CleanupMeshVertexFormatManager(void*)
{
    MeshVertexFormat::CleanupAll();
    ReleaseMeshVertexFormatManager();
}
} // namespace

// No set-up function is passed here: the manager is made on first use.
static StaticInitCleanupEntry gMeshVertexFormatStaticInit(nullptr, &CleanupMeshVertexFormatManager, 0);

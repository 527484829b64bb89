#pragma once
// The solver's precomputed data objects and their readers.
//
// The four serialised kinds share one layout, all integers little-endian:
//   u32 magic 0xAD105174, u32 version (the kind's own, below),
//   i32 first parameter, i32 second parameter (both >= 0),
//   u32 payload length, then that many payload bytes.
//   kind                 version  first parameter   second parameter
//   input workspace      17       sample points     0
//   system core          37       output width      output height
//   cluster material     12       clusters          0
//   probe set core       40       probes            0
// The RGBX texture: i32 width, i32 height (both >= 0), then width x height
// x 4 bytes. Visibility data: u32 length, then that many bytes, kept in a
// 16-byte aligned block.
// An input workspace, system core or probe set core names its system or
// probe set by the first 16 payload bytes (the solver's identifier); a
// shorter payload names nothing, and the solver refuses it.
// A reader yields null on another magic or version, a negative parameter, a
// length beyond the bytes left in the stream, or a failed read; it checks
// every length before allocating.
#include <cstdint>
#include <vector>
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/dynamic_array.h"

class GIInputStream;

constexpr uint32_t kGIDataMagic = 0xAD105174u;

enum GIDataVersion : uint32_t
{
    kGIInputWorkspaceVersion = 17,
    kGIRadSystemCoreVersion = 37,
    kGIMaterialDataVersion = 12,
    kGIRadProbeSetCoreVersion = 40,
};

struct GIDataObject
{
    uint32_t version = 0;
    int32_t firstParameter = 0;
    int32_t secondParameter = 0;
    dynamic_array<uint8_t> payload{kMemGI};
};

struct GIInputWorkspace : GIDataObject {};
struct GIRadSystemCore : GIDataObject
{
    int32_t GetOutputWidth() const { return firstParameter; }
    int32_t GetOutputHeight() const { return secondParameter; }
};
struct GIMaterialData : GIDataObject {};
struct GIRadProbeSetCore : GIDataObject
{
    int32_t GetProbeCount() const { return firstParameter; }
};

struct GIVisibilityData
{
    dynamic_array<uint8_t, 16> bytes{kMemGI};
};

class GIRGBXTexture
{
public:
    virtual ~GIRGBXTexture() = default;
    // False on a negative size, too few bytes left or a failed read.
    virtual bool Load(GIInputStream& stream);
    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    const uint8_t* GetPixels() const { return m_Pixels.data(); }

private:
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    dynamic_array<uint8_t> m_Pixels{kMemGI};
};

// The first 16 payload bytes; false when the payload is shorter.
bool GetGIDataObjectIdentifier(const GIDataObject& object, Hash128& identifier);

GIInputWorkspace* ReadGIInputWorkspace(GIInputStream& stream);
GIRadSystemCore* ReadGIRadSystemCore(GIInputStream& stream);
GIMaterialData* ReadGIMaterialData(GIInputStream& stream);
GIRadProbeSetCore* ReadGIRadProbeSetCore(GIInputStream& stream);
GIVisibilityData* ReadGIVisibilityData(GIInputStream& stream);
// A loaded texture or null.
GIRGBXTexture* ReadGIRGBXTexture(GIInputStream& stream);

// Each object made by a reader goes back through one of these (null ignored).
void ReleaseGIDataObject(GIDataObject* object);
void ReleaseGIVisibilityData(GIVisibilityData* data);
void ReleaseGIRGBXTexture(GIRGBXTexture* texture);

// The file bytes of each kind, for fixtures and tools.
std::vector<uint8_t> WriteGIDataObjectBytes(uint32_t version, int32_t firstParameter, int32_t secondParameter,
                                            const std::vector<uint8_t>& payload, uint32_t magic = kGIDataMagic);
std::vector<uint8_t> WriteGIVisibilityBytes(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> WriteGIRGBXTextureBytes(int32_t width, int32_t height, const std::vector<uint8_t>& pixels);

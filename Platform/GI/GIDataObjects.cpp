/*
 * Parses the solver's data from a stream into heap objects under the GI memory label, and builds
 * the same byte layouts in vectors. The serialised kinds share one template that checks the
 * header, allocates the object and then fills its payload; visibility data and textures have
 * readers of their own. Variable-length data goes through ReadBlock, which compares the length
 * with the bytes left before reserving. A failure after the object exists destroys it, so a caller
 * gets a filled object or null, and hands the object back through the matching release function.
 */
#include "Platform/GI/GIDataObjects.h"
#include <cstring>
#include <new>
#include "Platform/GI/GIStream.h"
#include "Runtime/Allocator/MemoryManager.h"

namespace GIDataObjectReading
{
const char* const kSourceFile = "Platform/GI/GIDataObjects.cpp";

bool ReadU32(GIInputStream& stream, uint32_t& value)
{
    uint8_t bytes[4];
    if (stream.Read(bytes, 1, 4) != 4)
        return false;
    // Each byte is widened before its shift, since a promoted int shifted by 24 could reach the
    // sign bit. The hex bytes 74 51 10 AD give 0xAD105174 whatever the host's byte order.
    value = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    return true;
}

bool ReadI32(GIInputStream& stream, int32_t& value)
{
    uint32_t bits = 0;
    if (!ReadU32(stream, bits))
        return false;
    value = static_cast<int32_t>(bits);
    return true;
}

// Reads length bytes into the array once the stream is known to hold them.
template <class Array>
bool ReadBlock(GIInputStream& stream, uint64_t length, Array& out)
{
    // Compared while still 64-bit, so a huge length cannot be narrowed by the casts below into a
    // small one that passes.
    if (length > GIBytesLeft(stream))
        return false;
    if (!out.try_reserve(static_cast<size_t>(length)))
        return false;
    out.resize_uninitialized(static_cast<size_t>(length));
    // An empty block succeeds without a read. On a short read the array is already resized but not
    // filled, so the caller has to drop it.
    return length == 0 || (stream.Read(out.data(), 1, static_cast<size_t>(length)) == length && stream.IsOk());
}

template <class T>
T* NewGIObject()
{
    void* memory = AllocateMemory(sizeof(T), alignof(T), kMemGI, 0, kSourceFile, __LINE__);
    return memory ? new (memory) T() : nullptr;
}

template <class T>
void DeleteGIObject(T* object)
{
    if (!object)
        return;
    // Placement new needs the destructor run by hand; it releases the object's arrays before the
    // block that holds them is freed.
    object->~T();
    FreeMemory(object, kMemGI);
}

template <class T>
T* ReadSerialised(GIInputStream& stream, uint32_t expectedVersion)
{
    uint32_t magic = 0, version = 0, payloadLength = 0;
    int32_t first = 0, second = 0;
    if (!ReadU32(stream, magic) || magic != kGIDataMagic || !ReadU32(stream, version) || version != expectedVersion)
        return nullptr;
    // Parameters keep their stored bit pattern, so 0xFFFFFFFF arrives as -1 and is refused before
    // anything is allocated.
    if (!ReadI32(stream, first) || !ReadI32(stream, second) || first < 0 || second < 0 || !ReadU32(stream, payloadLength))
        return nullptr;
    T* object = NewGIObject<T>();
    if (!object)
        return nullptr;
    object->version = version;
    object->firstParameter = first;
    object->secondParameter = second;
    if (!ReadBlock(stream, payloadLength, object->payload))
    {
        DeleteGIObject(object);
        return nullptr;
    }
    return object;
}

void AppendU32(std::vector<uint8_t>& out, uint32_t value)
{
    // Lowest byte first, mirroring ReadU32: 17 is appended as the hex bytes 11 00 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}
}

using namespace GIDataObjectReading;

bool GetGIDataObjectIdentifier(const GIDataObject& object, Hash128& identifier)
{
    if (object.payload.size() < sizeof(identifier.u64))
        return false;
    identifier = Hash128FromBytes(object.payload.data(), sizeof(identifier.u64));
    return true;
}

GIInputWorkspace* ReadGIInputWorkspace(GIInputStream& stream) { return ReadSerialised<GIInputWorkspace>(stream, kGIInputWorkspaceVersion); }
GIRadSystemCore* ReadGIRadSystemCore(GIInputStream& stream) { return ReadSerialised<GIRadSystemCore>(stream, kGIRadSystemCoreVersion); }
GIMaterialData* ReadGIMaterialData(GIInputStream& stream) { return ReadSerialised<GIMaterialData>(stream, kGIMaterialDataVersion); }
GIRadProbeSetCore* ReadGIRadProbeSetCore(GIInputStream& stream) { return ReadSerialised<GIRadProbeSetCore>(stream, kGIRadProbeSetCoreVersion); }

GIVisibilityData* ReadGIVisibilityData(GIInputStream& stream)
{
    uint32_t length = 0;
    if (!ReadU32(stream, length))
        return nullptr;
    GIVisibilityData* data = NewGIObject<GIVisibilityData>();
    if (data && !ReadBlock(stream, length, data->bytes))
    {
        DeleteGIObject(data);
        return nullptr;
    }
    return data;
}

bool GIRGBXTexture::Load(GIInputStream& stream)
{
    int32_t width = 0, height = 0;
    if (!ReadI32(stream, width) || !ReadI32(stream, height) || width < 0 || height < 0)
        return false;
    // Both factors are widened first: even two sizes of 2147483647, times 4, stay below 2^64, so
    // the product cannot wrap to a small length.
    if (!ReadBlock(stream, uint64_t(width) * uint64_t(height) * 4u, m_Pixels))
        return false;
    m_Width = width;
    m_Height = height;
    return true;
}

GIRGBXTexture* ReadGIRGBXTexture(GIInputStream& stream)
{
    GIRGBXTexture* texture = NewGIObject<GIRGBXTexture>();
    if (texture && !texture->Load(stream))
    {
        ReleaseGIRGBXTexture(texture);
        return nullptr;
    }
    return texture;
}

// Takes a serialised kind through its base, whose destructor is not virtual. The kinds add no data
// members, so the base destructor releases all they own; a kind that gained an owning member would
// need its own release.
void ReleaseGIDataObject(GIDataObject* object) { DeleteGIObject(object); }
void ReleaseGIVisibilityData(GIVisibilityData* data) { DeleteGIObject(data); }
void ReleaseGIRGBXTexture(GIRGBXTexture* texture) { DeleteGIObject(texture); }

std::vector<uint8_t> WriteGIDataObjectBytes(uint32_t version, int32_t firstParameter, int32_t secondParameter,
                                            const std::vector<uint8_t>& payload, uint32_t magic)
{
    std::vector<uint8_t> out;
    AppendU32(out, magic);
    AppendU32(out, version);
    AppendU32(out, static_cast<uint32_t>(firstParameter));
    AppendU32(out, static_cast<uint32_t>(secondParameter));
    // The length field has 32 bits, so the payload must be smaller than 4 GiB for the field to
    // match it.
    AppendU32(out, static_cast<uint32_t>(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

std::vector<uint8_t> WriteGIVisibilityBytes(const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> out;
    AppendU32(out, static_cast<uint32_t>(bytes.size()));
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

std::vector<uint8_t> WriteGIRGBXTextureBytes(int32_t width, int32_t height, const std::vector<uint8_t>& pixels)
{
    std::vector<uint8_t> out;
    AppendU32(out, static_cast<uint32_t>(width));
    AppendU32(out, static_cast<uint32_t>(height));
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

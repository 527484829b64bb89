/*
 * Lays out a complete serialized file in memory. WriteSerializedFile checks the order and the
 * indices of its source, then builds the metadata in a MetadataStream, and only then fills the
 * output, because the header at the front holds sizes that are known once the metadata is
 * complete. Object offsets are settled before the object table is written and are used again when
 * the data is copied, so table and data agree. StoreTypeTree has to fill a type's nodes and
 * strings before the write, which hashes them in that stored form.
 */
#include "tools/ContentBuilder/SerializedFileWriter.h"
#include <bit>
#include <cstring>
#include <xxhash.h>

namespace
{
// Four 32-bit words at 0, 4, 8 and 12, the byte at 16 and three reserved bytes.
constexpr uint32_t kHeaderSize = 20;
constexpr uint64_t kDataOffsetAlignment = 16;
constexpr uint64_t kObjectAlignment = 8;

// A value that is already a multiple stays as it is. With alignment 16, 121 gives (121 + 15) / 16
// = 8, so 128.
uint64_t AlignUp(uint64_t value, uint64_t alignment) { return (value + alignment - 1) / alignment * alignment; }

// Little-endian metadata, aligned from its own start.
class MetadataStream
{
public:
    // Callers name T explicitly because it decides how many bytes are stored; a deduced type could
    // silently shift everything behind it.
    template <class T>
    void Put(T value)
    {
        uint8_t bytes[sizeof(T)];
        memcpy(bytes, &value, sizeof(T));
        for (size_t i = 0; i < sizeof(T); ++i)
            m_Bytes.push_back(bytes[i]); // the host is little-endian, like the metadata
    }
    void PutBytes(const void* data, size_t size)
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        m_Bytes.insert(m_Bytes.end(), bytes, bytes + size);
    }
    // The extra byte is the terminating zero, so an empty text still takes one byte.
    void PutText(const std::string& text) { PutBytes(text.c_str(), text.size() + 1); }
    // The header's 20 bytes are a multiple of 4, so a position aligned here is 4-aligned in the
    // finished file too.
    void Align4() { m_Bytes.resize(AlignUp(m_Bytes.size(), 4), 0); }
    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }

private:
    std::vector<uint8_t> m_Bytes;
};

// Overwrites four bytes in place, so out must already reach at + 4. The value 0x01020304 is stored
// as 01 02 03 04.
void PutBigEndian32(std::vector<uint8_t>& out, uint64_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}
}

static_assert(std::endian::native == std::endian::little, "the metadata is written in the host's byte order");

void StoreTypeTree(const TypeTree& tree, SerializedTypeSource& out)
{
    out.nodes.assign(tree.GetNodes().begin(), tree.GetNodes().end());
    out.strings.assign(tree.GetStringBuffer().begin(), tree.GetStringBuffer().end());
    // A class that transfers nothing keeps the fresh root, whose names point
    // at offset 0 of an empty buffer: store the empty name there so that the
    // references resolve when the tree is read back.
    if (out.strings.empty())
    {
        // A name with the common-string bit set does not point into this buffer. One name without
        // it is enough to need the byte; if there is none, the buffer stays empty.
        for (const TypeTreeNode& node : out.nodes)
        {
            if ((node.m_TypeNameOffset & kCommonStringReferenceBit) == 0 || (node.m_FieldNameOffset & kCommonStringReferenceBit) == 0)
            {
                out.strings.push_back('\0');
                break;
            }
        }
    }
}

void HashStoredTypeTree(const SerializedTypeSource& type, uint8_t out[16])
{
    // Feeding both buffers into one state hashes them as if they were joined, nodes first. The
    // canonical form then fixes the byte order of the digest.
    XXH3_state_t* state = XXH3_createState();
    XXH3_128bits_reset(state);
    XXH3_128bits_update(state, type.nodes.data(), type.nodes.size() * sizeof(TypeTreeNode));
    XXH3_128bits_update(state, type.strings.data(), type.strings.size());
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, XXH3_128bits_digest(state));
    XXH3_freeState(state);
    memcpy(out, canonical.digest, 16);
    bool zero = true;
    for (int i = 0; i < 16; ++i)
        zero = zero && out[i] == 0;
    // An all-zero digest becomes fifteen zeros and a 1, which keeps the result non-zero.
    if (zero)
        out[15] = 1;
}

bool WriteSerializedFile(const SerializedFileSource& source, std::vector<uint8_t>& out, std::string& error)
{
    // Cleared before the checks, so each failing return leaves the output empty.
    out.clear();
    for (size_t i = 0; i < source.objects.size(); ++i)
    {
        const SerializedObjectSource& object = source.objects[i];
        // Comparing neighbours proves the whole list ascending and also refuses duplicates, such
        // as 3, 3.
        if (i > 0 && object.pathID <= source.objects[i - 1].pathID)
        {
            error = "path ids are not strictly ascending at " + std::to_string(object.pathID);
            return false;
        }
        if (object.typeIndex >= source.types.size())
        {
            error = "object " + std::to_string(object.pathID) + " names type " + std::to_string(object.typeIndex) + " of " +
                    std::to_string(source.types.size());
            return false;
        }
    }
    for (const SerializedTypeSource& type : source.types)
    {
        // A negative index means no script and passes. The sign is tested first because the cast
        // would turn -1 into a huge index.
        if (type.scriptIndex >= 0 && static_cast<size_t>(type.scriptIndex) >= source.scripts.size())
        {
            error = "a type names script " + std::to_string(type.scriptIndex) + " of " + std::to_string(source.scripts.size());
            return false;
        }
    }

    MetadataStream meta;
    meta.PutText(source.engineVersion);
    meta.Put<int32_t>(kSerializedFilePlatform);
    meta.Put<uint8_t>(1); // type trees
    meta.Put<int32_t>(static_cast<int32_t>(source.types.size()));
    for (const SerializedTypeSource& type : source.types)
    {
        meta.Put<int32_t>(type.classID);
        meta.Put<uint8_t>(0); // not stripped
        meta.Put<int16_t>(type.scriptIndex);
        // Nothing in the metadata marks whether the script hash is present, so a reader has to
        // apply this same condition to find the type hash behind it.
        if (type.classID == kKavexBehaviourClassID || type.scriptIndex >= 0)
            meta.PutBytes(type.scriptHash, 16);
        uint8_t typeHash[16];
        HashStoredTypeTree(type, typeHash);
        meta.PutBytes(typeHash, 16);
        meta.Put<uint32_t>(static_cast<uint32_t>(type.nodes.size()));
        meta.Put<uint32_t>(static_cast<uint32_t>(type.strings.size()));
        meta.PutBytes(type.nodes.data(), type.nodes.size() * sizeof(TypeTreeNode));
        meta.PutBytes(type.strings.data(), type.strings.size());
    }

    // Object placement: each 8-aligned from the data offset.
    std::vector<uint64_t> starts;
    // Counted from the data offset, not from the file's start. Sizes 5, 8 and 3 give starts 0, 8
    // and 16 and a data size of 19; the end is not padded.
    uint64_t dataSize = 0;
    for (const SerializedObjectSource& object : source.objects)
    {
        dataSize = AlignUp(dataSize, kObjectAlignment);
        starts.push_back(dataSize);
        dataSize += object.data.size();
    }

    meta.Put<int32_t>(static_cast<int32_t>(source.objects.size()));
    for (size_t i = 0; i < source.objects.size(); ++i)
    {
        // An entry takes 8 + 4 + 4 + 4 = 20 bytes, so padding can only arise before the first one,
        // behind the texts and trees of variable length.
        meta.Align4();
        meta.Put<int64_t>(source.objects[i].pathID);
        // These casts could cut off a value past 32 bits, but such a value also pushes fileSize
        // over its limit below, and the function returns before out receives anything.
        meta.Put<uint32_t>(static_cast<uint32_t>(starts[i]));
        meta.Put<uint32_t>(static_cast<uint32_t>(source.objects[i].data.size()));
        meta.Put<uint32_t>(source.objects[i].typeIndex);
    }
    meta.Put<int32_t>(static_cast<int32_t>(source.scripts.size()));
    for (const SerializedScriptSource& script : source.scripts)
    {
        meta.Put<int32_t>(script.fileID);
        meta.Align4();
        meta.Put<int64_t>(script.pathID);
    }
    meta.Put<int32_t>(static_cast<int32_t>(source.externals.size()));
    for (const SerializedExternalSource& external : source.externals)
    {
        meta.PutText("");
        meta.PutBytes(external.guid, 16);
        meta.Put<int32_t>(external.type);
        meta.PutText(external.pathName);
    }
    meta.Put<int32_t>(0); // reference types
    meta.PutText("");     // user text

    const uint64_t metadataSize = meta.Bytes().size();
    // The sums are 64-bit so that an oversized file cannot wrap round before it is compared.
    // Metadata of 101 bytes gives 20 + 101 = 121 and a data offset of 128.
    const uint64_t dataOffset = AlignUp(kHeaderSize + metadataSize, kDataOffsetAlignment);
    const uint64_t fileSize = dataOffset + dataSize;
    if (fileSize > 0xFFFFFFF0u)
    {
        error = "the file would be " + std::to_string(fileSize) + " bytes, past the format's 32-bit sizes";
        return false;
    }

    out.assign(kHeaderSize, 0);
    PutBigEndian32(out, 0, static_cast<uint32_t>(metadataSize));
    PutBigEndian32(out, 4, static_cast<uint32_t>(fileSize));
    PutBigEndian32(out, 8, kSerializedFileVersion);
    PutBigEndian32(out, 12, static_cast<uint32_t>(dataOffset));
    // Byte 16 (0: little-endian) and three reserved bytes stay 0.
    out.insert(out.end(), meta.Bytes().begin(), meta.Bytes().end());
    out.resize(dataOffset, 0);
    for (size_t i = 0; i < source.objects.size(); ++i)
    {
        // Fills the gap behind the previous object with zeros. It never shrinks the output, since
        // each start lies at or past the previous object's end.
        out.resize(dataOffset + starts[i], 0);
        out.insert(out.end(), source.objects[i].data.begin(), source.objects[i].data.end());
    }
    return true;
}

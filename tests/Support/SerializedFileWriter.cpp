/*
 * Builds the bytes of a serialized file from a plain description, for whichever format version the
 * description names. The metadata is written first into a sink of its own while the offsets of its
 * count, start and size fields are noted. Once its size is known, the header, metadata and object
 * data are joined: metadata before data from version 9 on, after it in older versions. The noted
 * offsets are then shifted to file positions and handed back in the layout, so a caller can find
 * those fields and alter them with PatchU32.
 */
#include "tests/Support/SerializedFileWriter.h"
#include <cstring>
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/QuarnVersion.h"

namespace
{
class ByteSink
{
public:
    explicit ByteSink(bool bigEndian) : m_BigEndian(bigEndian) {}

    template <class T>
    void Put(T value)
    {
        uint8_t raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        // The value's bytes are reversed for big-endian output, which assumes a little-endian
        // host: a 32-bit 1 comes out as 00 00 00 01. A single byte passes through unchanged, since
        // the loop runs zero times.
        if (m_BigEndian)
        {
            for (size_t i = 0; i < sizeof(T) / 2; ++i)
                std::swap(raw[i], raw[sizeof(T) - 1 - i]);
        }
        bytes.insert(bytes.end(), raw, raw + sizeof(T));
    }
    void Text(const std::string& text)
    {
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.push_back(0);
    }
    void Raw(const std::vector<uint8_t>& more) { bytes.insert(bytes.end(), more.begin(), more.end()); }
    void Align()
    {
        // Counts from the start of this sink, not of the file. The two agree for the metadata
        // because versions that align place it at byte 20, a multiple of 4.
        while (bytes.size() % 4)
            bytes.push_back(0);
    }

    std::vector<uint8_t> bytes;

private:
    bool m_BigEndian;
};

// Writes a node, its child count, then each child in full, depth first. Version 2 has one extra
// integer, and version 3 leaves out the index and the meta flag.
void WriteOldForm(ByteSink& sink, const TypeTree& tree, uint64_t index, uint32_t version)
{
    const TypeTreeIterator it(&tree, tree.GetData(), index);
    const TypeTreeNode& node = it.GetNode();
    sink.Text(it.Type());
    sink.Text(it.Name());
    sink.Put<int32_t>(node.m_ByteSize);
    if (version == 2)
        sink.Put<int32_t>(0);
    if (version != 3)
        sink.Put<int32_t>(node.m_Index);
    sink.Put<int32_t>(node.IsArray() ? 1 : 0);
    sink.Put<int32_t>(node.m_Version);
    if (version != 3)
        sink.Put<uint32_t>(node.m_MetaFlag);
    // Gathered before any is written because the count has to come ahead of the children.
    std::vector<uint64_t> children;
    for (TypeTreeIterator child = it.Children(); !child.IsNull(); child = child.Next())
        children.push_back(child.GetNodeIndex());
    sink.Put<uint32_t>(static_cast<uint32_t>(children.size()));
    for (uint64_t child : children)
        WriteOldForm(sink, tree, child, version);
}
} // namespace

std::vector<uint8_t> WriteStoredTypeTree(const TypeTree& tree, uint32_t version, bool bigEndian)
{
    ByteSink sink(bigEndian);
    // Version 10 and those from 12 on use a flat table of nodes; version 11 falls back to the
    // nested form, as do those below 10.
    if (version == 10 || version >= 12)
    {
        const auto& nodes = tree.GetNodes();
        const auto& strings = tree.GetStringBuffer();
        // Both sizes come first, then 24 bytes per node, or 32 from version 18. Three nodes with
        // 10 bytes of strings take 8 + 72 + 10 = 90 bytes in version 17.
        sink.Put<uint32_t>(static_cast<uint32_t>(nodes.size()));
        sink.Put<uint32_t>(static_cast<uint32_t>(strings.size()));
        for (const TypeTreeNode& node : nodes)
        {
            sink.Put<int16_t>(node.m_Version);
            sink.bytes.push_back(node.m_Depth);
            sink.bytes.push_back(node.m_NodeFlags);
            sink.Put<uint32_t>(node.m_TypeNameOffset);
            sink.Put<uint32_t>(node.m_FieldNameOffset);
            sink.Put<int32_t>(node.m_ByteSize);
            sink.Put<int32_t>(node.m_Index);
            sink.Put<uint32_t>(node.m_MetaFlag);
            if (version >= 18)
                sink.bytes.insert(sink.bytes.end(), node.m_Reserved, node.m_Reserved + 8);
        }
        // The nodes' name offsets were written as they stand, so the string buffer has to follow
        // unchanged.
        sink.bytes.insert(sink.bytes.end(), strings.begin(), strings.end());
        return sink.bytes;
    }
    WriteOldForm(sink, tree, 0, version);
    return sink.bytes;
}

namespace
{
void WriteType(ByteSink& sink, const SerializedFileWriterType& type, const SerializedFileWriterInput& input)
{
    const uint32_t version = input.version;
    sink.Put<int32_t>(type.classID);
    if (version >= 16)
        sink.Put<uint8_t>(type.stripped ? 1 : 0);
    if (version >= 17)
        sink.Put<int16_t>(type.scriptIndex);
    if (version >= 13)
    {
        // Adds 16 bytes for class -1, class 114 or any type with a script index, ahead of the 16
        // that all types get. The words are the same for every type, so they can't tell two types
        // apart.
        if (type.classID == -1 || type.classID == 114 || type.scriptIndex >= 0)
        {
            for (int i = 0; i < 4; ++i)
                sink.Put<uint32_t>(0x5C000000u + i);
        }
        for (int i = 0; i < 4; ++i)
            sink.Put<uint32_t>(0x7E000000u + i);
    }
    // An empty tree wins over a real one if both are given. With neither, nothing is written for
    // the tree even though the file says it has them.
    if (input.hasTypeTrees && type.treeWithoutNodes)
        sink.Put<uint32_t>(0);
    else if (input.hasTypeTrees && type.tree)
        sink.Raw(WriteStoredTypeTree(*type.tree, version, input.bigEndian));
}
} // namespace

// Overwrites four bytes in place; offset + 4 must lie within the buffer. The copy goes through
// memcpy because the offset need not be aligned.
void PatchU32(std::vector<uint8_t>& bytes, uint64_t offset, uint32_t value, bool bigEndian)
{
    if (bigEndian)
        value = __builtin_bswap32(value);
    std::memcpy(bytes.data() + offset, &value, 4);
}

std::vector<uint8_t> WriteSerializedFile(const SerializedFileWriterInput& input, SerializedFileLayout* layout)
{
    const uint32_t version = input.version;
    SerializedFileLayout local;
    // The layout is optional; without one the offsets go to a local that is thrown away.
    SerializedFileLayout& out = layout ? *layout : local;
    ByteSink meta(input.bigEndian);
    std::vector<uint64_t> typeCount, objectCount, scriptCount, externalCount;
    // Offsets within the metadata, one per object. The start of the metadata is added once the
    // file is put together.
    std::vector<uint64_t> startFields, sizeFields;

    if (version >= 7)
        meta.Text(input.engineVersion.empty() ? std::string(kQuarnVersionText) : input.engineVersion);
    if (version >= 8)
        meta.Put<int32_t>(input.targetPlatform);
    if (version >= 13)
        meta.Put<uint8_t>(input.hasTypeTrees ? 1 : 0);
    const uint64_t typeCountAt = meta.bytes.size();
    meta.Put<int32_t>(static_cast<int32_t>(input.types.size()));
    for (const SerializedFileWriterType& type : input.types)
        WriteType(meta, type, input);
    if (version >= 7 && version <= 13)
        meta.Put<int32_t>(0);
    const uint64_t objectCountAt = meta.bytes.size();
    meta.Put<int32_t>(static_cast<int32_t>(input.objects.size()));

    // Object data: relative byte starts, each object on 8 bytes.
    std::vector<uint32_t> starts;
    uint64_t dataSize = 0;
    for (const SerializedFileWriterObject& object : input.objects)
    {
        // Rounds up to the next multiple of 8 before each object: sizes 5 and 3 give starts 0 and
        // 8 and a total of 11. The last object gets no padding after it.
        dataSize = (dataSize + 7) & ~uint64_t(7);
        starts.push_back(static_cast<uint32_t>(dataSize));
        dataSize += object.data.size();
    }
    for (size_t i = 0; i < input.objects.size(); ++i)
    {
        const SerializedFileWriterObject& object = input.objects[i];
        if (version >= 14)
        {
            meta.Align();
            meta.Put<int64_t>(object.pathID);
        }
        else
        {
            // Before version 14 a path ID has 32 bits, so a larger one loses its upper half.
            meta.Put<int32_t>(static_cast<int32_t>(object.pathID));
        }
        startFields.push_back(meta.bytes.size());
        meta.Put<uint32_t>(starts[i]);
        sizeFields.push_back(meta.bytes.size());
        // The override changes only the size in the table, not the data written, so a test can
        // make the two disagree. Zero is a valid override; a negative value means none.
        meta.Put<uint32_t>(object.byteSizeOverride >= 0 ? static_cast<uint32_t>(object.byteSizeOverride)
                                                        : static_cast<uint32_t>(object.data.size()));
        meta.Put<int32_t>(object.type);
        // What follows the type depends on the version: 4 bytes in version 10, 5 in version 15, 3
        // in version 16 and none from 17 on.
        if (version < 16)
            meta.Put<int16_t>(object.classID);
        if (version >= 11 && version <= 16)
            meta.Put<int16_t>(object.scriptIndex);
        if (version < 11)
            meta.Put<int16_t>(0);
        if (version == 15 || version == 16)
            meta.Put<uint8_t>(object.stripped);
    }
    // Below version 11 there is no script table, and this offset equals that of the external
    // count.
    const uint64_t scriptCountAt = meta.bytes.size();
    if (version >= 11)
    {
        meta.Put<int32_t>(static_cast<int32_t>(input.scripts.size()));
        for (const auto& script : input.scripts)
        {
            meta.Put<int32_t>(script.first);
            if (version >= 14)
            {
                meta.Align();
                meta.Put<int64_t>(script.second);
            }
            else
            {
                meta.Put<int32_t>(static_cast<int32_t>(script.second));
            }
        }
    }
    const uint64_t externalCountAt = meta.bytes.size();
    meta.Put<int32_t>(static_cast<int32_t>(input.externals.size()));
    for (const SerializedFileWriterExternal& external : input.externals)
    {
        if (version >= 6)
            meta.Text("");
        if (version >= 5)
        {
            for (uint32_t word : external.guid)
                meta.Put<uint32_t>(word);
            meta.Put<int32_t>(external.type);
        }
        meta.Text(external.path);
    }
    if (version >= 20)
    {
        meta.Put<int32_t>(static_cast<int32_t>(input.refTypes.size()));
        for (const SerializedFileWriterType& type : input.refTypes)
            WriteType(meta, type, input);
    }
    if (version >= 5)
        meta.Text(input.userText);
    // Appended as given, with no byte swapping, and counted in the metadata size.
    meta.Raw(input.metadataTail);

    // The header is big-endian whatever the input asks for; its flag byte tells the order used in
    // the metadata.
    ByteSink file(true);
    std::vector<uint8_t> data(dataSize, 0);
    for (size_t i = 0; i < input.objects.size(); ++i)
        std::memcpy(data.data() + starts[i], input.objects[i].data.data(), input.objects[i].data.size());

    uint64_t metaStart = 0;
    if (version >= 9)
    {
        metaStart = 20;
        // The data starts on the next 16-byte boundary: with 100 bytes of metadata, (20 + 100 +
        // 15) rounded down gives 128, leaving 8 zero bytes between. Object starts stay relative to
        // this offset.
        const uint64_t dataOffset = (20 + meta.bytes.size() + 15) & ~uint64_t(15);
        const uint64_t fileSize = dataOffset + dataSize;
        file.Put<uint32_t>(static_cast<uint32_t>(meta.bytes.size()));
        file.Put<uint32_t>(static_cast<uint32_t>(fileSize));
        file.Put<uint32_t>(version);
        file.Put<uint32_t>(static_cast<uint32_t>(dataOffset));
        file.bytes.push_back(input.bigEndian ? 1 : 0);
        file.bytes.insert(file.bytes.end(), 3, 0);
        file.Raw(meta.bytes);
        file.bytes.resize(dataOffset, 0);
        file.Raw(data);
        out.dataOffset = dataOffset;
    }
    else
    {
        // The data follows the header; the block (flag byte first) ends the file.
        const uint64_t dataStart = 24;
        // The block counts its flag byte. With 11 bytes of data and 100 of metadata it is 101
        // bytes long and the file 24 + 11 + 101 = 136.
        const uint64_t blockSize = meta.bytes.size() + 1;
        const uint64_t fileSize = dataStart + dataSize + blockSize;
        file.Put<uint32_t>(static_cast<uint32_t>(blockSize));
        file.Put<uint32_t>(static_cast<uint32_t>(fileSize));
        file.Put<uint32_t>(version);
        file.Put<uint32_t>(0);
        file.bytes.resize(dataStart, 0);
        file.Raw(data);
        file.bytes.push_back(input.bigEndian ? 1 : 0);
        // Taken after the flag byte, so the noted offsets count from the first byte of the
        // metadata itself.
        metaStart = file.bytes.size();
        file.Raw(meta.bytes);
        // Relative starts become offsets from the file's start.
        for (size_t i = 0; i < input.objects.size(); ++i)
            PatchU32(file.bytes, metaStart + startFields[i], starts[i] + static_cast<uint32_t>(dataStart), input.bigEndian);
        // Zero because the starts in the table were just made absolute: a relative start of 8 now
        // reads 32.
        out.dataOffset = 0;
    }
    out.metadataStart = metaStart;
    out.metadataSize = meta.bytes.size();
    out.typeCountField = metaStart + typeCountAt;
    out.objectCountField = metaStart + objectCountAt;
    out.scriptCountField = metaStart + scriptCountAt;
    out.externalCountField = metaStart + externalCountAt;
    // A caller may pass a layout used before, so the old entries go first.
    out.byteStartFields.clear();
    out.byteSizeFields.clear();
    for (size_t i = 0; i < startFields.size(); ++i)
    {
        out.byteStartFields.push_back(metaStart + startFields[i]);
        out.byteSizeFields.push_back(metaStart + sizeFields[i]);
    }
    return file.bytes;
}

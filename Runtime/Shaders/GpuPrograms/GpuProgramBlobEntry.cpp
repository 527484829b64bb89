/*
 * Parses one stored GPU program entry into a SerializedSubProgram allocated under kMemShader.
 * LoadEntry builds the object and runs ReadEntry, which walks the words strictly in stored order:
 * version, program type, keywords, code, requirements, channels, value blocks, resources. A failed
 * read is sticky, so loops test Ok() and later reads give 0. A failed entry is deleted and gives
 * null, with the caller's offset and size untouched. Both public loaders share this path and
 * differ in whether the code bytes are copied.
 */
#include "Runtime/Shaders/GpuPrograms/GpuProgramBlobEntry.h"
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/ShaderKeywordMap.h"

namespace
{
// The smallest stored size of each repeated record, so that a count is
// checked against the bytes left before anything is built for it.
constexpr uint32_t kMinStringBytes = 4;
constexpr uint32_t kValueRecordWords = 6;
// 4 bytes for the length word of an empty name and 6 words of 4 make 28.
constexpr uint32_t kMinValueBytes = kMinStringBytes + kValueRecordWords * 4;
constexpr uint32_t kMinChannelBytes = 8;
constexpr uint32_t kMinBlockBytes = kMinStringBytes + 8;
// Name length, index, array size, struct size and member count: 20 bytes before the first member.
constexpr uint32_t kMinStructBytes = kMinStringBytes + 16;
// Name length, kind and two words make 16; the extra texture word of newer versions is not
// counted, as this is a lower bound.
constexpr uint32_t kMinResourceBytes = kMinStringBytes + 12;

// One forward pass over the entry; the first read that does not fit fails
// every later one.
class BlobEntryReader
{
public:
    BlobEntryReader(const uint8_t* begin, const uint8_t* end) : m_Begin(begin), m_At(begin), m_End(end) {}

    bool Ok() const { return m_Ok; }
    size_t Left() const { return static_cast<size_t>(m_End - m_At); }
    size_t Offset() const { return static_cast<size_t>(m_At - m_Begin); }

    uint32_t Word()
    {
        if (!m_Ok || Left() < 4)
            return Fail();
        uint32_t value;
        // Copied bytewise because the entry may start at an address that is not aligned for a
        // 32-bit load.
        std::memcpy(&value, m_At, 4);
        m_At += 4;
        return value;
    }
    // A count whose records cannot all fit in the bytes left fails the read.
    uint32_t Count(uint32_t minimumRecordBytes)
    {
        const uint32_t count = Word();
        // Multiplied in 64 bits: a count of 0x40000000 with 28-byte records would wrap to 0 in 32
        // bits and pass the test.
        if (m_Ok && static_cast<uint64_t>(count) * minimumRecordBytes > Left())
            return Fail();
        return count;
    }
    // The bytes of a padded run of `size` bytes, null when it does not fit.
    const uint8_t* Padded(uint32_t size)
    {
        // Rounds up to a multiple of 4, so 5 bytes take up 8 and 8 stay 8. In 32 bits a size of
        // 0xFFFFFFFF would wrap to 0 and seem to fit.
        const uint64_t padded = (static_cast<uint64_t>(size) + 3) & ~uint64_t(3);
        if (!m_Ok || padded > Left())
        {
            Fail();
            return nullptr;
        }
        // A run of 0 bytes also succeeds with a non-null pointer, so callers can take null to mean
        // failure alone.
        const uint8_t* bytes = m_At;
        m_At += padded;
        return bytes;
    }
    // A string, read into the reader's scratch text (valid until the next
    // string); empty once the read has failed.
    const char* String() { return StringInto(m_Scratch); }
    const char* StringInto(core::string& text)
    {
        const uint32_t length = Word();
        const uint8_t* bytes = Padded(length);
        if (!bytes)
            text.clear();
        else
            text.assign(reinterpret_cast<const char*>(bytes), length);
        return text.c_str();
    }

private:
    uint32_t Fail()
    {
        m_Ok = false;
        return 0;
    }

    const uint8_t* m_Begin;
    const uint8_t* m_At;
    const uint8_t* m_End;
    bool m_Ok = true;
    core::string m_Scratch{kMemTempAlloc};
};

struct ValueRecord
{
    int32_t type, rows, columns, isMatrix, arraySize, index;
};

ValueRecord ReadValueRecord(BlobEntryReader& reader)
{
    // Fields read after a failure are 0, so callers test Ok() before they use the record.
    ValueRecord value;
    value.type = static_cast<int32_t>(reader.Word());
    value.rows = static_cast<int32_t>(reader.Word());
    value.columns = static_cast<int32_t>(reader.Word());
    value.isMatrix = static_cast<int32_t>(reader.Word());
    value.arraySize = static_cast<int32_t>(reader.Word());
    value.index = static_cast<int32_t>(reader.Word());
    return value;
}

void AddValue(SerializedSubProgram& sub, const char* name, const ValueRecord& value)
{
    // A vector passes on its columns and a matrix its rows; the other of the two is dropped.
    if (value.isMatrix == 0)
        sub.AddVectorParam(name, value.index, value.arraySize, value.type, value.columns);
    else
        sub.AddMatrixParam(name, value.index, value.arraySize, value.type, value.rows);
}

void ReadKeywords(BlobEntryReader& reader, ShaderKeywordMap* map, ShaderKeywordSet& set)
{
    const uint32_t count = reader.Count(kMinStringBytes);
    for (uint32_t i = 0; i < count && reader.Ok(); ++i)
    {
        const char* text = reader.String();
        // Without a map the texts are still read, so that the reader stands at the right word for
        // what follows.
        if (reader.Ok() && map)
            set.Enable(map->Create(text, kShaderKeywordTypeDefault));
    }
}

// Texts kept across one block while values are read with the reader's own.
struct BlockScratch
{
    core::string block{kMemTempAlloc};
    core::string structure{kMemTempAlloc};
    core::string member{kMemTempAlloc};
};

void ReadBlocks(BlobEntryReader& reader, SerializedSubProgram& sub, uint32_t version)
{
    BlockScratch scratch;
    const uint32_t blockCount = reader.Count(kMinBlockBytes);
    for (uint32_t block = 0; block < blockCount && reader.Ok(); ++block)
    {
        core::string& name = scratch.block;
        reader.StringInto(name);
        const int32_t size = static_cast<int32_t>(reader.Word());
        // Block 0 holds the loose values: it is no constant buffer.
        if (block != 0 && reader.Ok())
            sub.AddConstantBuffer(name.c_str(), size);
        const uint32_t valueCount = reader.Count(kMinValueBytes);
        // Most values are vectors: room for all of them at once (the count fits the bytes left).
        dynamic_array<SerializedSubProgram::VectorParameter>& vectors =
            sub.m_ConstantBuffers.empty() ? sub.m_VectorParams : sub.m_ConstantBuffers.back().m_VectorParams;
        // The list is the program's own while no constant buffer has been added, as in block 0,
        // and after that the newest buffer's. With 280 bytes left, at most 10 values can be
        // reserved.
        vectors.reserve(vectors.size() + valueCount);
        for (uint32_t i = 0; i < valueCount && reader.Ok(); ++i)
        {
            const char* valueName = reader.String();
            const ValueRecord value = ReadValueRecord(reader);
            if (reader.Ok())
                AddValue(sub, valueName, value);
        }
        // Up to this version a block ends with its values; reading a struct count here would
        // consume a word of whatever comes next.
        if (version <= kGpuProgramBlobStructsVersion)
            continue;
        const uint32_t structCount = reader.Count(kMinStructBytes);
        for (uint32_t s = 0; s < structCount && reader.Ok(); ++s)
        {
            core::string& structName = scratch.structure;
            reader.StringInto(structName);
            const int32_t index = static_cast<int32_t>(reader.Word());
            const int32_t arraySize = static_cast<int32_t>(reader.Word());
            const int32_t structSize = static_cast<int32_t>(reader.Word());
            if (reader.Ok())
                sub.AddStructParam(structName.c_str(), index, arraySize, structSize);
            const uint32_t memberCount = reader.Count(kMinValueBytes);
            for (uint32_t m = 0; m < memberCount && reader.Ok(); ++m)
            {
                core::string& memberName = scratch.member;
                // A member "b" of struct "a" is added as "a.b". The struct's name needs a string
                // of its own, because reader.String() overwrites its scratch with each name.
                memberName = structName;
                memberName += ".";
                memberName += reader.String();
                const ValueRecord value = ReadValueRecord(reader);
                if (reader.Ok())
                    AddValue(sub, memberName.c_str(), value);
            }
        }
    }
}

void ReadResources(BlobEntryReader& reader, SerializedSubProgram& sub, uint32_t version)
{
    const uint32_t count = reader.Count(kMinResourceBytes);
    for (uint32_t i = 0; i < count && reader.Ok(); ++i)
    {
        const char* name = reader.String();
        const uint32_t kind = reader.Word();
        const int32_t a = static_cast<int32_t>(reader.Word());
        const uint32_t b = reader.Word();
        uint32_t c = 0;
        // Only textures of newer versions store this word; reading it for other records would
        // shift all that follow.
        if (kind == kGpuProgramBlobTexture && version > kGpuProgramBlobTextureFourWordsVersion)
            c = reader.Word();
        // Tested once the whole record is read, so a record that is cut off adds nothing.
        if (!reader.Ok())
            return;
        switch (kind)
        {
        case kGpuProgramBlobTexture:
            // The newer layout passes b whole and packs c: bit 0 is a flag and the next 7 bits a
            // number, so c = 5 gives true and 2. The older one takes the number from the low byte
            // of b and any nonzero c as the flag.
            if (version > kGpuProgramBlobTexturePackedVersion)
                sub.AddTextureParam(name, a, static_cast<int32_t>(b), (c & 1) != 0, static_cast<int32_t>((c >> 1) & 0x7F));
            else
                sub.AddTextureParam(name, a, 0, c != 0, static_cast<int32_t>(b & 0xFF));
            break;
        case kGpuProgramBlobConstantBufferBinding: sub.AddConstantBufferBinding(name, a); break;
        case kGpuProgramBlobBuffer: sub.AddBufferParam(name, a); break;
        case kGpuProgramBlobRandomWrite: sub.AddUAVParam(name, a, static_cast<int32_t>(b)); break;
        // Samplers drop the name that was read and pass b before a, unlike the other kinds.
        case kGpuProgramBlobSampler: sub.AddSampler(b, a); break;
        default: break; // kinds this reader does not know
        }
    }
}

bool ReadEntry(BlobEntryReader& reader, SerializedSubProgram& sub, int32_t& codeOffset, uint32_t& codeBytes, bool attachCode,
               ShaderKeywordSpace& space)
{
    // The version comes first since the layout of later parts depends on it.
    const uint32_t version = reader.Word();
    if (!reader.Ok() || version <= kGpuProgramBlobOldestRefusedVersion)
        return false;
    sub.m_GpuProgramType = static_cast<int8_t>(reader.Word());
    // Four words are stepped over unused; without this the first of them would be taken for the
    // keyword count.
    for (int i = 0; i < 4; ++i)
        reader.Word();
    sub.m_KeywordSet.Reset();
    ReadKeywords(reader, space.globalMap, sub.m_KeywordSet);
    // Local keywords join the global ones in the same set; older entries have no second list.
    if (version > kGpuProgramBlobLocalKeywordsVersion)
        ReadKeywords(reader, &space.localMap, sub.m_KeywordSet);

    const uint32_t codeSize = reader.Word();
    // Taken after the size word and before the bytes, so it is the distance from the entry's start
    // to the code.
    const size_t offset = reader.Offset();
    const uint8_t* code = reader.Padded(codeSize);
    if (!reader.Ok())
        return false;
    // Later parts can still fail, which is why LoadEntry passes its own locals and hands them on
    // only after success.
    codeOffset = static_cast<int32_t>(offset);
    codeBytes = codeSize;
    if (attachCode)
    {
        // Sized to the code alone, without the padding that the reader has skipped.
        sub.m_ProgramCode.resize(codeSize, true);
        if (codeSize != 0)
            std::memcpy(sub.m_ProgramCode.data(), code, codeSize);
    }

    sub.m_ShaderRequirements |= static_cast<int32_t>(reader.Word());
    const uint32_t channelCount = reader.Count(kMinChannelBytes);
    for (uint32_t i = 0; i < channelCount && reader.Ok(); ++i)
    {
        const int32_t source = static_cast<int32_t>(reader.Word());
        const int32_t target = static_cast<int32_t>(reader.Word());
        if (reader.Ok())
            sub.m_Channels.Bind(source, target);
    }
    ReadBlocks(reader, sub, version);
    ReadResources(reader, sub, version);
    // One test covers channels, blocks and resources, since a failure in any of them persists to
    // here.
    return reader.Ok();
}
} // namespace

namespace
{
SerializedSubProgram* LoadEntry(const uint8_t* begin, const uint8_t* end, int32_t& codeOffset, uint32_t& codeSize, bool attachCode,
                                ShaderKeywordSpace& space)
{
    // An empty range passes this test and fails on the version word instead.
    if (!begin || end < begin)
        return nullptr;
    void* memory = AllocateMemory(sizeof(SerializedSubProgram), alignof(SerializedSubProgram), kMemShader, 0, __FILE__, __LINE__);
    if (!memory)
        return nullptr;
    SerializedSubProgram* sub = new (memory) SerializedSubProgram();
    BlobEntryReader reader(begin, end);
    int32_t offset = 0;
    uint32_t size = 0;
    if (!ReadEntry(reader, *sub, offset, size, attachCode, space))
    {
        DeleteBlobSubProgram(sub);
        return nullptr;
    }
    codeOffset = offset;
    codeSize = size;
    return sub;
}
} // namespace

SerializedSubProgram* LoadSubProgramFromBlobEntry(const uint8_t* begin, const uint8_t* end, int32_t& codeOffset, ShaderKeywordSpace& space)
{
    uint32_t codeSize = 0;
    // The size is dropped here, as the program holds its own copy of the code.
    return LoadEntry(begin, end, codeOffset, codeSize, true, space);
}

SerializedSubProgram* LoadSubProgramFromBlobEntryWithoutCode(const uint8_t* begin, const uint8_t* end, int32_t& codeOffset,
                                                             uint32_t& codeSize, ShaderKeywordSpace& space)
{
    // No code is copied; the caller finds it at begin plus codeOffset, codeSize bytes long, for as
    // long as it keeps the entry's memory.
    return LoadEntry(begin, end, codeOffset, codeSize, false, space);
}

void DeleteBlobSubProgram(SerializedSubProgram* subProgram)
{
    if (!subProgram)
        return;
    // Mirrors LoadEntry's placement new: the destructor runs first, then the memory is freed under
    // the label it was allocated with.
    subProgram->~SerializedSubProgram();
    FreeMemory(subProgram, kMemShader);
}

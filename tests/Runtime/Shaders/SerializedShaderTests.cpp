// The stored shader records through the transfer kinds: byte images, the
// type tree, older layouts read by the tolerant reader, and counts that
// cannot fit in the bytes left.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Serialize/SerializationCaching/MemoryCacheReader.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TransferFunctions/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/SerializedShader.h"

namespace SerializedShaderTesting
{
// Gives the byte image of a record, written with no options set. A failed write is reported but
// the bytes are still returned, so the caller's comparison runs as well.
template <class T>
dynamic_array<uint8_t> WriteRecord(T& record)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    BinaryWriteTransfer writer(0, bytes);
    writer.TransferRoot(record, T::GetTypeString());
    EXPECT_TRUE(writer.CompleteWriting());
    return bytes;
}

// Succeeds only if the reader ends exactly at the last byte. A read that stops early counts as a
// failure, which catches a field that is written but not read.
template <class T>
bool ReadRecordFast(T& record, const dynamic_array<uint8_t>& bytes)
{
    BinaryReadTransfer reader(0, bytes.data(), bytes.size());
    reader.TransferRoot(record, T::GetTypeString());
    return !reader.HasFailed() && reader.End() == bytes.size();
}

template <class T>
void BuildRecordTree(T& record, TypeTree& tree, const char* typeName = T::GetTypeString())
{
    TypeTreeBuildTransfer build(tree, 0);
    build.TransferRoot(record, typeName);
}

// Writes `stored` with its own tree and reads it into `running` tolerantly.
template <class Stored, class Running>
bool ReadTolerantly(Stored& stored, Running& running)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    {
        BinaryWriteTransfer writer(0, bytes);
        // Both the bytes and the tree below use the name of the running type, so the stored root
        // matches the type asked for and only the fields inside differ.
        writer.TransferRoot(stored, Running::GetTypeString());
        EXPECT_TRUE(writer.CompleteWriting());
    }
    TypeTree tree(kMemTypeTree);
    BuildRecordTree(stored, tree, Running::GetTypeString());
    MemoryCacheReader source(bytes);
    SafeBinaryRead reader;
    // The reader walks the stored tree, not the layout of the running type. That is how it can
    // notice fields that are missing or placed elsewhere.
    reader.Init(tree.Root(), 0, static_cast<int64_t>(bytes.size()), 0, kMemSerialization).InitRead(&source, 0, bytes.size());
    reader.TransferRoot(running, Running::GetTypeString());
    // The result is taken before the cached reader is ended on the next line.
    const bool ok = !reader.IsOutOfBounds();
    reader.GetCachedReader().End();
    return ok;
}

// Turns the bytes into a std::vector, which compares with a braced list and prints its contents on
// a mismatch.
std::vector<uint8_t> BytesOf(const dynamic_array<uint8_t>& bytes)
{
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// "name:type" of each child of a node, in order.
std::vector<std::string> ChildrenOf(TypeTreeIterator node)
{
    std::vector<std::string> names;
    // Children gives the first child and Next its sibling; a null iterator marks the end, so a
    // node without children yields an empty list.
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
        names.push_back(std::string(child.Name()) + ":" + child.Type());
    return names;
}

// Looks among direct children only. On a miss it records a failure and returns the node itself, so
// chained lookups go on with a usable iterator rather than a null one.
TypeTreeIterator ChildNamed(TypeTreeIterator node, const char* name)
{
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
    {
        if (std::string(child.Name()) == name)
            return child;
    }
    ADD_FAILURE() << "no child " << name;
    return node;
}

bool AlignsAfter(TypeTreeIterator node)
{
    return (node.GetNode().m_MetaFlag & kAlignAfterFieldFlag) != 0;
}

TEST(SerializedShaderRecords, SmallRecordsHaveTheirByteImages)
{
    SerializedSubProgram::VectorParameter vector;
    vector.m_NameIndex = 1;
    vector.m_Index = 2;
    vector.m_ArraySize = 3;
    vector.m_Type = 1;
    vector.m_Dim = 4;
    // Three four-byte integers, lowest byte first, then type 1 and dimension 4 as single bytes and
    // two zeros of padding: 12 + 2 + 2 = 16 bytes.
    EXPECT_EQ(BytesOf(WriteRecord(vector)), (std::vector<uint8_t>{1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 1, 4, 0, 0}));

    SerializedSubProgram::TextureParameter texture;
    texture.m_NameIndex = 5;
    texture.m_MultiSampled = true;
    texture.m_Dim = 2;
    // The two integers left unset are -1, hence the eight 0xFF bytes. The flag and the dimension
    // follow as one byte apiece, with two bytes of padding.
    EXPECT_EQ(BytesOf(WriteRecord(texture)),
              (std::vector<uint8_t>{5, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 0, 0}));

    // Fixed values store the not-initialised text; the string pads to 4.
    SerializedShaderFloatValue fixed(1.0f);
    // 1.0f is 0x3F800000, so its bytes go out as 00 00 80 3F. The text has nine characters and
    // takes three zeros to reach twelve.
    EXPECT_EQ(BytesOf(WriteRecord(fixed)), (std::vector<uint8_t>{0, 0, 0x80, 0x3F, 9, 0, 0, 0, '<', 'n', 'o', 'n', 'i', 'n', 'i',
                                                                 't', '>', 0, 0, 0}));

    // A constant buffer lists its matrices before its vectors.
    SerializedSubProgram::ConstantBuffer buffer;
    buffer.m_NameIndex = 7;
    buffer.m_MatrixParams.emplace_back().m_NameIndex = 8;
    buffer.m_VectorParams.emplace_back().m_NameIndex = 9;
    buffer.m_Size = 80;
    // A list is its count followed by its elements. The one matrix takes 4 + 16 bytes: name index
    // 8, an unset index of -1, array size 0, then two single bytes with their padding.
    const std::vector<uint8_t> expected{7, 0, 0, 0, // m_NameIndex
                                        1, 0, 0, 0, 8, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, // one matrix
                                        1, 0, 0, 0, 9, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, // one vector
                                        0, 0, 0, 0, // no structs
                                        80, 0, 0, 0};
    EXPECT_EQ(BytesOf(WriteRecord(buffer)), expected);
}

// The byte images of the smallest pieces of the stored form.
TEST(SerializedShaderRecords, GoldenByteImages)
{
    // Strings: the count, the bytes, zeros up to four.
    SerializedShaderDependency dependency;
    // The field "from" is left empty and shows as the four zero bytes of its count. The five
    // letters here need three zeros, which gives 4 + 4 + 8 = 16 bytes in all.
    dependency.to = "abcde";
    EXPECT_EQ(BytesOf(WriteRecord(dependency)), (std::vector<uint8_t>{0, 0, 0, 0, 5, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 0, 0, 0}));

    // A value read from a material property names it; an empty name takes only the count.
    SerializedShaderFloatValue named(2.0f);
    named.name.Init("abc");
    EXPECT_EQ(BytesOf(WriteRecord(named)), (std::vector<uint8_t>{0, 0, 0, 0x40, 3, 0, 0, 0, 'a', 'b', 'c', 0}));
    SerializedShaderFloatValue unnamed(2.0f);
    // An empty name is not the same as one never initialised: it writes a count of 0, where the
    // latter writes the nine-character text seen in the test above.
    unnamed.name.Init("");
    EXPECT_EQ(BytesOf(WriteRecord(unnamed)), (std::vector<uint8_t>{0, 0, 0, 0x40, 0, 0, 0, 0}));

    // Three bind channels: their six bytes, two of padding, then the source map.
    ParserBindChannels channels;
    channels.m_Channels.push_back(ShaderBindChannel{0, 1});
    channels.m_Channels.push_back(ShaderBindChannel{2, 3});
    channels.m_Channels.push_back(ShaderBindChannel{4, 5});
    // Set by hand because the channels were pushed straight into the list, without Bind. 0x15 has
    // bits 0, 2 and 4 set, the three sources used.
    channels.m_SourceMap = 0x15;
    EXPECT_EQ(BytesOf(WriteRecord(channels)), (std::vector<uint8_t>{3, 0, 0, 0, 0, 1, 2, 3, 4, 5, 0, 0, 0x15, 0, 0, 0}));

    // The two instancing flags share one slot: after them come the padding,
    // three empty strings and the empty tag map.
    SerializedPass pass;
    pass.m_HasInstancingVariant = true;
    pass.m_HasProceduralInstancingVariant = true;
    const std::vector<uint8_t> passBytes = BytesOf(WriteRecord(pass));
    // Counted from the end: 4 bytes for the flags and padding, 3 * 4 for the empty strings and 4
    // for the empty map make 20. This keeps the check independent of the length of everything
    // before the flags.
    const size_t flags = passBytes.size() - 20;
    EXPECT_EQ(flags % 4, 0u);
    EXPECT_EQ(std::vector<uint8_t>(passBytes.begin() + flags, passBytes.begin() + flags + 4), (std::vector<uint8_t>{1, 1, 0, 0}));

    // Tags go out in name order whatever their ids, under the table's spelling.
    SerializedTagMap tags;
    tags.Set("RenderType", "Opaque");
    tags.Set("Queue", "Geometry");
    // The count of 2 comes first, then key and value in turn, padded separately: "QUEUE" takes 5 +
    // 3 bytes and "RenderType" 10 + 2. The key was set as "Queue" but goes out in the spelling the
    // table holds.
    const std::vector<uint8_t> expected{2,   0,   0,   0,   5,   0,   0,   0,   'Q', 'U', 'E', 'U', 'E', 0,   0,   0,   8,   0,   0,
                                        0,   'G', 'e', 'o', 'm', 'e', 't', 'r', 'y', 10,  0,   0,   0,   'R', 'e', 'n', 'd', 'e', 'r',
                                        'T', 'y', 'p', 'e', 0,   0,   6,   0,   0,   0,   'O', 'p', 'a', 'q', 'u', 'e', 0,   0};
    EXPECT_EQ(BytesOf(WriteRecord(tags)), expected);
    SerializedTagMap laterFirst;
    laterFirst.Set("GoldenZeta", "1");
    laterFirst.Set("GoldenAlpha", "2");
    // In memory the pairs are ordered by id, here Zeta before Alpha. Without this precondition the
    // check below could pass even if writing did not sort by name.
    ASSERT_LT(laterFirst.pairs[0].name, laterFirst.pairs[1].name) << "Zeta was interned first";
    const std::vector<uint8_t> reordered = BytesOf(WriteRecord(laterFirst));
    // Guards the iterator range below, which reaches up to byte 19.
    ASSERT_GT(reordered.size(), 20u);
    // Bytes 0 to 3 are the number of pairs and 4 to 7 the length 11, so the first key fills bytes
    // 8 to 18.
    EXPECT_EQ(std::string(reordered.begin() + 8, reordered.begin() + 19), "GoldenAlpha");

    // An empty shader: two empty vectors, three empty strings, the empty
    // dependency vector and the flag with its padding.
    SerializedShader empty;
    // Six four-byte counts, one byte for the flag and three of padding: 28 zero bytes.
    EXPECT_EQ(BytesOf(WriteRecord(empty)), std::vector<uint8_t>(4 * 6 + 1 + 3, 0));
}

TEST(SerializedShaderRecords, EveryAlignedFieldEndsOnFourBytes)
{
    // One bool or SInt8 pair more than a multiple of four before each alignment point.
    SerializedPass pass;
    pass.m_HasInstancingVariant = true;
    pass.m_State.lighting = true;
    pass.m_Name = "P";
    SerializedSubProgram& sub = pass.progVertex.m_SubPrograms.emplace_back();
    sub.m_GpuProgramType = 4;
    // One channel is two bytes, and the single keyword index below is another two, so both lists
    // end off a four-byte boundary and need padding before the next field.
    sub.m_Channels.m_Channels.emplace_back();
    sub.m_GlobalKeywordIndices.push_back(3);
    const dynamic_array<uint8_t> bytes = WriteRecord(pass);
    // The total alone could hide a misplaced padding byte in the middle; reading the record back
    // below is what would expose it.
    EXPECT_EQ(bytes.size() % 4, 0u);

    SerializedPass read;
    ASSERT_TRUE(ReadRecordFast(read, bytes));
    EXPECT_TRUE(read.m_HasInstancingVariant);
    EXPECT_TRUE(read.m_State.lighting);
    EXPECT_EQ(read.m_Name, "P");
    ASSERT_EQ(read.progVertex.m_SubPrograms.size(), 1u);
    EXPECT_EQ(read.progVertex.m_SubPrograms[0].m_GpuProgramType, 4);
    EXPECT_EQ(read.progVertex.m_SubPrograms[0].m_GlobalKeywordIndices[0], 3);
    // Writing the copy again covers the fields without an EXPECT of their own: a value lost or
    // shifted in reading changes the bytes.
    EXPECT_EQ(BytesOf(WriteRecord(read)), BytesOf(bytes)) << "fast read and write agree field by field";
}

TEST(SerializedShaderRecords, TheTypeTreeListsFieldsTypesVersionsAndAlignment)
{
    SerializedSubProgram sub;
    TypeTree tree(kMemTypeTree);
    BuildRecordTree(sub, tree);
    const TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Type(), "SerializedSubProgram");
    EXPECT_EQ(root.GetNode().m_Version, 3);
    // The list is in stored order, and the tree is what the tolerant reader matches against.
    // Renaming, moving or retyping a field changes the stored form and fails here.
    EXPECT_EQ(ChildrenOf(root),
              (std::vector<std::string>{"m_BlobIndex:unsigned int", "m_Channels:ParserBindChannels", "m_GlobalKeywordIndices:vector",
                                        "m_LocalKeywordIndices:vector", "m_ShaderHardwareTier:SInt8", "m_GpuProgramType:SInt8",
                                        "m_VectorParams:vector", "m_MatrixParams:vector", "m_TextureParams:vector",
                                        "m_BufferParams:vector", "m_ConstantBuffers:vector", "m_ConstantBufferBindings:vector",
                                        "m_UAVParams:vector", "m_Samplers:vector", "m_ShaderRequirements:int"}));
    // The two SInt8 fields sit side by side and share one four-byte slot, so only the second
    // carries the alignment flag.
    EXPECT_FALSE(AlignsAfter(ChildNamed(root, "m_ShaderHardwareTier")));
    EXPECT_TRUE(AlignsAfter(ChildNamed(root, "m_GpuProgramType")));
    EXPECT_EQ(ChildNamed(root, "m_GpuProgramType").GetNode().m_ByteSize, 1);
    EXPECT_EQ(ChildNamed(root, "m_BlobIndex").GetNode().m_ByteSize, 4);
    // A byte size of -1 marks a node whose length varies with its contents.
    EXPECT_EQ(ChildNamed(root, "m_VectorParams").GetNode().m_ByteSize, -1);

    const TypeTreeIterator buffers = ChildNamed(root, "m_ConstantBuffers");
    // A vector node does not hold its elements directly: its first child is the array node, and
    // "data" below that describes one element. The same step is repeated for structures and
    // textures.
    const TypeTreeIterator bufferElement = ChildNamed(buffers.Children(), "data");
    EXPECT_EQ(ChildrenOf(bufferElement), (std::vector<std::string>{"m_NameIndex:int", "m_MatrixParams:vector", "m_VectorParams:vector",
                                                                   "m_StructParams:vector", "m_Size:int"}));
    const TypeTreeIterator structElement = ChildNamed(ChildNamed(bufferElement, "m_StructParams").Children(), "data");
    EXPECT_EQ(ChildrenOf(structElement), (std::vector<std::string>{"m_NameIndex:int", "m_Index:int", "m_ArraySize:int", "m_StructSize:int",
                                                                   "m_VectorMembers:vector", "m_MatrixMembers:vector"}));
    const TypeTreeIterator textureElement = ChildNamed(ChildNamed(root, "m_TextureParams").Children(), "data");
    EXPECT_EQ(ChildNamed(textureElement, "m_MultiSampled").GetNode().m_ByteSize, 1);
    EXPECT_TRUE(AlignsAfter(ChildNamed(textureElement, "m_Dim")));

    SerializedShaderState state;
    TypeTree stateTree(kMemTypeTree);
    BuildRecordTree(state, stateTree);
    EXPECT_EQ(stateTree.Root().GetNode().m_Version, 2);
    const std::vector<std::string> stateFields = ChildrenOf(stateTree.Root());
    ASSERT_EQ(stateFields.size(), 32u);
    // The eight blend states are separate numbered fields rather than an array, so they take the
    // positions 1 to 8 in the list.
    EXPECT_EQ(stateFields[1], "rtBlend0:SerializedShaderRTBlendState");
    EXPECT_EQ(stateFields[8], "rtBlend7:SerializedShaderRTBlendState");
    EXPECT_EQ(stateFields[27], "fogMode:int");
    EXPECT_TRUE(AlignsAfter(ChildNamed(stateTree.Root(), "rtSeparateBlend")));
    EXPECT_TRUE(AlignsAfter(ChildNamed(stateTree.Root(), "lighting")));
    EXPECT_EQ(ChildrenOf(ChildNamed(stateTree.Root(), "zTest")), (std::vector<std::string>{"val:float", "name:string"}));

    SerializedShader shader;
    TypeTree shaderTree(kMemTypeTree);
    BuildRecordTree(shader, shaderTree);
    EXPECT_EQ(ChildrenOf(shaderTree.Root()),
              (std::vector<std::string>{"m_PropInfo:SerializedProperties", "m_SubShaders:vector", "m_Name:string",
                                        "m_CustomEditorName:string", "m_FallbackName:string", "m_Dependencies:vector",
                                        "m_DisableNoSubshadersMessage:bool"}));
    EXPECT_EQ(shaderTree.Root().GetNode().m_Version, 1);
}

TEST(SerializedShaderRecords, AShaderRoundTripsThroughEveryKind)
{
    SerializedShader shader;
    shader.m_Name = "Custom/Lit";
    shader.m_FallbackName = "Diffuse";
    SerializedProperty& property = shader.m_PropInfo.m_Props.emplace_back();
    property.m_Name = "_MainTex";
    property.m_Description = "Albedo";
    property.m_Attributes.emplace_back("NoScaleOffset");
    property.m_Type = kSerializedPropertyTexture;
    property.m_DefTexture.m_DefaultName = "white";
    property.m_DefTexture.m_TexDim = 2;
    SerializedShaderDependency& dependency = shader.m_Dependencies.emplace_back();
    dependency.from = "BaseMap";
    dependency.to = "Hidden/Base";
    SerializedSubShader& subShader = shader.m_SubShaders.emplace_back();
    subShader.m_LOD = 300;
    SerializedPass& pass = subShader.m_Passes.emplace_back();
    pass.m_NameIndices.Set("_MainTex", 0);
    // This value and the next two names cover the states a name can be in: set to a property, set
    // but empty, and, for zWrite, never set. The three must stay distinct through both readers.
    pass.m_State.zTest.name.Init("_ZTest");
    pass.m_State.culling.name.Init("");
    // Only the fourth blend state is changed, so a reader that mixed up the numbered fields would
    // put 6 in the wrong place.
    pass.m_State.rtBlend[3].destBlend.val = 6.0f;
    pass.m_State.fogColor.name.Init("_FogColor");
    pass.m_ProgramMask = 1u << kShaderStageFragment;
    pass.progFragment.m_SubPrograms.emplace_back().m_BlobIndex = 12;

    const dynamic_array<uint8_t> bytes = WriteRecord(shader);
    SerializedShader fast;
    ASSERT_TRUE(ReadRecordFast(fast, bytes));
    SerializedShader tolerant;
    // The stored tree describes the same layout as the running type, so the tolerant reader has
    // nothing to mend and must agree with the fast one.
    ASSERT_TRUE(ReadTolerantly(shader, tolerant));
    for (const SerializedShader* read : {&fast, &tolerant})
    {
        EXPECT_EQ(read->m_Name, "Custom/Lit");
        ASSERT_EQ(read->m_PropInfo.m_Props.size(), 1u);
        EXPECT_EQ(read->m_PropInfo.m_Props[0].m_Attributes[0], "NoScaleOffset");
        EXPECT_EQ(read->m_PropInfo.m_Props[0].m_DefTexture.m_TexDim, 2);
        EXPECT_EQ(read->m_Dependencies[0].to, "Hidden/Base");
        ASSERT_EQ(read->m_SubShaders.size(), 1u);
        const SerializedPass& readPass = read->m_SubShaders[0].m_Passes[0];
        ASSERT_NE(readPass.m_NameIndices.Find("_MainTex"), nullptr);
        // A named value reads the material, an empty name is a property of its own, the rest are fixed.
        EXPECT_STREQ(readPass.m_State.zTest.name.GetName(), "_ZTest");
        EXPECT_TRUE(readPass.m_State.culling.name.IsValid());
        // Compares the names themselves, not their text, so the empty name read back must be the
        // very same property as the one written.
        EXPECT_EQ(readPass.m_State.culling.name, pass.m_State.culling.name);
        EXPECT_FALSE(readPass.m_State.zWrite.name.IsValid());
        EXPECT_STREQ(readPass.m_State.fogColor.name.GetName(), "_FogColor");
        EXPECT_EQ(readPass.m_State.rtBlend[3].destBlend.val, 6.0f);
        EXPECT_EQ(readPass.progFragment.m_SubPrograms[0].m_BlobIndex, 12u);
        // WriteRecord takes its record by non-const reference, because one Transfer method serves
        // reading and writing; hence the cast.
        EXPECT_EQ(BytesOf(WriteRecord(const_cast<SerializedShader&>(*read))), BytesOf(bytes));
    }

    // The parsed form holds no references: remapping passes it by untouched.
    PPtrRemapTransfer remap(0, false);
    remap.Transfer(shader, "m_ParsedForm");
    EXPECT_EQ(BytesOf(WriteRecord(shader)), BytesOf(bytes));
}

// Older and smaller layouts, written under the running records' type names.
struct PassWithoutState
{
    static const char* GetTypeString() { return "SerializedPass"; }
    int32_t m_Type = 0;
    core::string m_Name{kMemShader};
    // The byte writer and the tree builder both run through this one template, so the stored bytes
    // and the tree describing them cannot disagree.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(m_Name, "m_Name");
    }
};

// The version 1 layout of the state, with a single set of blend values where the running record
// has eight numbered ones.
struct StateWithOneBlend
{
    static const char* GetTypeString() { return "SerializedShaderState"; }
    core::string m_Name{kMemShader};
    SerializedShaderRTBlendState blend;
    SerializedShaderFloatValue zClip;
    int32_t fogMode = 0;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The running record is at version 2; the lower number in the tree is what tells the
        // reader that it has an older layout before it.
        transfer.SetVersion(1);
        transfer.Transfer(m_Name, "m_Name");
        // Puts the blend values directly among the fields of the state, with no rtBlend0 node
        // around them, so looking for the numbered fields would find nothing.
        blend.TransferValues(transfer);
        transfer.Transfer(zClip, "zClip");
        transfer.Transfer(fogMode, "fogMode");
    }
};

// The version 2 layout of a sub-program, whose keyword indices are in one list; version 3 has a
// global and a local list.
struct SubProgramWithOneKeywordList
{
    static const char* GetTypeString() { return "SerializedSubProgram"; }
    uint32_t m_BlobIndex = 4;
    dynamic_array<uint16_t> m_KeywordIndices{kMemShader};
    int8_t m_GpuProgramType = 6;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_BlobIndex, "m_BlobIndex");
        transfer.Transfer(m_KeywordIndices, "m_KeywordIndices");
        transfer.Transfer(m_GpuProgramType, "m_GpuProgramType");
        // Pads after the single SInt8, as the running record does after its last one.
        transfer.Align();
    }
};

TEST(SerializedShaderRecords, TheTolerantReadMendsOlderLayouts)
{
    PassWithoutState bare;
    bare.m_Type = kSerializedPassGrab;
    bare.m_Name = "Grab";
    SerializedPass pass;
    ASSERT_TRUE(ReadTolerantly(bare, pass));
    EXPECT_EQ(pass.m_Type, kSerializedPassGrab);
    EXPECT_EQ(pass.m_Name, "Grab");
    // The stored pass has no state at all, so the state keeps the values a new record starts with:
    // blend factors 1 and 0 with a colour mask of 15, and -1 for the two fields below.
    for (const SerializedShaderRTBlendState& blend : pass.m_State.rtBlend)
    {
        EXPECT_EQ(blend.srcBlend.val, 1.0f);
        EXPECT_EQ(blend.destBlend.val, 0.0f);
        EXPECT_EQ(blend.colMask.val, 15.0f);
    }
    EXPECT_EQ(pass.m_State.fogMode, -1);
    EXPECT_EQ(pass.m_State.gpuProgramID, -1);

    StateWithOneBlend old;
    // The three blend values differ from the defaults 1, 0 and 15, so a value that was not carried
    // over cannot look as if it had been.
    old.blend.srcBlend.val = 5.0f;
    old.blend.destBlend.val = 10.0f;
    old.blend.colMask.val = 7.0f;
    old.zClip.val = 1.0f;
    old.fogMode = 2;
    SerializedShaderState state;
    // Set to true beforehand because the old layout has no such field. Finding it false afterwards
    // shows that the reader resets it and does not merely leave it alone.
    state.rtSeparateBlend = true;
    ASSERT_TRUE(ReadTolerantly(old, state));
    EXPECT_EQ(state.rtBlend[0].srcBlend.val, 5.0f);
    EXPECT_EQ(state.rtBlend[0].destBlend.val, 10.0f);
    EXPECT_EQ(state.rtBlend[0].colMask.val, 7.0f);
    // The single old set goes to the first blend state only; the others keep their defaults.
    EXPECT_EQ(state.rtBlend[1].srcBlend.val, 1.0f);
    EXPECT_EQ(state.rtBlend[7].colMask.val, 15.0f);
    EXPECT_FALSE(state.rtSeparateBlend);
    EXPECT_EQ(state.zClip.val, 1.0f) << "reading goes on after the blend values";
    EXPECT_EQ(state.fogMode, 2);

    SubProgramWithOneKeywordList oldSub;
    oldSub.m_KeywordIndices.push_back(5);
    oldSub.m_KeywordIndices.push_back(9);
    SerializedSubProgram sub;
    // Put there to see it go: an old sub-program has no local list, so its indices 5 and 9 go to
    // the global list and the local one ends up empty, not with a leftover 1.
    sub.m_LocalKeywordIndices.push_back(1);
    ASSERT_TRUE(ReadTolerantly(oldSub, sub));
    ASSERT_EQ(sub.m_GlobalKeywordIndices.size(), 2u);
    EXPECT_EQ(sub.m_GlobalKeywordIndices[1], 9);
    EXPECT_TRUE(sub.m_LocalKeywordIndices.empty());
    EXPECT_EQ(sub.m_BlobIndex, 4u);
    EXPECT_EQ(sub.m_GpuProgramType, 6);
}

TEST(SerializedShaderRecords, ACountBeyondTheBytesLeftIsRefusedBeforeAnythingIsReserved)
{
    // A sub-program list claiming 0x7FFFFFFF entries in a few bytes.
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Counts are stored lowest byte first, so FF FF FF 7F is 0x7FFFFFFF and 00 00 00 80 is the
    // lowest negative 32-bit number. The last case has a modest count of 2, but only eight bytes
    // behind it.
    const Case cases[] = {
        {"huge count", {0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0}},
        {"negative count", {0, 0, 0, 0x80, 0, 0, 0, 0}},
        {"one more than fits", {2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        for (uint8_t b : c.bytes)
            bytes.push_back(b);
        SerializedProgram program;
        EXPECT_FALSE(ReadRecordFast(program, bytes)) << c.what;
        EXPECT_TRUE(program.m_SubPrograms.empty()) << c.what;
        // An empty list alone could mean that memory was reserved and then given up. A capacity of
        // 0 shows that the count was turned down before any reservation.
        EXPECT_EQ(program.m_SubPrograms.capacity(), 0u) << c.what;
    }
}
// Repeated keys of stored maps: the first pair stays, whatever order they come in.
TEST(SerializedShaderRecords, ReadingKeepsTheFirstOfARepeatedKeyAndTurnsTagTextsIntoIds)
{
    // A map of plain texts stands in for the tag map: both are stored as a count and pairs of
    // strings, so its bytes can be read as tags.
    SerializedMap<core::string> texts;
    const char* const pairs[][2] = {{"RenderType", "Opaque"}, {"Queue", "Geometry"}, {"RenderType", "Transparent"}};
    for (const auto& pair : pairs)
    {
        // Appending to the entries directly keeps the repeated key and the unsorted order, which
        // then reach the reader as they are.
        SerializedMap<core::string>::Entry& entry = texts.entries.emplace_back();
        entry.first = pair[0];
        entry.second = pair[1];
    }
    SerializedTagMap tags;
    ASSERT_TRUE(ReadRecordFast(tags, WriteRecord(texts)));
    ASSERT_EQ(tags.pairs.size(), 2u);
    // The first RenderType pair holds "Opaque" and the third "Transparent", so the third is
    // dropped and two pairs remain. Keys and values are compared as ids, since the tag map holds
    // no texts.
    EXPECT_EQ(tags.Find(gShaderTagRenderType), ShaderTags::TagNameToId("Opaque"));
    EXPECT_EQ(tags.Find(gShaderTagQueue), ShaderTags::TagNameToId("Geometry"));

    SerializedMap<int32_t> indices;
    const std::pair<const char*, int32_t> stored[] = {{"_Color", 3}, {"_MainTex", 1}, {"_Color", 7}};
    for (const auto& [name, index] : stored)
    {
        SerializedMap<int32_t>::Entry& entry = indices.entries.emplace_back();
        entry.first = name;
        entry.second = index;
    }
    SerializedPass pass;
    pass.m_NameIndices = indices;
    SerializedPass read;
    ASSERT_TRUE(ReadRecordFast(read, WriteRecord(pass)));
    ASSERT_EQ(read.m_NameIndices.entries.size(), 2u);
    // Of the two _Color pairs the one with 3 came first and stays, and the one with 7 is dropped.
    // In name order _Color comes before _MainTex, which has the index 1.
    EXPECT_EQ(read.m_NameIndices.entries[0].first, "_Color") << "held in key order";
    EXPECT_EQ(read.m_NameIndices.entries[0].second, 3);
    EXPECT_EQ(read.m_NameIndices.entries[1].second, 1);

    // The tolerant reader keeps a map the stored data lacks.
    SerializedPass tolerant;
    tolerant.m_NameIndices.Set("_Kept", 4);
    // Its tree has only the type and the name, so the read meets no name table and must leave the
    // entry set above in place.
    PassWithoutState bare;
    ASSERT_TRUE(ReadTolerantly(bare, tolerant));
    ASSERT_NE(tolerant.m_NameIndices.Find("_Kept"), nullptr);
}

} // namespace SerializedShaderTesting

/*
 * Tests the content build from source text to archive, serialized files and boot config. Most
 * tests build a small sample, find a file in the result, parse its bytes with the test parser and
 * check layout, types or references. Others read objects back through the engine's readers, so
 * that writer and reader are held to the same format. The parser yields object offsets relative to
 * the data section, and these must be added to its start before bytes are used. The final test
 * repeats the build of the game's content and compares it with the Data folder on disk.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Kavex/KavexScript.h"
#include "Runtime/Bootstrap/BootConfigData.h"
#include "Runtime/Serialize/SerializationCaching/ExternalMemoryCacheReader.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/QuarnVersion.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageFormat.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/tools/ContentBuilder/ContentTestSupport.h"

namespace
{
// Object offsets count from the data section and not from the file's start. With dataOffset 4096
// and byteStart 16, the object begins at byte 4112 of the file.
std::vector<uint8_t> ObjectBytes(const BuiltSerializedFile& file, const ParsedSerializedFile& parsed, size_t index)
{
    const auto begin = file.bytes.begin() + parsed.dataOffset + parsed.objects[index].byteStart;
    return std::vector<uint8_t>(begin, begin + parsed.objects[index].byteSize);
}

// The stored reference of a probe: its last 12 bytes.
std::pair<int32_t, int64_t> StoredTarget(const std::vector<uint8_t>& object)
{
    // The reference must be the object's last field, with the 4-byte file id ahead of the 8-byte
    // path id. The bytes are copied out because nothing promises that they are aligned for a
    // 64-bit read.
    int32_t fileID = 0;
    int64_t pathID = 0;
    memcpy(&fileID, object.data() + object.size() - 12, 4);
    memcpy(&pathID, object.data() + object.size() - 8, 8);
    return {fileID, pathID};
}

// Repeats the build within one process for each of three compression settings, since anything that
// varied between runs would also break the comparison with the Data folder at the end.
TEST_F(ContentBuildTest, EqualInputsGiveByteEqualOutput)
{
    for (uint32_t compression : {3u, 1u, 0u})
    {
        SCOPED_TRACE(compression);
        ASSERT_TRUE(BuildSample(compression)) << m_Error.ToString();
        // A copy is needed, because the second build writes into the same m_Result.
        const ContentBuildResult first = m_Result;
        ASSERT_TRUE(BuildSample(compression)) << m_Error.ToString();
        EXPECT_EQ(first.archive, m_Result.archive);
        EXPECT_EQ(first.bootConfig, m_Result.bootConfig);
    }
}

TEST_F(ContentBuildTest, TheGlobalManagersOfTheBuildSitAtTheirTableIndexPlusOne)
{
    ASSERT_TRUE(BuildSample()) << m_Error.ToString();
    const BuiltSerializedFile* managers = FindFile(m_Result, "globalgamemanagers");
    ASSERT_NE(managers, nullptr);
    std::vector<BuiltSerializedFile::Object> expected;
    // Builds the expected list from the manager table itself. The path id comes from the table
    // index and not from the position in the list, so a class left out leaves a gap: if index 1 is
    // skipped, index 0 has id 1 and index 2 has id 3.
    for (int32_t index = 0; index < kGlobalManagerCount; ++index)
    {
        const Type* type = FindTypeByNameGlobal(GetManagerClassName(index));
        // A class that is not registered here, is abstract or has no factory cannot be created, so
        // no object is expected for it.
        if (type && type->factory && !type->isAbstract)
            expected.push_back({index + 1, GetManagerClassName(index)});
    }
    ASSERT_EQ(managers->objects.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(managers->objects[i].pathID, expected[i].pathID);
        EXPECT_EQ(managers->objects[i].className, expected[i].className);
    }
    // The tag manager and the build settings are registered in every build.
    const auto has = [&](int64_t pathID, const char* name) {
        for (const auto& object : managers->objects)
        {
            if (object.pathID == pathID && object.className == name)
                return true;
        }
        return false;
    };
    // The loop above would also pass if one of these classes were not registered, as it would then
    // be missing on both sides. These checks rule that out.
    EXPECT_TRUE(has(kManagerTagManager + 1, "TagManager"));
    EXPECT_TRUE(has(kManagerBuildSettings + 1, "BuildSettings"));
    EXPECT_TRUE(has(kManagerKavexManager + 1, "KavexManager"));
}

// Script assets keep all five stored fields; each script component's type
// entry names its script through the file's script table, one entry per script.
TEST_F(ContentBuilderTest, ScriptComponentsNameTheirScriptsInTheFilesScriptTable)
{
    const char* const manifest = R"({"files": [
        {"name": "globalgamemanagers", "source": "managers.json", "globalManagers": true},
        {"name": "level0", "source": "level0.json"}]})";
    // The manager lists one script of its own file and one of level0, so references cross between
    // the two files in both directions.
    const char* const managers = R"([
        {"id": 6, "class": "KavexManager", "fields": {"m_Scripts": [{"ref": 40}, {"file": "level0", "ref": 30}],
                                                      "m_AssemblyNames": ["Game.dll"], "m_AssemblyTypes": [4]}},
        {"id": 40, "class": "KavexScript", "fields": {"m_Name": "Spinner", "m_ClassName": "Spinner", "m_AssemblyName": "Game.dll"}}
    ])";
    // The first and third components share script 30, the second uses script 40 from the other
    // file, and the fourth has none. That covers a local, a foreign, a repeated and an absent
    // script.
    const char* const level = R"([
        {"id": 30, "class": "KavexScript", "fields": {"m_Name": "Mover", "m_ClassName": "Outer/Mover", "m_Namespace": "Game",
                                                      "m_AssemblyName": "Game.dll", "m_ExecutionOrder": -3}},
        {"id": 1, "class": "KavexBehaviour", "fields": {"m_Script": {"ref": 30}}},
        {"id": 2, "class": "KavexBehaviour", "fields": {"m_Script": {"file": "globalgamemanagers", "ref": 40}}},
        {"id": 3, "class": "KavexBehaviour", "fields": {"m_Script": {"ref": 30}}},
        {"id": 4, "class": "KavexBehaviour"}
    ])";
    ASSERT_TRUE(Build(manifest, {{"managers.json", managers}, {"level0.json", level}})) << m_Error.ToString();
    const BuiltSerializedFile* file = FindFile(m_Result, "level0");
    ASSERT_NE(file, nullptr);
    ParsedSerializedFile parsed;
    ASSERT_TRUE(ParseSerializedFile(file->bytes, parsed));
    // The four components and the script asset, which is an ordinary object of the file. The count
    // is fatal because indices up to 4 are used below.
    ASSERT_EQ(parsed.objects.size(), 5u);
    // Objects ascend by id: the components 1..4, then the script 30.
    const auto typeOf = [&](size_t index) { return parsed.types[parsed.objects[index].typeIndex]; };
    // Script indices follow first use: component 1 brings in script 30 as entry 0, and component 2
    // brings in script 40 as entry 1.
    EXPECT_EQ(typeOf(0).scriptIndex, 0);
    EXPECT_EQ(typeOf(1).scriptIndex, 1);
    EXPECT_EQ(parsed.objects[2].typeIndex, parsed.objects[0].typeIndex) << "one entry per script";
    EXPECT_EQ(typeOf(3).scriptIndex, -1) << "no script, no script index";
    // The component without a script still has its class's id, and the script asset has a class of
    // its own, 115.
    EXPECT_EQ(typeOf(3).classID, 114);
    EXPECT_EQ(typeOf(4).classID, 115);
    EXPECT_EQ(parsed.scriptCount, 2);

    // The script table: {0, 30} in the file, then {1, 40} through the first external.
    ASSERT_EQ(parsed.externals.size(), 1u);
    EXPECT_EQ(parsed.externals[0].path, "globalgamemanagers");
    // File id 0 means the file itself, and a higher id n means externals[n - 1]. Thus {1, 40} is
    // object 40 of globalgamemanagers.
    const std::vector<std::pair<int32_t, int64_t>> expected = {{0, 30}, {1, 40}};
    EXPECT_EQ(parsed.scripts, expected);

    // The script's stored form: the name, then the five fields.
    BinaryReadTransfer reader(0, file->bytes.data() + parsed.dataOffset + parsed.objects[4].byteStart, parsed.objects[4].byteSize,
                              kMemTempAlloc);
    KavexScript* script = NewRegisteredObject<KavexScript>();
    script->VirtualTransfer(reader);
    // The reader covers this object alone, so its end position equals the object's size when
    // exactly the stored fields were consumed.
    EXPECT_EQ(reader.End(), parsed.objects[4].byteSize);
    EXPECT_STREQ(script->GetName(), "Mover");
    EXPECT_EQ(script->GetExecutionOrder(), -3);
    // The full name joins the namespace with a dot and keeps the slash of the nested class.
    EXPECT_EQ(script->GetScriptFullClassName(), "Game.Outer/Mover");
    EXPECT_EQ(script->GetAssemblyName(), "Game.dll");
}

// The player would refuse a transform whose parent does not list it: the build stops at it, naming it.
TEST_F(ContentBuilderTest, ATransformItsParentDoesNotListStopsTheBuildWithAnErrorNamingIt)
{
    const char* const manifest = R"({"files": [
        {"name": "globalgamemanagers", "source": "managers.json", "globalManagers": true},
        {"name": "level0", "source": "level0.json"}]})";
    // A valid parent and child pair, each naming the other. It is built first to show that the
    // later failure comes from the one change made to it.
    const char* const listed = R"([
    {"id": 1, "class": "GameObject", "fields": {"m_Component": [{"component": {"ref": 2}}], "m_Name": "Canvas"}},
    {"id": 2, "class": "RectTransform", "fields": {"m_GameObject": {"ref": 1}, "m_Children": [{"ref": 4}]}},
    {"id": 3, "class": "GameObject", "fields": {"m_Component": [{"component": {"ref": 4}}], "m_Name": "Panel"}},
    {"id": 4, "class": "RectTransform", "fields": {"m_GameObject": {"ref": 3}, "m_Father": {"ref": 2}}}
])";
    ASSERT_TRUE(Build(manifest, {{"managers.json", "[]"}, {"level0.json", listed}})) << m_Error.ToString();
    const std::string children = R"("m_Children": [{"ref": 4}])";
    std::string unlisted = listed;
    // Empties the parent's list of children and leaves the child's m_Father as it was. If the
    // searched text were no longer in the source, std::string::replace would throw and not pass
    // unnoticed.
    unlisted.replace(unlisted.find(children), children.size(), R"("m_Children": [])");
    EXPECT_FALSE(Build(manifest, {{"managers.json", "[]"}, {"level0.json", unlisted}}));
    EXPECT_EQ(m_Error.file, "level0.json");
    EXPECT_EQ(m_Error.line, 5);
    EXPECT_EQ(m_Error.message, "RectTransform 4 of 'Panel' names a parent whose m_Children does not list it");
}

// Checks the stored layout of every file of the sample, the built-in ones included if the result
// lists them, so expectations here must hold for any file without script components.
TEST_F(ContentBuildTest, SerializedFilesHaveTheWritersLayout)
{
    ASSERT_TRUE(BuildSample()) << m_Error.ToString();
    for (const BuiltSerializedFile& file : m_Result.files)
    {
        SCOPED_TRACE(file.name);
        ParsedSerializedFile parsed;
        ASSERT_TRUE(ParseSerializedFile(file.bytes, parsed));
        EXPECT_EQ(parsed.version, 20u);
        EXPECT_EQ(parsed.endianness, 0);
        EXPECT_EQ(parsed.fileSize, file.bytes.size());
        // The header takes 20 bytes, and the metadata follows it directly. The parser's own end
        // position must agree with the size stored in the header.
        EXPECT_EQ(parsed.metadataEnd, 20u + parsed.metadataSize) << "the metadata ends exactly at metadataSize";
        EXPECT_EQ(parsed.dataOffset % 16, 0u);
        // The data starts at a multiple of 16 and may not overlap the metadata. Metadata ending at
        // byte 121, for example, allows 128 as the earliest start.
        EXPECT_GE(parsed.dataOffset, 20u + parsed.metadataSize);
        EXPECT_EQ(parsed.engineVersion, kQuarnVersionText);
        EXPECT_EQ(parsed.platform, 9);
        EXPECT_EQ(parsed.hasTypeTrees, 1);
        EXPECT_EQ(parsed.scriptCount, 0) << "the sample holds no script components";
        EXPECT_EQ(parsed.referenceTypeCount, 0);
        EXPECT_EQ(parsed.userText, "");
        ASSERT_EQ(parsed.objects.size(), file.objects.size());
        for (size_t i = 0; i < parsed.objects.size(); ++i)
        {
            const ParsedSerializedFile::ObjectEntry& object = parsed.objects[i];
            EXPECT_EQ(object.pathID, file.objects[i].pathID);
            // The comparison with the previous entry is strict, so it rules out duplicate path ids
            // as well as a wrong order.
            if (i > 0)
            {
                EXPECT_GT(object.pathID, parsed.objects[i - 1].pathID);
            }
            EXPECT_EQ(object.metadataOffset % 4, 0u);
            // The alignment is that of the position in the file, so the data section's start is
            // added before the test.
            EXPECT_EQ((parsed.dataOffset + object.byteStart) % 8, 0u);
            // The offset is widened to 64 bits before the additions so that the sum cannot wrap
            // and slip under the file size.
            EXPECT_LE(uint64_t(parsed.dataOffset) + object.byteStart + object.byteSize, parsed.fileSize);
            // Fatal, because the tests use this index to pick an entry from the type table.
            ASSERT_LT(object.typeIndex, parsed.types.size());
        }
        for (const ParsedSerializedFile::TypeEntry& type : parsed.types)
        {
            EXPECT_EQ(type.stripped, 0);
            EXPECT_EQ(type.scriptIndex, -1);
            EXPECT_NE(std::vector<uint8_t>(type.typeHash, type.typeHash + 16), std::vector<uint8_t>(16, 0));
            ASSERT_GE(type.nodeCount, 1u);
            // The engine's reader takes every stored tree.
            TypeTree stored(kMemTypeTree);
            const uint8_t* cursor = file.bytes.data() + type.treeOffset;
            // The second argument marks the end of the metadata, which the tree must not run past.
            // The reader moves the cursor along as it reads, and the next check depends on that.
            EXPECT_TRUE(stored.Read(cursor, file.bytes.data() + 20 + parsed.metadataSize, 20, false));
            // The tree is 8 bytes followed by the block the parser kept in nodes. Ending anywhere
            // else would mean that reader and writer disagree on its length.
            EXPECT_EQ(cursor, file.bytes.data() + type.treeOffset + 8 + type.nodes.size());
        }
    }
}

TEST_F(ContentBuildTest, StoredTreesAreTheClassesRunningTrees)
{
    ASSERT_TRUE(BuildSample()) << m_Error.ToString();
    ParsedSerializedFile parsed;
    ASSERT_TRUE(ParseSerializedFile(FindFile(m_Result, "level0")->bytes, parsed));
    // Several objects of the same class share one entry, so level0 with its probes has a single
    // type.
    ASSERT_EQ(parsed.types.size(), 1u);
    EXPECT_EQ(parsed.types[0].classID, ContentProbe::kClassID);

    ContentProbe* probe = NewRegisteredObject<ContentProbe>();
    TypeTree tree(kMemTypeTree);
    // Builds the tree of the running class by sending a probe through its own transfer function,
    // the same function that reads and writes its data.
    TypeTreeBuildTransfer builder(tree, 0, probe, sizeof(ContentProbe));
    probe->VirtualTransfer(builder);
    const ParsedSerializedFile::TypeEntry& stored = parsed.types[0];
    // Both sizes are checked before the memory comparison, which would otherwise read past the
    // shorter buffer.
    ASSERT_EQ(stored.nodeCount, tree.GetNodes().size());
    ASSERT_EQ(stored.stringSize, tree.GetStringBuffer().size());
    EXPECT_EQ(memcmp(stored.nodes.data(), tree.GetNodes().data(), stored.nodeCount * 32), 0);
    // "m_Name" is a common name: its reference carries bit 31.
    TypeTreeNode name;
    // Nodes are 32 bytes each. The root comes first, so the node at offset 32 is the first field,
    // m_Name.
    memcpy(&name, stored.nodes.data() + 32, 32);
    uint32_t common = 0;
    ASSERT_TRUE(FindCommonStringReference("m_Name", common));
    // A common name is stored as a reference into a shared table and not as an offset into this
    // tree's own string buffer.
    EXPECT_EQ(name.m_FieldNameOffset, common);
    EXPECT_NE(common & kCommonStringReferenceBit, 0u);
}

TEST_F(ContentBuildTest, AStringFieldObjectReadsBackAtItsOffsetInTheFile)
{
    ASSERT_TRUE(BuildSample()) << m_Error.ToString();
    const BuiltSerializedFile& level = *FindFile(m_Result, "level0");
    ParsedSerializedFile parsed;
    ASSERT_TRUE(ParseSerializedFile(level.bytes, parsed));
    ASSERT_EQ(parsed.objects[0].pathID, 1);

    // Positions count from the file's start, as the file reader's do.
    ExternalMemoryCacheReader source(level.bytes.data(), level.bytes.size());
    // Reads from the whole file at the object's absolute position, unlike the tests that hand over
    // a cut-out object. This way padding that depends on the position is exercised as it is when
    // the player reads a file.
    ContentProbe* probe = NewRegisteredObject<ContentProbe>();
    BinaryReadTransfer reader(0);
    const uint64_t start = uint64_t(parsed.dataOffset) + parsed.objects[0].byteStart;
    reader.GetCachedReader().InitRead(&source, start, parsed.objects[0].byteSize);
    probe->VirtualTransfer(reader);
    EXPECT_FALSE(reader.HasFailed());
    // The end is therefore a file position too: the start plus the object's size.
    EXPECT_EQ(reader.End(), start + parsed.objects[0].byteSize);
    EXPECT_STREQ(probe->GetName(), "ab");
    EXPECT_EQ(probe->m_Count, -5);
    EXPECT_FALSE(probe->m_Enabled);
    EXPECT_EQ(probe->m_Byte, 3) << "silent fields keep the class's default";
    EXPECT_FLOAT_EQ(probe->m_Scale, 1.5f);
    EXPECT_STREQ(probe->m_Label.c_str(), "hello");
    ASSERT_EQ(probe->m_Values.size(), 3u);
    EXPECT_EQ(probe->m_Values[2], 30);
    ASSERT_EQ(probe->m_Items.size(), 2u);
    EXPECT_STREQ(probe->m_Items[0].name.c_str(), "x");
    EXPECT_EQ(probe->m_Items[0].weight, 4);
    EXPECT_STREQ(probe->m_Items[1].name.c_str(), "yz");
    EXPECT_EQ(probe->m_Items[1].weight, 0) << "fields of added elements start from zero";
}

// Reads each object of the sample build with the given reader kind, then
// writes it again and compares with the stored bytes.
class ObjectReadBackTest : public ContentBuildTest
{
protected:
    // Builds the sample once, then for each stored object creates an empty one of its class, lets
    // the callback fill it, and compares what it writes with the stored bytes. The callback is the
    // only part that differs between the two tests using this.
    template <class ReadObject>
    void ExpectEveryObjectReadsBackEqual(ReadObject readObject)
    {
        ASSERT_TRUE(BuildSample()) << m_Error.ToString();
        for (const BuiltSerializedFile& file : m_Result.files)
        {
            ParsedSerializedFile parsed;
            ASSERT_TRUE(ParseSerializedFile(file.bytes, parsed));
            for (size_t i = 0; i < parsed.objects.size(); ++i)
            {
                SCOPED_TRACE(file.name + " " + std::to_string(parsed.objects[i].pathID));
                const Type* type = FindTypeByNameGlobal(file.objects[i].className.c_str());
                ASSERT_NE(type, nullptr);
                Object* object = Object::Produce(type, type, 0, kMemBaseObject, kCreateRegistered);
                // An ASSERT failing inside the callback ends only the callback, so the comparison
                // on the next line still runs and may report a second failure for the same object.
                readObject(*object, file, parsed, i);
                ExpectWritesTheStoredBytes(*object, ObjectBytes(file, parsed, i));
                DestroySingleObject(object);
            }
        }
    }

    static void ExpectWritesTheStoredBytes(Object& object, const std::vector<uint8_t>& stored)
    {
        // A reference read with file-local identifiers clear keeps its file
        // id and drops its path id, so the probes' last 8 bytes are left out.
        dynamic_array<uint8_t> again(kMemTempAlloc);
        {
            // The inner scope destroys the writer before its output is measured.
            BinaryWriteTransfer writer(0, again);
            object.VirtualTransfer(writer);
        }
        // Only the comparison of contents is shortened for probes. The size check below still
        // covers the full object, so a field lost on the way is noticed.
        const size_t compared = object.GetType() == ContentProbe::GetClassType() ? stored.size() - 8 : stored.size();
        // This must hold before std::equal, which reads as many bytes from the second buffer as
        // from the first without knowing its length.
        ASSERT_EQ(again.size(), stored.size());
        EXPECT_TRUE(std::equal(stored.begin(), stored.begin() + compared, again.begin()));
    }
};

TEST_F(ObjectReadBackTest, EveryObjectReadsBackEqualThroughTheBinaryReader)
{
    // This reader takes the fields in the order the class transfers them and uses no stored tree.
    // Ending exactly at the object's size shows that nothing was left over.
    ExpectEveryObjectReadsBackEqual([](Object& object, const BuiltSerializedFile& file, const ParsedSerializedFile& parsed, size_t i) {
        const std::vector<uint8_t> stored = ObjectBytes(file, parsed, i);
        BinaryReadTransfer reader(0, stored.data(), stored.size());
        object.VirtualTransfer(reader);
        EXPECT_FALSE(reader.HasFailed());
        EXPECT_EQ(reader.End(), stored.size());
    });
}

TEST_F(ObjectReadBackTest, EveryObjectReadsBackEqualThroughTheTolerantReaderAgainstTheStoredTree)
{
    // This reader is guided by the tree stored in the file, so a wrong tree shows here even when
    // the object's bytes are right.
    ExpectEveryObjectReadsBackEqual([](Object& object, const BuiltSerializedFile& file, const ParsedSerializedFile& parsed, size_t i) {
        const ParsedSerializedFile::TypeEntry& type = parsed.types[parsed.objects[i].typeIndex];
        TypeTree stored(kMemTypeTree);
        const uint8_t* cursor = file.bytes.data() + type.treeOffset;
        ASSERT_TRUE(stored.Read(cursor, file.bytes.data() + 20 + parsed.metadataSize, 20, false));
        const uint64_t start = uint64_t(parsed.dataOffset) + parsed.objects[i].byteStart;
        const uint64_t size = parsed.objects[i].byteSize;
        // The source covers the whole file, as start is an absolute position in it.
        ExternalMemoryCacheReader source(file.bytes.data(), file.bytes.size());
        SafeBinaryRead reader;
        reader.Init(stored.Root(), static_cast<int64_t>(start), static_cast<int64_t>(size), 0, kMemSerialization)
            .InitRead(&source, start, size);
        object.VirtualTransfer(reader);
        EXPECT_FALSE(reader.HasFailed());
    });
}

TEST_F(ContentBuildTest, ReferencesAreStoredFileLocalWithExternalsByPlainName)
{
    ASSERT_TRUE(BuildSample()) << m_Error.ToString();
    const BuiltSerializedFile& level = *FindFile(m_Result, "level0");
    ParsedSerializedFile parsed;
    ASSERT_TRUE(ParseSerializedFile(level.bytes, parsed));
    // Objects 1, 5, 6, 9 in path-id order.
    EXPECT_EQ(StoredTarget(ObjectBytes(level, parsed, 0)), std::make_pair(0, int64_t(0)));
    // File id 1 is the first external, sharedassets0.assets, and 4 is the object's id there. The
    // null reference of the object before it is stored as zero for both ids.
    EXPECT_EQ(StoredTarget(ObjectBytes(level, parsed, 1)), std::make_pair(1, int64_t(4)));
    EXPECT_EQ(StoredTarget(ObjectBytes(level, parsed, 2)), std::make_pair(2, int64_t(7)));
    // File id 0 points into level0 itself, so this is its own object 1 and needs no external.
    EXPECT_EQ(StoredTarget(ObjectBytes(level, parsed, 3)), std::make_pair(0, int64_t(1)));
    ASSERT_EQ(parsed.externals.size(), 2u);
    EXPECT_EQ(parsed.externals[0].path, "sharedassets0.assets");
    // The built-in resources are referred to with a library/ prefix that the archive's node of
    // that file does not have.
    EXPECT_EQ(parsed.externals[1].path, "library/quarn default resources");
    for (const ParsedSerializedFile::External& external : parsed.externals)
    {
        EXPECT_EQ(external.empty, "");
        EXPECT_EQ(external.type, 0);
        EXPECT_EQ(std::vector<uint8_t>(external.guid, external.guid + 16), std::vector<uint8_t>(16, 0));
    }
    ParsedSerializedFile shared;
    ASSERT_TRUE(ParseSerializedFile(FindFile(m_Result, "sharedassets0.assets")->bytes, shared));
    // File ids are local to each file. Here 1 means level0, although within level0 the same number
    // means sharedassets0.assets, and the two files may refer to each other.
    EXPECT_EQ(StoredTarget(ObjectBytes(*FindFile(m_Result, "sharedassets0.assets"), shared, 0)), std::make_pair(1, int64_t(1)));
    ASSERT_EQ(shared.externals.size(), 1u);
    EXPECT_EQ(shared.externals[0].path, "level0");
}

TEST_F(ContentBuildTest, TheArchiveHoldsTheBuiltinsAndADirectoryNodePerFolder)
{
    // The manifest gives one empty file, so everything else in the archive was added by the build
    // itself.
    ASSERT_TRUE(Build(R"({"files": [{"name": "level0"}]})", {}));
    ArchiveStorageLayout layout;
    ASSERT_TRUE(ReadArchiveLayout(m_Result.archive, layout));
    EXPECT_EQ(layout.header.signature, "QuarnFS");
    EXPECT_EQ(layout.header.version, 6u);
    EXPECT_EQ(layout.header.engineVersionText, kQuarnVersionText);
    EXPECT_EQ(layout.header.totalSize, m_Result.archive.size());
    // The low six bits are masked off and may hold anything; of the remaining bits only 0x40 may
    // be set.
    EXPECT_EQ(layout.header.flags & ~0x3Fu, 0x40u);
    const struct
    {
        const char* path;
        uint32_t flags;
    } expected[] = {{"level0", 4}, {"Resources", 1}, {"Resources/quarn_builtin_extra", 4}, {"quarn default resources", 4}};
    // The exact count means that no further node may appear, and the loop below relies on it when
    // indexing.
    ASSERT_EQ(layout.nodes.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        EXPECT_EQ(layout.nodes[i].path, expected[i].path);
        EXPECT_EQ(layout.nodes[i].flags, expected[i].flags);
    }
    // The folder has a node of its own, ahead of the file inside it, but holds no bytes.
    EXPECT_EQ(layout.nodes[1].size, 0u);
}

// Goes beyond parsing the layout: the data folder is written to disk and each node is opened by
// name through the engine's archive file system.
TEST_F(ContentBuildTest, EachNodeOpensThroughTheArchiveFileSystemWithTheBytesWritten)
{
    for (uint32_t compression : {3u, 1u})
    {
        SCOPED_TRACE(compression);
        ASSERT_TRUE(BuildSample(compression)) << m_Error.ToString();
        std::string error;
        // Each compression setting gets its own folder, so the second pass cannot read the archive
        // of the first.
        const std::string data = m_Folder.Path() + "/Data" + std::to_string(compression);
        ASSERT_TRUE(WriteDataFolder(m_Result, data, error)) << error;
        std::vector<std::string> names;
        for (const BuiltSerializedFile& file : m_Result.files)
            names.push_back(file.name);
        const auto nodes = ReadNodesThroughArchiveFileSystem(data + "/data.quarn3d", names);
        ASSERT_EQ(nodes.size(), m_Result.files.size());
        // The nodes come back in the order the names were asked for, which is the order of
        // m_Result.files, so one index serves both.
        for (size_t i = 0; i < nodes.size(); ++i)
            EXPECT_EQ(nodes[i].second, m_Result.files[i].bytes) << nodes[i].first;
    }
}

TEST_F(ContentBuildTest, BootConfigHoldsKeyValueLinesThatParseBack)
{
    ASSERT_TRUE(BuildSample()) << m_Error.ToString();
    // A key with two values is written as two lines, in the order given, and the parser finds them
    // again as values 0 and 1.
    EXPECT_EQ(m_Result.bootConfig, "gfx-enable-gfx-jobs=1\ngfx-jobs-sync=640\ngfx-jobs-sync=480\n");
    BootConfigData config;
    config.Parse(nullptr, 0, m_Result.bootConfig.c_str());
    EXPECT_STREQ(config.GetValue("gfx-enable-gfx-jobs"), "1");
    EXPECT_EQ(config.GetValueCount("gfx-jobs-sync"), 2u);
    EXPECT_STREQ(config.GetValue("gfx-jobs-sync", 1), "480");
}

// The Data folder the build made for the tests (a CTest fixture) equals
// what this process builds from the same sources.
TEST_F(ContentBuilderTest, TheBuildsDataFolderMatchesAFreshBuildOfGameContent)
{
    const char* data = getenv("QUARN_TEST_DATA");
    const char* content = getenv("QUARN_CONTENT_SOURCE");
    if (!data || !content)
        GTEST_SKIP() << "run through ctest, which builds the Data folder first";
    // The game's scenes hold script fields: their classes come from the domain.
    ASSERT_NE(EnsureKavexTestDomain(), nullptr);
    ContentBuildOptions options;
    options.contentFolder = content;
    ASSERT_TRUE(BuildContent(options, m_Result, m_Error)) << m_Error.ToString();
    // Reads the file in binary mode as one string. A missing file gives an empty string, which
    // then fails the comparison with the built archive.
    const auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    };
    const std::string archive = read(std::string(data) + "/data.quarn3d");
    // Equality of whole archives works only because equal inputs give equal bytes, so a change to
    // builder or sources requires the Data folder to be built again.
    EXPECT_EQ(archive, std::string(m_Result.archive.begin(), m_Result.archive.end()));
    EXPECT_EQ(read(std::string(data) + "/boot.config"), m_Result.bootConfig);
    // Confirms that the compared build really contains the managers, the first level and both
    // built-in resource files.
    for (const char* name : {"globalgamemanagers", "level0", "Resources/quarn_builtin_extra", "quarn default resources"})
        EXPECT_NE(FindFile(m_Result, name), nullptr) << name;
}
}

// Serialized files: opening results and messages, the metadata of every
// format version, type entries and their substitutions, the checks on
// malformed metadata, and reading single objects.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Serialize/SerializationCaching/ExternalMemoryCacheReader.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/StoredClassTypes.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeCache.h"
#include "tests/Runtime/Serialize/TransferFunctions/StoredLayout.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"
#include "tests/Support/SerializedFileWriter.h"
#include "tests/Support/SerializedProbe.h"

namespace
{
// The name given to InitializeRead for files in memory. The expected messages below quote it, so
// changing it means changing them.
constexpr const char* kPath = "mem.assets";

// A file opened from bytes held by the test.
class OpenedFile
{
public:
    // Members are initialised in the order they are declared, so m_Bytes is filled before m_Reader
    // takes its address and size. Moving m_Reader above m_Bytes would give it an unfilled vector.
    explicit OpenedFile(std::vector<uint8_t> bytes, uint32_t options = 0)
        : m_Bytes(std::move(bytes)), m_Reader(m_Bytes.data(), m_Bytes.size()), m_File(SerializedFile::Create(kMemSerialization))
    {
        // The result is kept and not checked here, because many tests open files that must be
        // refused.
        m_Result = m_File->InitializeRead(&m_Reader, kPath, options);
    }
    // Runs before the members are destroyed, so the file lets go while its reader and bytes still
    // exist.
    ~OpenedFile() { m_File->Release(); }
    // A copy would release the same file twice, and its reader would point into the other object's
    // bytes.
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;

    int32_t Result() const { return m_Result; }
    SerializedFile& File() { return *m_File; }
    const SerializedFileTables& Tables() const { return m_File->GetTables(); }

private:
    std::vector<uint8_t> m_Bytes;
    ExternalMemoryCacheReader m_Reader;
    SerializedFile* m_File;
    int32_t m_Result;
};

// Gives each test a registered probe class, fresh probe counters and the tree of the running probe
// class. The helpers below build files from that tree, so a test gets a stored layout equal to the
// running one unless it replaces the tree.
class SerializedFileTest : public ObjectModelTest
{
protected:
    void RegisterTestClasses() override { RegisterSerializedProbe(); }
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        SerializedProbe::ResetCounters();
        m_Tree = std::make_unique<TypeTree>(kMemTypeTree);
        BuildProbeTree(*m_Tree);
    }
    void TearDown() override
    {
        m_Tree.reset();
        // Former class ids are kept outside the fixture, so one added by a test would otherwise
        // still apply in the next.
        ResetFormerClassIDsForTests();
        ObjectModelTest::TearDown();
    }

    // One probe type and the given objects (pathIDs 1, 2, ...).
    SerializedFileWriterInput ProbeFile(uint32_t version, int objects = 2)
    {
        SerializedFileWriterInput input;
        input.version = version;
        SerializedFileWriterType type;
        type.classID = kSerializedProbeClassID;
        // The input holds a plain pointer to the fixture's tree, which stays valid until TearDown.
        type.tree = m_Tree.get();
        input.types.push_back(type);
        for (int i = 0; i < objects; ++i)
        {
            SerializedFileWriterObject object;
            object.pathID = i + 1;
            // An index into the types from version 16 on, the class id before. Tests that change
            // types[0].classID in an older file must change this as well.
            object.type = version >= 16 ? 0 : kSerializedProbeClassID;
            object.classID = static_cast<int16_t>(kSerializedProbeClassID);
            // The first object gets level 10 and weight 0.5, the second level 11 and weight 1.0.
            // Later tests tell the objects apart by these values.
            object.data = WriteProbeData("probe", 10 + i, 0.5f * static_cast<float>(i + 1));
            input.objects.push_back(object);
        }
        return input;
    }
    // The same two probes as the content builder writes them.
    std::vector<uint8_t> CurrentProbeFile() const
    {
        return WriteProbeFile(*m_Tree, {{1, WriteProbeData("probe", 10, 0.5f)}, {2, WriteProbeData("probe", 11, 1.0f)}});
    }

    std::unique_ptr<TypeTree> m_Tree;
};

TEST_F(SerializedFileTest, OpeningResultsAndTheirMessages)
{
    struct Case
    {
        const char* name;
        uint32_t version;
        // 0 keeps the whole file.
        size_t truncateTo;
        int32_t result;
        const char* message;
        // The line that names the failed check before the general message.
        const char* check;
    };
    const Case cases[] = {
        {"current", 20, 0, kSerializedFileOpened, nullptr, nullptr},
        {"newer", 21, 0, kSerializedFileNewerVersion,
         "Failed to load 'mem.assets' because it was serialized with a newer version of Quarn. (Has a higher SerializedFile version)", nullptr},
        {"version 1", 1, 0, kSerializedFileInvalid, "Unknown error occurred while loading 'mem.assets'.",
         "The serialized file 'mem.assets' is invalid: format version 1 is not readable."},
        {"short header", 20, 19, kSerializedFileInvalid, "Unknown error occurred while loading 'mem.assets'.",
         "The serialized file 'mem.assets' is invalid: the file is shorter than its 20-byte header."},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = WriteSerializedFile(ProbeFile(20));
        // The version is at offset 8 of the header and is big-endian. Only this number changes, so
        // the rest is still laid out as version 20 and the result depends on the version check
        // alone.
        PatchU32(bytes, 8, c.version, true);
        if (c.truncateTo)
            bytes.resize(c.truncateTo);
        ScopedLogCapture capture;
        OpenedFile file(bytes);
        EXPECT_EQ(c.result, file.Result()) << c.name;
        if (c.message)
        {
            // A failed check logs its own line first and the general message second; a file that
            // is too new logs just the general one.
            ASSERT_EQ(c.check ? 2u : 1u, capture.Count()) << c.name;
            if (c.check)
            {
                EXPECT_EQ(c.check, capture.Entry(0).message) << c.name;
            }
            EXPECT_EQ(c.message, capture.Entry(capture.Count() - 1).message) << c.name;
        }
        else
        {
            EXPECT_EQ(0u, capture.Count()) << c.name;
        }
    }
}

// Opens by path, not through a memory reader, at the two lengths on either side of the size limit.
// The file is written small and then lengthened, so no 4 GB reach the disk.
TEST_F(SerializedFileTest, SparseFilesAtTheSizeLimit)
{
    char pattern[] = "/tmp/serfile-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    const std::string path = std::string(pattern) + "/big.assets";
    SerializedFileWriterInput input = ProbeFile(20, 0);
    std::vector<uint8_t> bytes = WriteSerializedFile(input);
    // The file size at offset 4 is set to 4294967294, which matches the first length below. Left
    // at the small size, the header would not agree with the lengthened file.
    PatchU32(bytes, 4, 0xFFFFFFFEu, true);
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const struct
    {
        // 0xFFFFFFFE is the largest length that opens. 0xFFFFFFFF, one byte more, is already
        // refused, with a result of its own and not the general invalid one.
        off_t length;
        int32_t result;
    } cases[] = {{0xFFFFFFFEll, kSerializedFileOpened}, {0xFFFFFFFFll, kSerializedFileTooLarge}};
    for (const auto& c : cases)
    {
        ASSERT_EQ(0, truncate(path.c_str(), c.length));
        ScopedLogCapture capture;
        SerializedFile* file = SerializedFile::Create(kMemSerialization);
        EXPECT_EQ(c.result, file->InitializeRead(path.c_str(), ResourceImageGroup{}, 7168, false, 0)) << c.length;
        if (c.result == kSerializedFileTooLarge)
        {
            ASSERT_EQ(1u, capture.Count());
            // The size is printed in units of 2^30 bytes, so 4294967295 is rounded to 4.00 GB. The
            // exact count in brackets tells it from the lengths nearby.
            EXPECT_NE(std::string::npos, capture.Entry(0).message.find("Serialized file size of 4.00 GB (4294967295 bytes) exceeds maximum. File name: '" + path));
            EXPECT_NE(std::string::npos, capture.Entry(0).message.find("Serialized files over 4.00 GB (4294967295 bytes) cannot"));
        }
        else
        {
            EXPECT_EQ(0u, capture.Count());
        }
        file->Release();
    }
    std::filesystem::remove_all(pattern);
}

// Writes and reads the same two probes in each version from 2 to 20 but 3. The stored tree equals
// the running one in all of them, so the direct read must be taken and no message logged.
TEST_F(SerializedFileTest, EveryVersionReadsItsProbes)
{
    for (uint32_t version = 2; version <= 20; ++version)
    {
        // Version 3 trees store no meta flags, so no alignment: they never
        // equal a running tree and their data has another layout.
        if (version == 3)
            continue;
        SCOPED_TRACE(version);
        ScopedLogCapture capture;
        OpenedFile file(WriteSerializedFile(ProbeFile(version)));
        ASSERT_EQ(kSerializedFileOpened, file.Result());
        ASSERT_EQ(2u, file.Tables().m_Objects.size());
        EXPECT_EQ(SerializedProbe::GetClassType(), file.File().GetClassOfObject(2));
        // Asking for a pathID the file does not have gives null and is no error; the capture stays
        // empty.
        EXPECT_EQ(nullptr, file.File().GetClassOfObject(3));
        SerializedProbe* probe = NewRegisteredObject<SerializedProbe>();
        const SerializedReadResult read = file.File().ReadObject(2, true, true, *probe);
        // Object 2 is the one with i = 1 in ProbeFile: level 10 + 1 and weight 0.5 * 2.
        EXPECT_EQ(11, probe->m_Level);
        EXPECT_EQ(1.0f, probe->m_Weight);
        EXPECT_STREQ("probe", probe->GetName());
        // Follows from the third argument of ReadObject. ReadingObjects passes false there and
        // gets an object that is not persistent.
        EXPECT_TRUE(probe->IsPersistent());
        EXPECT_FALSE(read.usedTolerantRead) << "the stored tree is the running one";
        // The result points at the file's own tree, not at a copy, so it is of use only while the
        // file is open.
        EXPECT_EQ(file.Tables().m_Types[0].m_StoredTree, read.storedTree);
        EXPECT_EQ(0u, capture.Count());
        DestroySingleObject(probe);
    }
}

// Small changes to a valid input that lie just inside or just outside what is accepted. An
// accepted file must open without any message, and a refused one must end with the general
// message.
TEST_F(SerializedFileTest, MetadataEdgeCases)
{
    struct Case
    {
        const char* name;
        uint32_t version;
        // A plain function pointer, so these lambdas cannot capture anything.
        void (*edit)(SerializedFileWriterInput&);
        bool opens;
        // Null for a case that is refused means that the line before the general message is not
        // compared.
        const char* message;
    };
    // With trees stored, any engine version text opens. Without them the text must match, unless
    // the file has no objects. The version 14 texts of 1 to 4 characters move the data after them
    // through all four offsets modulo 4. In version 15 the stripped flag is stored per object, and
    // two objects of one type must agree on it.
    const Case cases[] = {
        {"v16 without types", 16, [](SerializedFileWriterInput& in) { in.types.clear(); in.objects.clear(); }, true, nullptr},
        {"v15 without types", 15, [](SerializedFileWriterInput& in) { in.types.clear(); in.objects.clear(); }, false,
         "Unable to load type information from this file."},
        {"object one byte past the file", 20, [](SerializedFileWriterInput& in) { in.objects[1].byteSizeOverride = int64_t(in.objects[1].data.size()) + 1; }, false, nullptr},
        {"spare byte after the user text", 20, [](SerializedFileWriterInput& in) { in.metadataTail.push_back(0); }, false, nullptr},
        {"other build target", 20, [](SerializedFileWriterInput& in) { in.targetPlatform = 5; }, false,
         "The file can not be loaded because it was created for another build target that is not compatible with this "
         "platform.\nPlease make sure to build DerudOzivara using the build target platform that it is used by.\nFile's Build target is: 5\n"},
        {"trees: any engine version", 20, [](SerializedFileWriterInput& in) { in.engineVersion = "0.1\n3"; }, true, nullptr},
        {"no trees, own version", 20, [](SerializedFileWriterInput& in) { in.hasTypeTrees = false; }, true, nullptr},
        {"no trees, no objects", 20, [](SerializedFileWriterInput& in) { in.hasTypeTrees = false; in.objects.clear(); in.engineVersion = "x"; }, true, nullptr},
        {"no trees, line break and 2", 20, [](SerializedFileWriterInput& in) { in.hasTypeTrees = false; in.engineVersion = "anything\n2"; }, false, nullptr},
        {"v14 text of 1", 14, [](SerializedFileWriterInput& in) { in.engineVersion = "a"; }, true, nullptr},
        {"v14 text of 2", 14, [](SerializedFileWriterInput& in) { in.engineVersion = "ab"; }, true, nullptr},
        {"v14 text of 3", 14, [](SerializedFileWriterInput& in) { in.engineVersion = "abc"; }, true, nullptr},
        {"v14 text of 4", 14, [](SerializedFileWriterInput& in) { in.engineVersion = "abcd"; }, true, nullptr},
        {"v15 stripped objects", 15, [](SerializedFileWriterInput& in) { in.objects[0].stripped = 1; in.objects[1].stripped = 1; }, true, nullptr},
        {"v15 stripped flags differ", 15, [](SerializedFileWriterInput& in) { in.objects[1].stripped = 1; }, false,
         "Invalid serialized file. File: \"mem.assets\""},
    };
    for (const Case& c : cases)
    {
        SerializedFileWriterInput input = ProbeFile(c.version);
        // Changed before writing, so the writer lays out all offsets around the new values. Damage
        // to finished bytes is left to MalformedMetadataIsRefused.
        c.edit(input);
        ScopedLogCapture capture;
        OpenedFile file(WriteSerializedFile(input));
        EXPECT_EQ(c.opens, file.Result() == kSerializedFileOpened) << c.name;
        if (c.opens)
        {
            EXPECT_EQ(input.objects.size(), file.Tables().m_Objects.size()) << c.name;
            EXPECT_EQ(0u, capture.Count()) << c.name;
            continue;
        }
        ASSERT_GE(capture.Count(), 1u) << c.name;
        EXPECT_EQ("Unknown error occurred while loading 'mem.assets'.", capture.Entry(capture.Count() - 1).message) << c.name;
        if (c.message)
        {
            ASSERT_EQ(2u, capture.Count()) << c.name;
            EXPECT_EQ(c.message, capture.Entry(0).message) << c.name;
        }
    }
}

// Opens the same bytes twice, first as an ordinary file, which is refused for its engine version,
// then with the option for built-in resources, which leaves that check out.
TEST_F(SerializedFileTest, WithoutTypeTreesOnlyTheEnginesOwnVersionIsRead)
{
    SerializedFileWriterInput input = ProbeFile(20);
    input.hasTypeTrees = false;
    input.engineVersion = "2019.1\n2";
    ScopedLogCapture capture;
    OpenedFile file(WriteSerializedFile(input));
    EXPECT_EQ(kSerializedFileInvalid, file.Result());
    ASSERT_EQ(2u, capture.Count());
    // A find result of 0 means the message starts with this text. The expected version after it is
    // left open, so the test does not depend on the engine's number.
    EXPECT_EQ(0u, capture.Entry(0).message.find("Invalid serialized file version. File: \"mem.assets\". Expected version: "));
    EXPECT_NE(std::string::npos, capture.Entry(0).message.find(". Actual version: 2019.1\n2."));
    OpenedFile builtin(WriteSerializedFile(input), kBuiltinResourcesFileOption);
    EXPECT_EQ(kSerializedFileOpened, builtin.Result()) << "the built-in resource files are not checked";
}

// Each case breaks one number of a valid file; every one must be refused.
TEST_F(SerializedFileTest, MalformedMetadataIsRefused)
{
    struct Case
    {
        const char* name;
        // Changes the input before it is written, for faults the writer can lay out itself. The
        // patch then works on the finished bytes, for numbers the writer would not produce.
        void (*edit)(SerializedFileWriterInput&);
        void (*patch)(std::vector<uint8_t>&, const SerializedFileLayout&);
    };
    // Stand in for the half a case does not use, so the loop can call both without testing for
    // null.
    const auto none = [](SerializedFileWriterInput&) {};
    const auto untouched = [](std::vector<uint8_t>&, const SerializedFileLayout&) {};
    // The numbers miss by as little as possible where they can. A metadata size of b.size() - 19
    // ends at b.size() + 1 once the 20 header bytes are added, one byte past the file. A data
    // offset of 20 + metadataSize - 1 points at the last metadata byte. One type or one script
    // allows just index 0, and one external makes script file 2 the first that is not listed.
    const Case cases[] = {
        {"metadata larger than the file", none, [](std::vector<uint8_t>& b, const SerializedFileLayout&) { PatchU32(b, 0, uint32_t(b.size()) - 19, true); }},
        {"data inside the metadata", none, [](std::vector<uint8_t>& b, const SerializedFileLayout& l) { PatchU32(b, 12, uint32_t(20 + l.metadataSize - 1), true); }},
        {"file size past the bytes", none, [](std::vector<uint8_t>& b, const SerializedFileLayout&) { PatchU32(b, 4, uint32_t(b.size()) + 1, true); }},
        {"data offset past the file", none, [](std::vector<uint8_t>& b, const SerializedFileLayout&) { PatchU32(b, 12, uint32_t(b.size()) + 1, true); }},
        {"endianness 2", none, [](std::vector<uint8_t>& b, const SerializedFileLayout&) { b[16] = 2; }},
        {"negative type count", none, [](std::vector<uint8_t>& b, const SerializedFileLayout& l) { PatchU32(b, l.typeCountField, 0xFFFFFFFFu, false); }},
        {"huge type count", none, [](std::vector<uint8_t>& b, const SerializedFileLayout& l) { PatchU32(b, l.typeCountField, 0x7FFFFFFFu, false); }},
        {"huge object count", none, [](std::vector<uint8_t>& b, const SerializedFileLayout& l) { PatchU32(b, l.objectCountField, 1000000u, false); }},
        {"huge external count", none, [](std::vector<uint8_t>& b, const SerializedFileLayout& l) { PatchU32(b, l.externalCountField, 0x10000000u, false); }},
        {"wrapping byte start", none, [](std::vector<uint8_t>& b, const SerializedFileLayout& l) { PatchU32(b, l.byteStartFields[1], 0xFFFFFFF0u, false); }},
        {"type index past the types", [](SerializedFileWriterInput& in) { in.objects[1].type = 1; }, untouched},
        {"script index past the scripts", [](SerializedFileWriterInput& in) { in.types[0].scriptIndex = 1; in.scripts.push_back({0, 5}); }, untouched},
        {"pathIDs descending", [](SerializedFileWriterInput& in) { in.objects[0].pathID = 3; }, untouched},
        {"pathIDs repeated", [](SerializedFileWriterInput& in) { in.objects[1].pathID = 1; }, untouched},
        {"script in a file not listed", [](SerializedFileWriterInput& in) { in.types[0].scriptIndex = 0; in.scripts.push_back({2, 5}); in.externals.push_back({"sharedassets0.assets", {}, 0}); }, untouched},
        {"text without its end", [](SerializedFileWriterInput& in) { in.engineVersion = std::string(5000, 'v'); }, untouched},
    };
    for (const Case& c : cases)
    {
        SerializedFileWriterInput input = ProbeFile(20);
        c.edit(input);
        SerializedFileLayout layout;
        // The layout belongs to this one write. The edits move the fields, so offsets from another
        // case would patch the wrong bytes.
        std::vector<uint8_t> bytes = WriteSerializedFile(input, &layout);
        c.patch(bytes, layout);
        ScopedLogCapture capture;
        OpenedFile file(bytes);
        EXPECT_EQ(kSerializedFileInvalid, file.Result()) << c.name;
        // One line names the failed check, then the general message.
        ASSERT_EQ(2u, capture.Count()) << c.name;
        EXPECT_EQ(0u, capture.Entry(0).message.find("The serialized file 'mem.assets' is invalid: ")) << c.name;
        EXPECT_EQ("Unknown error occurred while loading 'mem.assets'.", capture.Entry(1).message) << c.name;
        // A refused file must not leave part of its objects behind, also where the fault lies
        // after the object list.
        EXPECT_TRUE(file.Tables().m_Objects.empty()) << c.name;
    }
}

// Four type entries in one file without objects: the probe, a class 114 entry, the probe with a
// script, and an id no class has. Shows which of them carry a script hash and what m_Differs says
// before any object is read.
TEST_F(SerializedFileTest, TypeEntriesHashesAndDifferingMark)
{
    SerializedFileWriterInput input = ProbeFile(20, 0);
    input.types.push_back({114, false, -1, m_Tree.get()});
    input.types.push_back({kSerializedProbeClassID, false, 0, m_Tree.get()});
    // An unknown id does not stop the file from opening. The entry gets a type that carries the
    // id.
    input.types.push_back({0x7C90B5B3, false, -1, m_Tree.get()});
    input.scripts.push_back({0, 9});
    OpenedFile file(WriteSerializedFile(input));
    ASSERT_EQ(kSerializedFileOpened, file.Result());
    const auto& types = file.Tables().m_Types;
    ASSERT_EQ(4u, types.size());
    EXPECT_EQ(Hash128(), types[0].m_ScriptHash) << "no script: no script hash";
    EXPECT_NE(Hash128(), types[0].m_TypeHash);
    // This entry has no script index, yet its class alone makes the file store a script hash.
    EXPECT_NE(Hash128(), types[1].m_ScriptHash) << "class 114";
    EXPECT_NE(Hash128(), types[2].m_ScriptHash) << "a script index";
    // -1 means not compared yet. The first read settles it, as RunningTreeIsBuiltOncePerTypeEntry
    // shows with 0 for an equal tree. For the unknown class it is 1 from the start.
    EXPECT_EQ(-1, types[0].m_Differs);
    EXPECT_EQ(1, types[3].m_Differs);
    EXPECT_EQ(0x7C90B5B3, types[3].m_ClassType->persistentTypeID) << "a placeholder for an unknown id";
}

TEST_F(SerializedFileTest, OldFilesSubstituteTypesFromTheObjects)
{
    // Entry 0 names script types (no class), entry 1 another class; objects of
    // the probe class take over entry 0 and get their own entry beside entry 1.
    SerializedFileWriterInput input = ProbeFile(15);
    // In version 15 the type of an object is the class id of its entry, while classID names its
    // real class. The objects below keep the probe's classID, so the two disagree and opening must
    // sort it out.
    input.types[0].classID = -7;
    input.types.push_back({5402, false, -1, m_Tree.get()});
    input.objects[0].type = -7;
    input.objects[1].type = 5402;
    OpenedFile file(WriteSerializedFile(input));
    ASSERT_EQ(kSerializedFileOpened, file.Result());
    const auto& types = file.Tables().m_Types;
    const auto& objects = file.Tables().m_Objects;
    // Two entries were stored. The third is added at the end, so the indexes of the first two stay
    // valid.
    ASSERT_EQ(3u, types.size());
    EXPECT_EQ(0, objects[0].typeIndex);
    EXPECT_EQ(SerializedProbe::GetClassType(), types[0].m_ClassType);
    // An entry that took over another class is marked as not comparable, while the untouched entry
    // 1 below stays comparable.
    EXPECT_FALSE(types[0].m_Comparable);
    EXPECT_EQ(2, objects[1].typeIndex);
    EXPECT_EQ(SerializedProbe::GetClassType(), types[2].m_ClassType);
    EXPECT_FALSE(types[2].m_Comparable);
    EXPECT_NE(nullptr, types[2].m_StoredTree) << "the base's tree comes along with its type hash";
    EXPECT_TRUE(types[1].m_Comparable);
}

// Version 10 with a class 114 object and no stored script index. The script reference is looked up
// by walking the stored tree over the object's data, and the file is refused when the tree has no
// such field.
TEST_F(SerializedFileTest, OldestFilesFindScriptsInTheData)
{
    // The 3-byte field followed by an alignment puts m_Script at offset 4. Without the alignment
    // step the reference would be read one byte too early.
    StoredTreeBuilder script;
    script.Open("Base", "KavexBehaviour").Leaf("m_Flags", "Flags3", 3).Align();
    script.Open("m_Script", "PPtr<KavexScript>").Leaf("m_FileID", "int", 4).Leaf("m_PathID", "int", 4).Close().Close();
    // Three bytes of flags and one byte of padding, then the file number 1 and the path id 77 as
    // two 4-byte integers.
    std::vector<uint8_t> data = {1, 2, 3, 0};
    const int32_t ref[2] = {1, 77};
    data.insert(data.end(), reinterpret_cast<const uint8_t*>(ref), reinterpret_cast<const uint8_t*>(ref) + 8);

    for (bool withScript : {true, false})
    {
        SerializedFileWriterInput input;
        input.version = 10;
        // A tree of the same class without m_Script. The data stays the same, so the difference in
        // result comes from the tree alone.
        StoredTreeBuilder plain;
        plain.Open("Base", "KavexBehaviour").Leaf("m_Flags", "int", 4).Close();
        input.types.push_back({114, false, -1, withScript ? &script.Tree() : &plain.Tree()});
        input.objects.push_back({5, 114, 114, -1, 0, data, -1});
        input.externals.push_back({"scripts.assets", {}, 0});
        ScopedLogCapture capture;
        OpenedFile file(WriteSerializedFile(input));
        if (!withScript)
        {
            EXPECT_EQ(kSerializedFileInvalid, file.Result());
            EXPECT_EQ(1u, capture.CountContaining("Script extraction failure"));
            continue;
        }
        ASSERT_EQ(kSerializedFileOpened, file.Result());
        ASSERT_EQ(1u, file.Tables().m_ScriptRefs.size());
        EXPECT_EQ((LocalObjectRef{1, 77}), file.Tables().m_ScriptRefs[0]) << "read after the 3-byte field at offset 4";
        // The reference that was found becomes script 0, and the object's type entry now points at
        // it as if the file had stored the index.
        EXPECT_EQ(0, file.Tables().m_Types[file.Tables().m_Objects[0].typeIndex].m_ScriptIndex);
        SerializedProduceData produce;
        ASSERT_TRUE(file.File().GetProduceData(5, produce));
        EXPECT_EQ((LocalObjectRef{1, 77}), produce.script);
    }
}

// A class 114 entry becomes class 218 only if its script has path id 12000 and lies in the default
// resources. That file is recognised by its path or by its guid, so either one is enough. The
// second part covers ids that a class had before.
TEST_F(SerializedFileTest, FixupsMoveBuiltinScriptsAndFormerClasses)
{
    struct Case
    {
        const char* name;
        const char* path;
        uint32_t guid2;
        int64_t scriptPathID;
        int32_t classID;
    };
    const Case cases[] = {
        {"default resources by path", "library/quarn default resources", 0, 12000, 218},
        {"default resources by guid", "elsewhere", 14, 12000, 218},
        {"another script", "library/quarn default resources", 0, 12001, 114},
        {"another file", "sharedassets0.assets", 0, 12000, 114},
    };
    for (const Case& c : cases)
    {
        SerializedFileWriterInput input = ProbeFile(20, 1);
        input.types[0] = {114, false, 0, m_Tree.get()};
        // File number 1 is the first external, which is the one each case describes.
        input.scripts.push_back({1, c.scriptPathID});
        SerializedFileWriterExternal external;
        external.path = c.path;
        external.guid[2] = c.guid2;
        input.externals.push_back(external);
        OpenedFile file(WriteSerializedFile(input));
        ASSERT_EQ(kSerializedFileOpened, file.Result()) << c.name;
        EXPECT_EQ(c.classID, file.File().GetClassOfObject(1)->persistentTypeID) << c.name;
    }

    // Registered before the file is opened, since opening is where type ids are resolved. TearDown
    // removes it again.
    AddFormerClassID(5403, kSerializedProbeClassID);
    SerializedFileWriterInput input = ProbeFile(20, 1);
    input.types[0].classID = 5403;
    OpenedFile file(WriteSerializedFile(input));
    ASSERT_EQ(kSerializedFileOpened, file.Result());
    EXPECT_EQ(SerializedProbe::GetClassType(), file.File().GetClassOfObject(1));
}

TEST_F(SerializedFileTest, RunningTreeIsBuiltOncePerTypeEntry)
{
    OpenedFile file(CurrentProbeFile());
    ASSERT_EQ(kSerializedFileOpened, file.Result());
    // Emptied so that the tree has to be built during these reads and not taken from an earlier
    // test.
    TypeTreeCache::Clear();
    for (int64_t pathID : {1, 2, 1})
    {
        SerializedProbe* probe = NewRegisteredObject<SerializedProbe>();
        file.File().ReadObject(pathID, true, true, *probe);
        DestroySingleObject(probe);
    }
    // Three reads of two objects share one type entry, so one build must do for all of them.
    EXPECT_EQ(1, SerializedProbe::sTreeBuilds);
    // The comparison has now been made and found the stored tree equal, where it was -1 before the
    // first read.
    EXPECT_EQ(0, file.Tables().m_Types[0].m_Differs);
}

TEST_F(SerializedFileTest, ReadingObjects)
{
    // A stored layout of another order: m_Weight before m_Level.
    StoredTreeBuilder reordered;
    reordered.Open("Base", "SerializedProbe").String("m_Name").Leaf("m_Weight", "float", 4).Leaf("m_Level", "int", 4);
    reordered.Open("m_Other", "PPtr<Object>").Leaf("m_FileID", "int", 4).Leaf("m_PathID", "SInt64", 8).Close().Close();
    // The same with a trailing field the class no longer has.
    StoredTreeBuilder extended;
    extended.Open("Base", "SerializedProbe").String("m_Name").Leaf("m_Weight", "float", 4).Leaf("m_Level", "int", 4);
    extended.Open("m_Other", "PPtr<Object>").Leaf("m_FileID", "int", 4).Leaf("m_PathID", "SInt64", 8).Close().String("m_Removed").Close();
    // Passed to the edits by reference. The tree pointers refer to the builders above, which must
    // live through the whole loop.
    struct Fixtures
    {
        const TypeTree* reordered;
        std::vector<uint8_t> reorderedData;
        std::vector<uint8_t> bigEndianData;
        const TypeTree* extended;
        std::vector<uint8_t> extendedData;
    };
    // Each layout takes 32 bytes up to m_Other: 12 for the name (4 length, 5 text, 3 padding), 4
    // and 4 for weight and level, 12 for the reference. The big-endian bytes keep the running
    // order, level before weight, because that case keeps the running tree.
    const Fixtures fixtures{&reordered.Tree(),
                            StoredBytes().PutString("probe").Put<float>(2.5f).Put<int32_t>(42).Put<int32_t>(0).Put<int64_t>(0).Bytes(),
                            StoredBytes(true).PutString("probe").Put<int32_t>(42).Put<float>(2.5f).Put<int32_t>(0).Put<int64_t>(0).Bytes(),
                            &extended.Tree(),
                            StoredBytes().PutString("probe").Put<float>(2.5f).Put<int32_t>(42).Put<int32_t>(0).Put<int64_t>(0).PutString("gone").Bytes()};
    // Object 1 with a stored tree of its own (object 2 keeps the running one).
    const auto storedWith = [](SerializedFileWriterInput& in, const TypeTree* tree, const std::vector<uint8_t>& data) {
        // Type 0 is copied before its tree is replaced. The other way round, the copy and with it
        // object 2 would get the changed tree too.
        in.types.push_back(in.types[0]);
        in.objects[1].type = 1;
        in.types[0].tree = tree;
        in.objects[0].data = data;
    };
    using Edit = std::function<void(SerializedFileWriterInput&, const Fixtures&)>;

    struct Case
    {
        const char* name;
        Edit edit;
        bool tolerant;
        int32_t level;
        // A direct read that succeeds does not reset the object. The tolerant read resets once
        // before it starts, and a mismatch resets once more, so a failed direct read counts 1 and
        // a failed tolerant read 2.
        int32_t resets;
        const char* message;
    };
    const Case cases[] = {
        {"binary", [](SerializedFileWriterInput&, const Fixtures&) {}, false, 10, 0, nullptr},
        {"empty data: reset only", [](SerializedFileWriterInput& in, const Fixtures&) { in.objects[0].data.clear(); }, false, -1, 1, nullptr},
        {"trees differ", [&](SerializedFileWriterInput& in, const Fixtures& f) { storedWith(in, f.reordered, f.reorderedData); }, true, 42, 1, nullptr},
        {"big-endian",
         [](SerializedFileWriterInput& in, const Fixtures& f) {
             // The trees are equal here, but the bytes need swapping, so the tolerant read is
             // taken all the same.
             in.bigEndian = true;
             in.objects[0].data = f.bigEndianData;
         },
         true, 42, 1, nullptr},
        {"tolerant passes over a stored field the class lacks",
         [&](SerializedFileWriterInput& in, const Fixtures& f) { storedWith(in, f.extended, f.extendedData); }, true, 42, 1, nullptr},
        {"binary stops 4 bytes early",
         [](SerializedFileWriterInput& in, const Fixtures&) { in.objects[0].byteSizeOverride = int64_t(in.objects[0].data.size()) + 4; },
         false, -1, 1, "Mismatched serialization in the builtin class 'SerializedProbe'. (Read 32 bytes but expected 36 bytes)"},
        // The tolerant path reports and resets exactly as the binary one.
        {"tolerant stops 4 bytes early",
         [&](SerializedFileWriterInput& in, const Fixtures& f) {
             storedWith(in, f.reordered, f.reorderedData);
             // The entry claims 36 bytes while the layout takes 32. The read itself works, yet the
             // values are thrown away and the level is back at -1.
             in.objects[0].byteSizeOverride = int64_t(f.reorderedData.size()) + 4;
         },
         true, -1, 2, "Mismatched serialization in the builtin class 'SerializedProbe'. (Read 32 bytes but expected 36 bytes)"},
        {"binary reads past its data",
         [](SerializedFileWriterInput& in, const Fixtures&) { in.objects[0].byteSizeOverride = int64_t(in.objects[0].data.size()) - 4; },
         false, -1, 1, "Mismatched serialization in the builtin class 'SerializedProbe'. (Read 24 bytes but expected 28 bytes)"},
        {"tolerant reads past its data",
         [&](SerializedFileWriterInput& in, const Fixtures& f) {
             storedWith(in, f.reordered, f.reorderedData);
             // The entry claims 28 of the 32 bytes. The last field needs 8 and 24 are taken, so it
             // does not fit and the count in the message stays at 24.
             in.objects[0].byteSizeOverride = int64_t(f.reorderedData.size()) - 4;
         },
         true, -1, 2, "Mismatched serialization in the builtin class 'SerializedProbe'. (Read 24 bytes but expected 28 bytes)"},
        // Every byte was taken, but the field nobody asked for claims more.
        {"tolerant: a field passed over runs past the data",
         [&](SerializedFileWriterInput& in, const Fixtures& f) {
             storedWith(in, f.extended, f.reorderedData);
             // Little-endian 1000: the removed string claims 1000 characters and the data ends
             // right after the count. All 36 bytes are taken, so comparing sizes alone would not
             // notice it.
             const uint8_t count[4] = {0xE8, 0x03, 0, 0};
             in.objects[0].data.insert(in.objects[0].data.end(), count, count + 4);
         },
         true, -1, 2, "Mismatched serialization in the builtin class 'SerializedProbe'. (Read 36 bytes but expected 36 bytes)"},
    };
    for (const Case& c : cases)
    {
        SerializedFileWriterInput input = ProbeFile(20);
        c.edit(input, fixtures);
        OpenedFile file(WriteSerializedFile(input));
        ASSERT_EQ(kSerializedFileOpened, file.Result()) << c.name;
        SerializedProbe* probe = NewRegisteredObject<SerializedProbe>();
        // Reset after the probe is created, so that sResets counts just what ReadObject does.
        SerializedProbe::ResetCounters();
        ScopedLogCapture capture;
        const SerializedReadResult read = file.File().ReadObject(1, true, false, *probe);
        EXPECT_EQ(c.tolerant, read.usedTolerantRead) << c.name;
        EXPECT_EQ(c.level, probe->m_Level) << c.name;
        EXPECT_EQ(c.resets, SerializedProbe::sResets) << c.name;
        EXPECT_FALSE(probe->IsPersistent()) << c.name;
        if (c.message)
            EXPECT_EQ(1u, capture.CountContaining(c.message)) << c.name;
        else
            EXPECT_EQ(0u, capture.Count()) << c.name;
        DestroySingleObject(probe);
        // The edit swapped the data of object 1 only. Object 2 still has little-endian bytes and
        // would give wrong values in a big-endian file.
        if (input.bigEndian)
            continue;
        // A reported object stays loadable: the next object reads as usual.
        SerializedProbe* next = NewRegisteredObject<SerializedProbe>();
        file.File().ReadObject(2, true, true, *next);
        EXPECT_EQ(11, next->m_Level) << c.name;
        DestroySingleObject(next);
    }
}

TEST_F(SerializedFileTest, ObjectsOfAChangedTypeReadOneAfterAnother)
{
    // One reader serves the file's objects: what it keeps of their stored
    // tree must fit each object's own bytes, a failed object included.
    StoredTreeBuilder reordered;
    reordered.Open("Base", "SerializedProbe").String("m_Name").Leaf("m_Weight", "float", 4).Leaf("m_Level", "int", 4);
    reordered.Open("m_Other", "PPtr<Object>").Leaf("m_FileID", "int", 4).Leaf("m_PathID", "SInt64", 8).Close().Close();
    SerializedFileWriterInput input = ProbeFile(20, 4);
    input.types[0].tree = &reordered.Tree();
    // The lengths differ so that weight and level lie at other offsets in each object: after 8,
    // 20, 4 and 8 bytes. Offsets kept from the object before would give wrong values.
    const char* const names[] = {"a", "a longer name", "", "abcd"};
    for (int i = 0; i < 4; ++i)
        input.objects[i].data = StoredBytes().PutString(names[i]).Put<float>(1.5f).Put<int32_t>(40 + i).Put<int32_t>(0).Put<int64_t>(0).Bytes();
    // Object 2 claims 4 bytes less than its layout needs, so it fails each time it is read.
    input.objects[1].byteSizeOverride = int64_t(input.objects[1].data.size()) - 4;
    OpenedFile file(WriteSerializedFile(input));
    ASSERT_EQ(kSerializedFileOpened, file.Result());
    ScopedLogCapture capture;
    // Reads the failing object twice, with a good one after it each time, goes back to earlier
    // objects, and ends with the same object twice in a row.
    const int64_t order[] = {1, 2, 3, 4, 2, 1, 4, 3, 3};
    for (int64_t pathID : order)
    {
        SerializedProbe* probe = NewRegisteredObject<SerializedProbe>();
        const SerializedReadResult read = file.File().ReadObject(pathID, true, false, *probe);
        EXPECT_TRUE(read.usedTolerantRead);
        // Levels were written as 40 + i with pathID i + 1, so pathID 4 gives 43. The failed object
        // shows the default -1.
        EXPECT_EQ(pathID == 2 ? -1 : 39 + pathID, probe->m_Level) << pathID;
        if (pathID != 2)
        {
            EXPECT_STREQ(names[pathID - 1], probe->GetName()) << pathID;
            EXPECT_FLOAT_EQ(1.5f, probe->m_Weight) << pathID;
        }
        DestroySingleObject(probe);
    }
    // Object 2 is read twice and is reported both times; the other seven reads add nothing.
    EXPECT_EQ(2u, capture.CountContaining("Mismatched serialization in the builtin class 'SerializedProbe'"));
}

// The option given on opening reaches the objects as well: a probe read from such a file has its
// six lowest hide flags set, though nothing in its data asks for that.
TEST_F(SerializedFileTest, BuiltinResourceObjectsAreHidden)
{
    OpenedFile file(CurrentProbeFile(), kBuiltinResourcesFileOption);
    ASSERT_EQ(kSerializedFileOpened, file.Result());
    SerializedProbe* probe = NewRegisteredObject<SerializedProbe>();
    file.File().ReadObject(1, true, true, *probe);
    EXPECT_EQ(0x3Fu, probe->GetHideFlags());
    DestroySingleObject(probe);
}

// A stored tree of no nodes says nothing of its objects' layout: each object
// keeps its defaults and is reported with the file and its path id, also
// where an old file moves the objects onto an entry of their own class.
TEST_F(SerializedFileTest, AStoredTreeWithoutNodesLeavesItsObjectsAtTheirDefaults)
{
    for (uint32_t version : {20u, 15u})
    {
        SerializedFileWriterInput input = ProbeFile(version);
        input.types[0].treeWithoutNodes = true;
        if (version < 16)
        {
            // Entry and objects name class 5402 while the objects' own classID is still the
            // probe's. Opening therefore gives them another entry, as in
            // OldFilesSubstituteTypesFromTheObjects, and the lack of nodes has to carry over to
            // it.
            input.types[0].classID = 5402;
            for (SerializedFileWriterObject& object : input.objects)
                object.type = 5402;
        }
        OpenedFile file(WriteSerializedFile(input));
        ASSERT_EQ(kSerializedFileOpened, file.Result()) << version;
        for (int64_t pathID : {1, 2})
        {
            SerializedProbe* probe = NewRegisteredObject<SerializedProbe>();
            SerializedProbe::ResetCounters();
            ScopedLogCapture capture;
            const SerializedReadResult read = file.File().ReadObject(pathID, true, true, *probe);
            EXPECT_FALSE(read.usedTolerantRead) << version;
            EXPECT_EQ(-1, probe->m_Level) << version;
            // The object is reset to its defaults once and no read is tried, so the level is -1
            // and not whatever the data holds.
            EXPECT_EQ(1, SerializedProbe::sResets) << version;
            ASSERT_EQ(1u, capture.Count()) << version;
            EXPECT_EQ("The object with path id " + std::to_string(pathID) +
                          " in 'mem.assets' cannot be read: its stored type tree has no nodes. It keeps its default values.",
                      capture.Entry(0).message)
                << version;
            DestroySingleObject(probe);
        }
    }
}

// Without trees there is no layout to swap the bytes by, so the file opens but its objects cannot
// be read. Unlike a tree without nodes, this is logged once for the file and not for each object.
TEST_F(SerializedFileTest, BigEndianFileWithoutTreesIsReportedOnce)
{
    SerializedFileWriterInput input = ProbeFile(20);
    input.bigEndian = true;
    input.hasTypeTrees = false;
    OpenedFile file(WriteSerializedFile(input));
    ASSERT_EQ(kSerializedFileOpened, file.Result());
    // Started after opening, so the count covers the two reads alone.
    ScopedLogCapture capture;
    for (int64_t pathID : {1, 2})
    {
        SerializedProbe* probe = NewRegisteredObject<SerializedProbe>();
        file.File().ReadObject(pathID, true, true, *probe);
        // 0 and not the default -1, because the object is not even reset in this case.
        EXPECT_EQ(0, probe->m_Level) << "left as produced";
        DestroySingleObject(probe);
    }
    ASSERT_EQ(1u, capture.Count());
    EXPECT_NE(std::string::npos, capture.Entry(0).message.find("'mem.assets'"));
}
} // namespace

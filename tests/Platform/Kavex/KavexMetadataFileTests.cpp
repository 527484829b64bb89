// The metadata file: round trip through the writer and the reader, names from
// the loaded pool, every rejection of a malformed or foreign file, and domain
// start failing without a sound file.
#include <gtest/gtest.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexMetadata.h"
#include "Platform/Kavex/KavexMetadataFile.h"
#include "tests/Platform/Kavex/KavexTestClasses.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/LogCapture.h"

namespace
{
// Metadata bytes are built from the live class registry, damaged in memory or left whole, written
// into a folder of the test's own and opened again. The small helpers copy the header and the
// first class record out of the bytes and back, so a case changes one value and leaves the rest
// sound. Adopting a file points the registry's names into that file's pool, and unloading points
// them back at the compiled text. Registry, loaded file and domain are shared by the tests in the
// process, so a test that registers a class, unloads the file or stops the domain must undo it
// before it ends.
std::vector<uint8_t> BuildBytes()
{
    dynamic_array<uint8_t> bytes(kMemKavex);
    EXPECT_TRUE(KavexMetadataBuild(bytes));
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Copies the header out instead of casting the pointer, as a byte buffer holds no header object to
// refer to. The bytes must be at least as long as the header.
KavexMetadataHeader HeaderOf(const std::vector<uint8_t>& bytes)
{
    KavexMetadataHeader header{};
    memcpy(&header, bytes.data(), sizeof(header));
    return header;
}

// Overwrites the front of the buffer and adjusts nothing else, so a changed size or offset stays
// at odds with the tables behind it, which is what the cases need.
void PutHeader(std::vector<uint8_t>& bytes, const KavexMetadataHeader& header)
{
    memcpy(bytes.data(), &header, sizeof(header));
}

// The first class record, read and written in place.
void EditFirstClass(std::vector<uint8_t>& bytes, const std::function<void(KavexMetadataClassRecord&)>& edit)
{
    // The offset comes from the stored header, so the header must still be intact and the registry
    // must hold at least one class.
    const size_t offset = HeaderOf(bytes).m_Tables[kKavexMetadataClasses].m_Offset;
    KavexMetadataClassRecord record;
    memcpy(&record, bytes.data() + offset, sizeof(record));
    edit(record);
    memcpy(bytes.data() + offset, &record, sizeof(record));
}

// Truncation drops whatever an earlier case left at the path. The stream closes when the function
// returns, so the bytes are written out before the reader opens the file.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The bytes of a build whose registry has one class more than this one.
std::vector<uint8_t> BytesOfAnotherBuild()
{
    // A class with a name and a size but no members is enough to change the registry's hash.
    KavexClassDefinition definition{};
    definition.m_ImageName = "MetadataOtherBuild.dll";
    definition.m_Namespace = "Other";
    definition.m_Name = "OnlyInThatBuild";
    definition.m_InstanceSize = static_cast<int32_t>(sizeof(KavexObject));
    KavexClass* extra = KavexRegisterClass(definition);
    EXPECT_NE(extra, nullptr);
    // Built while the extra class is still registered. After it is unregistered the running
    // registry is as before, and these bytes no longer belong to it.
    std::vector<uint8_t> bytes = BuildBytes();
    KavexUnregisterClass(extra);
    return bytes;
}

class KavexMetadataFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        m_Folder = MakeKavexTestDataFolder("file");
    }
    void TearDown() override { std::filesystem::remove_all(m_Folder); }

    // The same path the reader derives from the folder; the rejection tests look for it in the
    // logged message.
    std::string Path() const { return KavexTestMetadataPath(m_Folder); }

    std::string m_Folder;
};
} // namespace

TEST_F(KavexMetadataFileTest, LoadedNamesPointIntoThePool)
{
    ASSERT_TRUE(KavexMetadataIsLoaded());
    KavexClass* object = KavexClassFromName(KavexGetCorlib(), "System", "Object");
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(KavexMetadataPoolContains(KavexClassGetName(object)));
    EXPECT_TRUE(KavexMetadataPoolContains(KavexClassGetNamespace(object)));
    EXPECT_TRUE(KavexMetadataPoolContains(KavexImageGetName(KavexGetCorlib())));
    // A null iterator starts the walk, so this call yields the class's first method.
    void* iterator = nullptr;
    EXPECT_TRUE(KavexMetadataPoolContains(KavexMethodGetName(KavexClassGetMethods(object, &iterator))));
    KavexClass* string = KavexClassFromName(KavexGetCorlib(), "System", "String");
    ASSERT_NE(string, nullptr);
    EXPECT_TRUE(KavexMetadataPoolContains(KavexFieldGetName(KavexClassGetFieldFromName(string, "m_Length"))));
    // Lookups by name still find the renamed classes.
    EXPECT_EQ(KavexClassFromName(KavexFindImage(KavexTests::kImage), "KavexTests", "Pair"), gKavexClassSlot<KavexTests::Pair>);
    // The pool holds the text "System" too, as the namespace check above shows, but this literal
    // lives elsewhere. The question is about the address, not the characters.
    EXPECT_FALSE(KavexMetadataPoolContains("System"));
}

TEST_F(KavexMetadataFileTest, WrittenFileOpensAndAdoptsAgain)
{
    ASSERT_TRUE(KavexMetadataWriteFile(Path().c_str()));
    KavexMetadataFile* file = KavexMetadataOpen(m_Folder.c_str());
    ASSERT_NE(file, nullptr);
    // An adopted file is not closed by the test, unlike one that was merely opened, which has to
    // go to KavexMetadataClose.
    ASSERT_TRUE(KavexMetadataAdopt(file));
    KavexClass* object = KavexClassFromName(KavexGetCorlib(), "System", "Object");
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(KavexMetadataPoolContains(KavexClassGetName(object)));
    EXPECT_STREQ(KavexClassGetName(object), "Object");
}

// Notes the address and the text of every pooled name, unloads the file, then checks that each
// slot holds another pointer with the same characters.
TEST_F(KavexMetadataFileTest, UnloadingPutsEveryCompiledNameBack)
{
    ASSERT_TRUE(KavexMetadataWriteFile(Path().c_str()));
    ASSERT_TRUE(KavexMetadataAdopt(KavexMetadataOpen(m_Folder.c_str())));
    KavexClass* string = KavexClassFromName(KavexGetCorlib(), "System", "String");
    ASSERT_NE(string, nullptr);
    void* iterator = nullptr;
    KavexMethod* method = KavexClassGetMethods(string, &iterator);
    ASSERT_NE(method, nullptr);
    // Copied as text, because the pointer leads into the pool and must not be read after the
    // unload.
    const std::string methodName = KavexMethodGetName(method);
    // Kept for comparing addresses later on; the characters behind these pointers are not read
    // again.
    const char* const pooled[] = {KavexClassGetName(string), KavexClassGetNamespace(string), KavexImageGetName(KavexGetCorlib()),
                                  KavexFieldGetName(KavexClassGetFieldFromName(string, "m_Length")), KavexMethodGetName(method)};
    // Every name slot of the registry that the file renamed, with its pooled text.
    struct Slot
    {
        const char** slot;
        const char* pooled;
        std::string text;
    };
    std::vector<Slot> slots;
    // Takes just the slots that point into the pool. The text is copied at the same time, since it
    // has to outlive the pool.
    auto note = [&slots](const char** slot) {
        if (KavexMetadataPoolContains(*slot))
            slots.push_back({slot, *slot, *slot});
    };
    // Walks images, classes, fields and methods, noting the slot's own address so that its later
    // value can be read directly.
    for (int32_t i = 0; i < KavexRegisteredImageCount(); ++i)
    {
        KavexImage* image = KavexRegisteredImage(i);
        note(&image->m_Name);
        for (KavexClass* klass : image->m_Classes)
        {
            note(&klass->m_Namespace);
            note(&klass->m_Name);
            for (KavexField* field : klass->m_Fields)
                note(&field->m_Name);
            for (KavexMethod* method : klass->m_Methods)
                note(&method->m_Name);
        }
    }
    // With no slots noted, both counts below would be zero and the test would pass without
    // checking anything.
    ASSERT_GT(slots.size(), 100u);

    KavexMetadataUnload();
    // Counting gives one message for the whole registry instead of one for each wrong slot.
    size_t stillPooled = 0, changedText = 0;
    for (const Slot& slot : slots)
    {
        stillPooled += *slot.slot == slot.pooled;
        // The address is compared first. A slot that still points into the closed pool is
        // therefore not read as text; it is counted by the line above alone.
        changedText += *slot.slot != slot.pooled && slot.text != *slot.slot;
    }
    EXPECT_EQ(stillPooled, 0u) << "of " << slots.size() << " names, still in the closed file's pool";
    EXPECT_EQ(changedText, 0u) << "of " << slots.size() << " names, restored to another text";
    const char* const restored[] = {KavexClassGetName(string), KavexClassGetNamespace(string), KavexImageGetName(KavexGetCorlib()),
                                    KavexFieldGetName(KavexClassGetFieldFromName(string, "m_Length")), KavexMethodGetName(method)};
    // Compares addresses, since these are plain char pointers. The EXPECT_STREQ lines that follow
    // compare the characters.
    for (size_t i = 0; i < 5; ++i)
        EXPECT_NE(restored[i], pooled[i]) << i << ": still in the closed file's pool";
    EXPECT_STREQ(restored[0], "String");
    EXPECT_STREQ(restored[1], "System");
    EXPECT_STREQ(restored[3], "m_Length");
    EXPECT_EQ(restored[4], methodName);

    // The other tests expect a loaded file.
    ASSERT_TRUE(KavexMetadataAdopt(KavexMetadataOpen(m_Folder.c_str())));
    EXPECT_TRUE(KavexMetadataPoolContains(KavexClassGetName(string)));
}

// The hash repeats for an unchanged registry, is the one stored in the header, differs with one
// class more, and returns to its old value once that class is gone.
TEST_F(KavexMetadataFileTest, HashFollowsTheRegistry)
{
    const uint64_t hash = KavexMetadataRegistryHash();
    EXPECT_EQ(KavexMetadataRegistryHash(), hash);
    EXPECT_EQ(HeaderOf(BuildBytes()).m_RegistryHash, hash);
    EXPECT_NE(HeaderOf(BytesOfAnotherBuild()).m_RegistryHash, hash);
    EXPECT_EQ(KavexMetadataRegistryHash(), hash);
}

TEST_F(KavexMetadataFileTest, HashDoesNotDependOnRegistrationOrder)
{
    // Static initialisers register in link order, which differs between programs.
    const auto registerInOrder = [](bool reversed) {
        // Both names are registered in each run; only the order changes.
        static const char* const kNames[] = {"First", "Second"};
        KavexClass* classes[2] = {};
        for (int32_t i = 0; i < 2; ++i)
        {
            KavexClassDefinition definition{};
            definition.m_ImageName = "MetadataOrder.dll";
            definition.m_Namespace = "Order";
            // Reversed, i = 0 takes "Second" and i = 1 takes "First".
            definition.m_Name = kNames[reversed ? 1 - i : i];
            // Eight bytes beyond the header leave room for the 4-byte field registered at the
            // header's end.
            definition.m_InstanceSize = static_cast<int32_t>(sizeof(KavexObject) + 8);
            classes[i] = KavexRegisterClass(definition);
            KavexRegisterField(classes[i], "m_Value", &KavexTypeOf<int32_t>::kType,
                               static_cast<int32_t>(sizeof(KavexObject)), nullptr, kKavexFieldPublic);
        }
        // Taken while both classes are registered; after the loop below the hash would be that of
        // the old registry again.
        const uint64_t hash = KavexMetadataRegistryHash();
        for (KavexClass* klass : classes)
            KavexUnregisterClass(klass);
        return hash;
    };
    const uint64_t before = KavexMetadataRegistryHash();
    EXPECT_EQ(registerInOrder(false), registerInOrder(true));
    // Without this, a hash that ignored the added classes would also pass the comparison of the
    // two orders.
    EXPECT_NE(registerInOrder(false), before);
    EXPECT_EQ(KavexMetadataRegistryHash(), before);
}

// Each case damages a fresh copy of a sound build in one way, and the reader must name that very
// fault in a single log entry that also carries the path.
TEST_F(KavexMetadataFileTest, MalformedOrForeignFilesAreRejected)
{
    using Edit = std::function<void(std::vector<uint8_t>&)>;
    struct Case
    {
        const char* m_Name;
        Edit m_Edit;
        const char* m_Expected;
    };
    // Turns an edit of the header into an edit of the whole buffer. The inner lambda keeps its own
    // copy of the edit, because it outlives this call.
    const auto header = [](const std::function<void(KavexMetadataHeader&)>& edit) {
        return [edit](std::vector<uint8_t>& bytes) {
            KavexMetadataHeader value = HeaderOf(bytes);
            edit(value);
            PutHeader(bytes, value);
        };
    };
    // The huge values aim at 64-bit wrap-around. An offset of ~0 - 15 is 16 below the wrap, so
    // offset plus table size would come out small again; a count of 1 << 62 times a record size
    // that is a multiple of four would come out as 0. A check that adds or multiplies first would
    // let both through.
    const Case cases[] = {
        {"truncated header", [](std::vector<uint8_t>& bytes) { bytes.resize(40); }, "truncated"},
        {"truncated tables", [](std::vector<uint8_t>& bytes) { bytes.resize(bytes.size() - 4); }, "stored size"},
        {"bad magic", header([](KavexMetadataHeader& h) { h.m_Magic ^= 1; }), "bad magic"},
        {"version", header([](KavexMetadataHeader& h) { h.m_Version = 2; }), "version 2 is not 1"},
        {"header size", header([](KavexMetadataHeader& h) { h.m_HeaderSize += 8; }), "header size"},
        {"stored size", header([](KavexMetadataHeader& h) { h.m_FileSize += 1; }), "stored size"},
        {"table past the end",
         header([](KavexMetadataHeader& h) { h.m_Tables[kKavexMetadataMethods].m_Count += 1000; }),
         "methods table runs past the end"},
        {"wrapping offset",
         header([](KavexMetadataHeader& h) { h.m_Tables[kKavexMetadataClasses].m_Offset = ~uint64_t(0) - 15; }),
         "classes table starts outside the file"},
        {"wrapping count",
         header([](KavexMetadataHeader& h) { h.m_Tables[kKavexMetadataFields].m_Count = uint64_t(1) << 62; }),
         "fields table runs past the end"},
        {"table inside the header",
         header([](KavexMetadataHeader& h) { h.m_Tables[kKavexMetadataImages].m_Offset = 8; }),
         "images table starts outside the file"},
        {"string outside the pool",
         [](std::vector<uint8_t>& bytes) {
             // The pool's count is its size in bytes, so the count itself is the first index
             // outside: the last valid one is count - 1.
             const uint64_t poolSize = HeaderOf(bytes).m_Tables[kKavexMetadataStrings].m_Count;
             EditFirstClass(bytes, [poolSize](KavexMetadataClassRecord& r) { r.m_Name = uint32_t(poolSize); });
         },
         "lies outside the pool"},
        {"string index far outside",
         [](std::vector<uint8_t>& bytes) {
             EditFirstClass(bytes, [](KavexMetadataClassRecord& r) { r.m_Namespace = 0xFFFFFFF0u; });
         },
         "lies outside the pool"},
        {"unterminated string",
         [](std::vector<uint8_t>& bytes) {
             // The pool's last byte ends its last string. With 'x' in its place, reading that
             // string would run on past the pool.
             const KavexMetadataTable pool = HeaderOf(bytes).m_Tables[kKavexMetadataStrings];
             bytes[pool.m_Offset + pool.m_Count - 1] = 'x';
         },
         "is not terminated inside the pool"},
        {"parent index out of range",
         [](std::vector<uint8_t>& bytes) {
             // Indices start at 0, so the count is the smallest parent index that must be refused.
             const uint64_t count = HeaderOf(bytes).m_Tables[kKavexMetadataClasses].m_Count;
             EditFirstClass(bytes, [count](KavexMetadataClassRecord& r) { r.m_Parent = uint32_t(count); });
         },
         "is not below the classes count"},
        {"field range out of range",
         [](std::vector<uint8_t>& bytes) {
             EditFirstClass(bytes, [](KavexMetadataClassRecord& r) {
                 // In 32 bits, 0xFFFFFFFF + 2 wraps to 1, which would look like a range inside the
                 // table.
                 r.m_FirstField = 0xFFFFFFFFu;
                 r.m_FieldCount = 2;
             });
         },
         "run past the fields count"},
        {"another build", [](std::vector<uint8_t>& bytes) { bytes = BytesOfAnotherBuild(); }, "another build"},
    };

    // Built once and copied for each case, so no damage carries over to the next one.
    const std::vector<uint8_t> sound = BuildBytes();
    for (const Case& item : cases)
    {
        SCOPED_TRACE(item.m_Name);
        std::vector<uint8_t> bytes = sound;
        item.m_Edit(bytes);
        WriteFile(Path(), bytes);
        // A capture for each case keeps the count at the one message this open has to log.
        ScopedLogCapture capture;
        EXPECT_EQ(KavexMetadataOpen(m_Folder.c_str()), nullptr);
        ASSERT_EQ(capture.Count(), 1u);
        const std::string message = capture.Entry(0).message;
        EXPECT_NE(message.find(Path()), std::string::npos) << message;
        EXPECT_NE(message.find(item.m_Expected), std::string::npos) << message;

        // The same check over the bytes in memory, as the fuzz target runs it.
        char failure[512];
        // Given the same bytes and the live registry's hash, the check must fail for the same
        // reason, though without a file there is no path to report.
        EXPECT_FALSE(KavexMetadataCheck(bytes.data(), bytes.size(), KavexMetadataRegistryHash(), failure, sizeof(failure)));
        EXPECT_NE(std::string(failure).find(item.m_Expected), std::string::npos) << failure;
    }

    // Untouched bytes pass.
    WriteFile(Path(), sound);
    // Opened and closed without being adopted, so the names in use stay with the file loaded
    // before.
    KavexMetadataFile* file = KavexMetadataOpen(m_Folder.c_str());
    EXPECT_NE(file, nullptr);
    KavexMetadataClose(file);
}

TEST_F(KavexMetadataFileTest, MissingTooLargeOrOddFilesAreRejected)
{
    struct Case
    {
        const char* m_Name;
        std::function<void(const std::string&)> m_Make;
        const char* m_Expected;
    };
    const Case cases[] = {
        {"missing", [](const std::string&) {}, "missing"},
        {"over 64 MiB",
         [](const std::string& path) {
             // Starts empty and is stretched to one byte over the limit, the smallest size that
             // must be refused, without building that many bytes in memory.
             WriteFile(path, {});
             std::filesystem::resize_file(path, kKavexMetadataMaxFileSize + 1);
         },
         "larger than 64 MiB"},
        {"a folder", [](const std::string& path) { std::filesystem::create_directory(path); }, "not a regular file"},
    };
    for (const Case& item : cases)
    {
        SCOPED_TRACE(item.m_Name);
        // The case before may have left a file or a folder here. This removes either and accepts
        // an absent path.
        std::filesystem::remove_all(Path());
        item.m_Make(Path());
        ScopedLogCapture capture;
        EXPECT_EQ(KavexMetadataOpen(m_Folder.c_str()), nullptr);
        ASSERT_EQ(capture.Count(), 1u);
        EXPECT_NE(capture.Entry(0).message.find(Path()), std::string::npos);
        EXPECT_NE(capture.Entry(0).message.find(item.m_Expected), std::string::npos) << capture.Entry(0).message;
    }
}

// Stops the shared domain, fails to start it with no file and with a foreign one, and at last
// starts it with a sound one, which the tests after this one rely on.
TEST_F(KavexMetadataFileTest, DomainStartFailsWithoutASoundFile)
{
    KavexClass* object = KavexClassFromName(KavexGetCorlib(), "System", "Object");
    ASSERT_NE(object, nullptr);
    // Asked for while the domain runs: an array class is made by the runtime, not declared in a
    // class block, and its names must be given back as well.
    KavexClass* objectArray = KavexClassGetArrayClass(object, 1);
    ASSERT_NE(objectArray, nullptr);
    EXPECT_TRUE(KavexMetadataPoolContains(KavexClassGetNamespace(objectArray)));
    KavexDomainShutdown();
    ASSERT_EQ(KavexDomainGet(), nullptr);
    // Shutdown gives the compiled names back, to array classes too.
    EXPECT_FALSE(KavexMetadataIsLoaded());
    EXPECT_STREQ(KavexClassGetName(object), "Object");
    EXPECT_FALSE(KavexMetadataPoolContains(KavexClassGetName(object)));
    EXPECT_STREQ(KavexClassGetNamespace(objectArray), "System");

    // The folder is still empty, so the first start has no file to find.
    KavexSetDirectories(m_Folder.c_str(), m_Folder.c_str());
    {
        ScopedLogCapture capture;
        EXPECT_EQ(KavexDomainInit("KAVEX Root Domain"), nullptr);
        // Counts matching entries rather than all of them, so anything else a failing start logs
        // does not matter.
        EXPECT_EQ(capture.CountContaining("missing"), 1u);
        EXPECT_EQ(capture.CountContaining(Path().c_str()), 1u);
    }
    // Now a file exists and is well formed, but its hash belongs to a registry with one class
    // more.
    WriteFile(Path(), BytesOfAnotherBuild());
    {
        ScopedLogCapture capture;
        EXPECT_EQ(KavexDomainInit("KAVEX Root Domain"), nullptr);
        EXPECT_EQ(capture.CountContaining("another build"), 1u);
    }
    EXPECT_EQ(KavexDomainGet(), nullptr);
    EXPECT_FALSE(KavexMetadataIsLoaded());

    // Written from the registry as it stands, so the hash matches and the third start succeeds.
    ASSERT_TRUE(KavexMetadataWriteFile(Path().c_str()));
    ASSERT_NE(KavexDomainInit("KAVEX Root Domain"), nullptr);
    EXPECT_TRUE(KavexMetadataPoolContains(KavexClassGetName(object)));
}

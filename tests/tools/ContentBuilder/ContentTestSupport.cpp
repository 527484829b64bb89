/*
 * Supplies the content builder tests with a probe class, a sample build and ways to look at what
 * was built. ContentProbe is a native class whose transferred fields cover the kinds a source can
 * set, and BuildSample spreads its objects over several files that refer to each other. The output
 * can then be parsed straight from its bytes, read back through the archive file system, or
 * installed and loaded by a persistent manager. A load made through InstallAndLoad replaces the
 * global manager, so StopContentTestPlayer has to follow it.
 */
#include "tests/tools/ContentBuilder/ContentTestSupport.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Misc/PlayerInitEngine.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveFileSystem.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageFormat.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/FileEntryData.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem/MemoryFile.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "Runtime/Modules/IMGUIModuleInterface.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"

namespace
{
// Its address identifies the class: GetClassType returns it, and Register passes the same object
// to be filled in.
Type gContentProbeType;

// Reads values in sequence from a byte range and refuses to pass its end. It keeps a reference to
// the vector, which must outlive the cursor, and the end given must not exceed the vector's size.
class MetadataCursor
{
public:
    MetadataCursor(const std::vector<uint8_t>& bytes, uint64_t start, uint64_t end) : m_Bytes(bytes), m_Start(start), m_At(start), m_End(end) {}

    // Copies the raw bytes in the host's byte order, so T has to be trivially copyable. When too
    // few bytes remain, both the value and the position stay as they were.
    template <class T>
    bool Get(T& value)
    {
        if (m_At + sizeof(T) > m_End)
            return false;
        memcpy(&value, m_Bytes.data() + m_At, sizeof(T));
        m_At += sizeof(T);
        return true;
    }
    bool GetBytes(void* dst, uint64_t size)
    {
        if (m_At + size > m_End)
            return false;
        memcpy(dst, m_Bytes.data() + m_At, size);
        m_At += size;
        return true;
    }
    // Reads up to a zero byte and steps over it. If the range ends first, the result is false,
    // with the partial text kept and the position at the end.
    bool GetText(std::string& text)
    {
        text.clear();
        while (m_At < m_End && m_Bytes[m_At] != 0)
            text.push_back(static_cast<char>(m_Bytes[m_At++]));
        if (m_At >= m_End)
            return false;
        ++m_At;
        return true;
    }
    // Rounds up relative to the start of the range, not of the vector. With start 20 and position
    // 27 the distance 7 becomes 8, giving position 28. This may step past the end, in which case
    // the next Get fails.
    void Align4() { m_At = m_Start + ((m_At - m_Start + 3) & ~uint64_t(3)); }
    uint64_t At() const { return m_At; }
    uint64_t FromStart() const { return m_At - m_Start; }

private:
    const std::vector<uint8_t>& m_Bytes;
    uint64_t m_Start;
    uint64_t m_At;
    uint64_t m_End;
};

// Does no bounds check; the caller must know that four bytes exist at the offset. Bytes 00 00 01
// 02 give 258.
uint32_t BigEndian32(const std::vector<uint8_t>& bytes, uint64_t at)
{
    return (uint32_t(bytes[at]) << 24) | (uint32_t(bytes[at + 1]) << 16) | (uint32_t(bytes[at + 2]) << 8) | bytes[at + 3];
}
}

template <class TransferFunction>
void ContentProbeItem::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(name, "name");
    transfer.Transfer(weight, "weight");
}

// The label and values start out non-empty, so a value kept from construction can be told from a
// zeroed or empty one.
ContentProbe::ContentProbe(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Label("default", kMemString), m_Values(kMemDynamicArray), m_Items(kMemDynamicArray)
{
    m_Values.push_back(1);
    m_Values.push_back(2);
}

const Type* ContentProbe::GetClassType() { return &gContentProbeType; }

void ContentProbe::Register()
{
    TypeRegistrationDesc desc =
        MakeTypeRegistration(&gContentProbeType, NamedObject::GetClassType(), "ContentProbe", "", kClassID, sizeof(ContentProbe), false);
    // Has to be set before the description is registered, as this is how objects of the class get
    // created.
    desc.init.factory = &ProduceObjectOfClass<ContentProbe>;
    RegisterRuntimeType(desc);
}

// The names are the keys used under "fields" in a source, and the order of the calls is the order
// of the stored data. Changing either affects both the sample sources and the expected bytes.
template <class TransferFunction>
void ContentProbe::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_Count, "m_Count");
    transfer.Transfer(m_Scale, "m_Scale");
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Transfer(m_Byte, "m_Byte");
    // The bool and the byte before this leave the position off a multiple of 4; the padding brings
    // it back before the label.
    transfer.Align();
    transfer.Transfer(m_Label, "m_Label");
    transfer.Transfer(m_Values, "m_Values");
    transfer.Transfer(m_Items, "m_Items");
    transfer.Transfer(m_Target, "m_Target");
}

IMPLEMENT_OBJECT_TRANSFER(ContentProbe)

bool ContentBuilderTest::Build(const std::string& manifest, const std::vector<std::pair<std::string, std::string>>& sources,
                               uint32_t compression)
{
    // The outcome stays in the fixture's m_Result and m_Error, where the tests read it after the
    // call.
    return m_Folder.Build(manifest, sources, compression, m_Result, m_Error);
}

namespace
{
// The content tool registers the engine's internal calls with its scripting
// root: script constructors the builds run reach them.
void RegisterContentTestInternalCalls(void*)
{
    RegisterAllInternalCalls();
}
// Its constructor runs during static initialization and hands over the callback; no cleanup
// function is given.
StaticInitCleanupEntry gContentTestInternalCallsStaticInit(&RegisterContentTestInternalCalls, nullptr, 10);

// The "source" names here must match the names BuildSample passes with the texts. In level0 the
// ids are out of order, and object 9 refers to object 1, which is listed after it.
const char* const kManifest = R"({
    "bootConfig": {"gfx-enable-gfx-jobs": true, "gfx-jobs-sync": ["640", "480"]},
    "files": [
        {"name": "globalgamemanagers", "source": "managers.json", "globalManagers": true},
        {"name": "level0", "source": "level0.json"},
        {"name": "sharedassets0.assets", "source": "shared.json"},
        {"name": "quarn default resources", "source": "resources.json"}
    ]})";

// Strings of lengths 1, 2 and 5 put every later field off a multiple of 4
// unless the writer pads them.
const char* const kLevel = R"([
    {"id": 9, "class": "ContentProbe", "fields": {"m_Name": "c", "m_Target": {"ref": 1}}},
    {"id": 1, "class": "ContentProbe", "fields": {"m_Name": "ab", "m_Count": -5, "m_Enabled": false, "m_Label": "hello",
                                                  "m_Values": [10, 20, 30], "m_Items": [{"name": "x", "weight": 4}, {"name": "yz"}]}},
    {"id": 5, "class": "ContentProbe", "fields": {"m_Target": {"file": "sharedassets0.assets", "ref": 4}}},
    {"id": 6, "class": "ContentProbe", "fields": {"m_Target": {"file": "quarn default resources", "ref": 7}}}
])";
// The scripting manager opens the engine's assemblies when it is loaded.
const char* const kManagers = R"([{"id": 6, "class": "KavexManager", "fields": {
    "m_AssemblyNames": ["QuarnEngine.dll", "QuarnEngine.CoreModule.dll"], "m_AssemblyTypes": [2, 2]}}])";
// Refers back to level0, whose object 5 refers to this one, so the two files depend on each other.
const char* const kShared = R"([{"id": 4, "class": "ContentProbe", "fields": {"m_Target": {"file": "level0", "ref": 1}}}])";
// Sets no fields, so the object relies on its constructor's values; object 6 of level0 refers to
// it.
const char* const kResources = R"([{"id": 7, "class": "ContentProbe"}])";
} // namespace

bool ContentBuildTest::BuildSample(uint32_t compression)
{
    return Build(kManifest, {{"managers.json", kManagers}, {"level0.json", kLevel}, {"shared.json", kShared}, {"resources.json", kResources}}, compression);
}

// Returns a pointer into the result, valid while result.files is unchanged, or null when no file
// has the name.
const BuiltSerializedFile* FindFile(const ContentBuildResult& result, const std::string& name)
{
    for (const BuiltSerializedFile& file : result.files)
    {
        if (file.name == name)
            return &file;
    }
    return nullptr;
}

// Reads the 20-byte header as big-endian words and the metadata after it in host order. Once a
// read fails, ok stays false and the later reads are skipped, leaving out partly filled. Entries
// are appended without clearing, so the caller must pass a fresh structure.
bool ParseSerializedFile(const std::vector<uint8_t>& bytes, ParsedSerializedFile& out)
{
    if (bytes.size() < 20)
        return false;
    out.metadataSize = BigEndian32(bytes, 0);
    out.fileSize = BigEndian32(bytes, 4);
    out.version = BigEndian32(bytes, 8);
    out.dataOffset = BigEndian32(bytes, 12);
    out.endianness = bytes[16];
    // Starting at 20 makes Align4 and FromStart count from the beginning of the metadata.
    MetadataCursor cursor(bytes, 20, bytes.size());
    bool ok = cursor.GetText(out.engineVersion) && cursor.Get(out.platform) && cursor.Get(out.hasTypeTrees);
    int32_t typeCount = 0;
    ok = ok && cursor.Get(typeCount);
    for (int32_t i = 0; ok && i < typeCount; ++i)
    {
        ParsedSerializedFile::TypeEntry& type = out.types.emplace_back();
        ok = cursor.Get(type.classID) && cursor.Get(type.stripped) && cursor.Get(type.scriptIndex);
        // Script components and types that name a script carry the script's hash first.
        if (ok && (type.classID == 114 || type.scriptIndex >= 0))
            ok = cursor.GetBytes(type.scriptHash, 16);
        ok = ok && cursor.GetBytes(type.typeHash, 16);
        // An offset from the start of the file, unlike an object's metadataOffset, which counts
        // from the start of the metadata.
        type.treeOffset = cursor.At();
        ok = ok && cursor.Get(type.nodeCount) && cursor.Get(type.stringSize);
        if (ok)
        {
            // Node records of 32 bytes each, followed directly by the string data: 3 nodes and 40
            // bytes of strings make 136. The count is widened first so the product is computed in
            // 64 bits.
            type.nodes.resize(uint64_t(type.nodeCount) * 32 + type.stringSize);
            ok = cursor.GetBytes(type.nodes.data(), type.nodes.size());
        }
    }
    int32_t objectCount = 0;
    ok = ok && cursor.Get(objectCount);
    for (int32_t i = 0; ok && i < objectCount; ++i)
    {
        ParsedSerializedFile::ObjectEntry& object = out.objects.emplace_back();
        // Entries begin on a multiple of 4, and the type data before them can end anywhere. The
        // offset is taken after the padding so that it marks the entry itself.
        cursor.Align4();
        object.metadataOffset = cursor.FromStart();
        ok = cursor.Get(object.pathID) && cursor.Get(object.byteStart) && cursor.Get(object.byteSize) && cursor.Get(object.typeIndex);
    }
    ok = ok && cursor.Get(out.scriptCount);
    for (int32_t i = 0; ok && i < out.scriptCount; ++i)
    {
        std::pair<int32_t, int64_t>& script = out.scripts.emplace_back();
        ok = cursor.Get(script.first);
        // The padding lies between the two halves of one script entry, so it cannot move to the
        // top of the loop as for objects.
        cursor.Align4();
        ok = ok && cursor.Get(script.second);
    }
    int32_t externalCount = 0;
    ok = ok && cursor.Get(externalCount);
    for (int32_t i = 0; ok && i < externalCount; ++i)
    {
        ParsedSerializedFile::External& external = out.externals.emplace_back();
        ok = cursor.GetText(external.empty) && cursor.GetBytes(external.guid, 16) && cursor.Get(external.type) && cursor.GetText(external.path);
    }
    ok = ok && cursor.Get(out.referenceTypeCount) && cursor.GetText(out.userText);
    // Set on failure too, where it shows how far reading got.
    out.metadataEnd = cursor.At();
    return ok;
}

// Opens a copy of the archive as an in-memory file and reads its storage layout from offset 0.
// False covers both a failed open and any status other than kArchiveReadOk.
bool ReadArchiveLayout(const ArchiveBytes& archive, ArchiveStorageLayout& layout)
{
    // The extra byte keeps the allocation from being zero-sized for an empty archive; the entry
    // below is still given the true size.
    uint8_t* copy = static_cast<uint8_t*>(AllocateMemory(archive.size() + 1, 16, kMemTest, kAllocateOptionNone, __FILE__, __LINE__));
    memcpy(copy, archive.data(), archive.size());
    FileEntryData entry = CreateMemoryFileEntry(kMemTest, kFileRead, copy, archive.size(), true);
    FileAccessor accessor;
    if (!accessor.Open(entry, kFileRead))
        return false;
    return ReadArchiveStorageLayout(accessor, 0, layout) == kArchiveReadOk;
}

// An empty list means the mount failed. Otherwise there is one entry per requested name, in order,
// and a name that cannot be opened has empty bytes.
std::vector<std::pair<std::string, std::vector<uint8_t>>> ReadNodesThroughArchiveFileSystem(const std::string& path,
                                                                                              const std::vector<std::string>& names)
{
    std::vector<std::pair<std::string, std::vector<uint8_t>>> out;
    ArchiveFileSystem fs(kMemFile, "/content/Data/");
    if (!fs.Mount(path.c_str()))
        return out;
    for (const std::string& name : names)
    {
        FileEntryData entry;
        const std::string full = "/content/Data/" + name;
        // Binds the entry to the local file system directly, so fs must stay alive for as long as
        // the accessor uses it.
        entry.SetPathAndBind(full.c_str(), &fs);
        FileAccessor accessor;
        std::vector<uint8_t> bytes;
        if (accessor.Open(entry, kFileRead))
        {
            bytes.resize(accessor.Size());
            uint64_t got = 0;
            accessor.ReadAt(0, bytes.size(), bytes.data(), &got);
            // Trims the buffer to what was really read, so a short read shows up as a short result
            // and not as trailing zeros.
            bytes.resize(got);
        }
        out.emplace_back(name, std::move(bytes));
    }
    return out;
}

// The global pointer is cleared before the manager is destroyed, so it never refers to a dead
// object. The file system is torn down after the engine and then created anew, which gives the
// next test a fresh one.
void StopContentTestPlayer(std::unique_ptr<PathNamePersistentManager>& manager)
{
    SetPersistentManager(nullptr);
    manager.reset();
    PlayerShutdownEngineNoGraphics();
    DestroyFileSystem();
    CreateFileSystem();
    ResetFileSystemForTests();
}

// Returns the body of the first json block after the heading, or an empty string if the document,
// heading or block cannot be found. The search does not stop at the next heading, so a section
// without a block would yield a later section's example.
std::string FormatSectionExample(const char* heading)
{
    std::ifstream in(std::filesystem::path(__FILE__).parent_path() / "../../../game/content/FORMAT.md");
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    const size_t section = all.find(heading);
    const size_t open = section == std::string::npos ? section : all.find("```json\n", section);
    const size_t close = open == std::string::npos ? open : all.find("```", open + 8);
    // The opening fence is 8 characters long including its line end. With open at 100 and close at
    // 150, the result is the 42 characters from 108.
    return close == std::string::npos ? std::string() : all.substr(open + 8, close - open - 8);
}

// The caller owns the manager through the reference and must keep it while the object is in use.
// If installing fails, a test failure is recorded, null is returned and the manager is left
// untouched.
Object* InstallAndLoad(ContentFolder& folder, const ContentBuildResult& result, const char* fileName, int64_t pathID,
                       std::unique_ptr<PathNamePersistentManager>& manager)
{
    std::string error;
    if (!folder.InstallData(result, error))
    {
        ADD_FAILURE() << error;
        return nullptr;
    }
    manager = std::make_unique<PathNamePersistentManager>(kMemManager);
    // Made the global manager before loading, so code that looks it up during the load finds this
    // one.
    SetPersistentManager(manager.get());
    return manager->LoadObject(manager->GetInstanceIDFromPathAndLocalID(fileName, pathID));
}

// Copies out the stored bytes of each object of the class. An empty list can mean an unknown file,
// a parse failure or no match.
std::vector<std::vector<uint8_t>> FindStoredObjects(const ContentBuildResult& result, const std::string& fileName, const std::string& className)
{
    std::vector<std::vector<uint8_t>> found;
    const BuiltSerializedFile* file = FindFile(result, fileName);
    ParsedSerializedFile parsed;
    if (!file || !ParseSerializedFile(file->bytes, parsed))
        return found;
    // The class name comes from the build result and the position from the parsed bytes, so this
    // relies on both lists being in the same order.
    for (size_t i = 0; i < parsed.objects.size() && i < file->objects.size(); ++i)
    {
        if (file->objects[i].className != className)
            continue;
        // Object positions count from the data section: with dataOffset 4096 and byteStart 24, the
        // object begins at byte 4120.
        const auto begin = file->bytes.begin() + parsed.dataOffset + parsed.objects[i].byteStart;
        found.emplace_back(begin, begin + parsed.objects[i].byteSize);
    }
    return found;
}

// Builds the content folder named by the environment. Each false return sets a reason, which lets
// a caller report why there is no result.
bool BuildGameContentForTests(ContentBuildResult& result, std::string& reason)
{
    const char* content = getenv("QUARN_CONTENT_SOURCE");
    if (!content)
    {
        reason = "run through ctest, which names the content folder";
        return false;
    }
    // The game's scenes hold script fields: their classes come from the domain.
    if (!EnsureKavexTestDomain())
    {
        reason = "the test domain did not start";
        return false;
    }
    ContentBuildOptions options;
    options.contentFolder = content;
    ContentError error;
    // The built-in skin stores its styles through the GUI module, as in the tool.
    const bool startGUI = GetIMGUIModule() == nullptr;
    // Started only if no GUI module is present, and the same flag guards the shutdown, so a module
    // that was already running is left alone.
    if (startGUI)
        IMGUIModuleStartup();
    // The outcome is kept until after the shutdown, so the module is stopped whether or not the
    // build succeeded.
    const bool built = BuildContent(options, result, error);
    if (startGUI)
        IMGUIModuleShutdown();
    if (built)
        return true;
    reason = error.ToString();
    return false;
}

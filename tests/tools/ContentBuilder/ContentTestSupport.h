#pragma once
// Fixtures of the content builder tests: a probe class with fields of every
// kind a source sets, a temporary content folder, and a small reader of the
// serialized-file layout the writer produces.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/Shaders/ShaderKeywordMap.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "tests/Support/ContentFolder.h"
#include "tests/Support/ObjectModelTestSupport.h"
#include "tools/ContentBuilder/ContentBuilder.h"

struct ContentProbeItem
{
    static const char* GetTypeString() { return "ContentProbeItem"; }
    core::string name;
    int32_t weight = 0;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

template <>
struct IsTriviallyRelocatable<ContentProbeItem> : std::true_type
{
};

// Fields: the name (NamedObject), then count, scale, enabled, a byte, label,
// values, items and target, with defaults that differ from zero.
class ContentProbe : public NamedObject
{
public:
    static constexpr int32_t kClassID = 5470;
    ContentProbe(MemLabelId label, ObjectCreationMode mode);
    static const Type* GetClassType();
    const Type* GetType() const override { return GetClassType(); }
    static void Register();
    DECLARE_OBJECT_TRANSFER();

    int32_t m_Count = 7;
    float m_Scale = 1.5f;
    bool m_Enabled = true;
    uint8_t m_Byte = 3;
    core::string m_Label;
    dynamic_array<int32_t> m_Values;
    dynamic_array<ContentProbeItem> m_Items;
    PPtr<Object> m_Target;
};

class ContentBuilderTest : public ObjectModelTest
{
protected:
    // A build registers its shaders' keywords: from those of start-up, as
    // in a fresh run of the content tool; the immediate-mode GUI module runs
    // as in the tool, so that skins store their styles.
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        ResetGlobalKeywordMap();
        IMGUIModuleStartup();
    }
    void TearDown() override
    {
        IMGUIModuleShutdown();
        ObjectModelTest::TearDown();
    }
    void RegisterTestClasses() override { ContentProbe::Register(); }

    // Builds a folder holding the manifest and the given sources.
    bool Build(const std::string& manifest, const std::vector<std::pair<std::string, std::string>>& sources, uint32_t compression = 3);

    ContentFolder m_Folder;
    ContentBuildResult m_Result;
    ContentError m_Error;
};

// The sample content: the global managers (the scripting manager with the
// engine's assemblies); "level0" whose probes reference
// each other, "sharedassets0.assets" (which references back) and the
// default resources; a boot setting with two values.
class ContentBuildTest : public ContentBuilderTest
{
protected:
    bool BuildSample(uint32_t compression = 3);
};

const BuiltSerializedFile* FindFile(const ContentBuildResult& result, const std::string& name);

// Builds the game's content folder (QUARN_CONTENT_SOURCE, set by ctest) in
// this process, its script classes from the test domain; false with a reason.
bool BuildGameContentForTests(ContentBuildResult& result, std::string& reason);

class PathNamePersistentManager;
// Ends a player a test started on a built Data folder: the persistent
// manager goes, the engine shuts down and the file system starts afresh.
void StopContentTestPlayer(std::unique_ptr<PathNamePersistentManager>& manager);

// The first JSON example after the heading ("## Animator controllers") of
// game/content/FORMAT.md; empty when there is none.
std::string FormatSectionExample(const char* heading);
// Installs a build's Data folder, starts a player's persistent manager on
// it and loads one object; null (after a test failure) when that fails.
Object* InstallAndLoad(ContentFolder& folder, const ContentBuildResult& result, const char* fileName, int64_t pathID,
                       std::unique_ptr<PathNamePersistentManager>& manager);

// The serialized-file layout as the writer lays it out (little-endian metadata).
struct ParsedSerializedFile
{
    struct TypeEntry
    {
        int32_t classID;
        uint8_t stripped;
        int16_t scriptIndex;
        uint8_t scriptHash[16] = {};
        uint8_t typeHash[16];
        uint64_t treeOffset; // of the node count, from the file's start
        uint32_t nodeCount;
        uint32_t stringSize;
        std::vector<uint8_t> nodes;
    };
    struct ObjectEntry
    {
        int64_t pathID;
        uint32_t byteStart;
        uint32_t byteSize;
        uint32_t typeIndex;
        uint64_t metadataOffset; // of the path id, from the metadata's start
    };
    struct External
    {
        std::string empty;
        uint8_t guid[16];
        int32_t type;
        std::string path;
    };

    uint32_t metadataSize = 0, fileSize = 0, version = 0, dataOffset = 0;
    uint8_t endianness = 0xFF;
    std::string engineVersion;
    int32_t platform = 0;
    uint8_t hasTypeTrees = 0;
    std::vector<TypeEntry> types;
    std::vector<ObjectEntry> objects;
    int32_t scriptCount = -1;
    std::vector<std::pair<int32_t, int64_t>> scripts; // {fileID, pathID}
    std::vector<External> externals;
    int32_t referenceTypeCount = -1;
    std::string userText;
    uint64_t metadataEnd = 0; // where parsing stopped, from the file's start
};

// False when the bytes end early.
bool ParseSerializedFile(const std::vector<uint8_t>& bytes, ParsedSerializedFile& out);

// The stored bytes of the built file's objects of the class, in file order.
std::vector<std::vector<uint8_t>> FindStoredObjects(const ContentBuildResult& result, const std::string& fileName, const std::string& className);

struct ArchiveStorageLayout;

// The archive's layout as the engine's reader sees it; false when it refuses.
bool ReadArchiveLayout(const ArchiveBytes& archive, ArchiveStorageLayout& layout);
// Every node's bytes as the engine's archive file system serves them, after
// mounting the archive written to `path`; empty when the mount fails.
std::vector<std::pair<std::string, std::vector<uint8_t>>> ReadNodesThroughArchiveFileSystem(const std::string& path,
                                                                                              const std::vector<std::string>& names);

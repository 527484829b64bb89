/*
 * Holds the build's scene list, feature flags, version and hashes, and answers scene lookups from
 * them. One Transfer template serves every transfer type, so the order of its calls is the stored
 * layout for writer and reader alike. Class and script hashes travel through temporary arrays in a
 * stored form, and a read turns them back into entries, with class ids resolved to types.
 * AwakeFromLoad then derives one level file name per scene, which GetLevelFileName depends on.
 */
#include "Runtime/BaseClasses/BuildSettings.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Misc/ProcessExit.h"
#include "Runtime/Serialize/StoredClassTypes.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/QuarnVersion.h"

namespace
{
const char* const kSourceFile = "Runtime/Misc/BuildSettings";
const char* const kDefaultVersion = "1.6.0";
constexpr int32_t kNoClassID = -1;
Type gBuildSettingsType;

// A class hash as stored: the class by persistent id.
struct StoredClassHash
{
    static const char* GetTypeString() { return "pair"; }
    int32_t classID = kNoClassID;
    Hash128 hash;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

template <class TransferFunction>
void TransferHash128(TransferFunction& transfer, Hash128& hash)
{
    static const char* const kByteNames[16] = {"bytes[0]", "bytes[1]", "bytes[2]",  "bytes[3]",  "bytes[4]",  "bytes[5]",
                                               "bytes[6]", "bytes[7]", "bytes[8]",  "bytes[9]",  "bytes[10]", "bytes[11]",
                                               "bytes[12]", "bytes[13]", "bytes[14]", "bytes[15]"};
    uint8_t bytes[16];
    // The copy starts from the current hash because the same code serves both directions: a writer
    // needs the values, and a reader overwrites them before they are copied back.
    memcpy(bytes, &hash, sizeof(bytes));
    for (int i = 0; i < 16; ++i)
        transfer.Transfer(bytes[i], kByteNames[i]);
    memcpy(&hash, bytes, sizeof(bytes));
}

template <class TransferFunction>
void StoredClassHash::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(classID, "first");
    // The hash gets no field of its own: its sixteen bytes follow the id as direct members of the
    // pair.
    TransferHash128(transfer, hash);
}

// A script hash pair has the same shape in memory and in the file.
struct StoredScriptHash
{
    static const char* GetTypeString() { return "pair"; }
    ScriptHashEntry entry;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Both hashes use the same byte names, so only the order tells them apart. Swapping the
        // two calls would swap the hashes without any error.
        TransferHash128(transfer, entry.script);
        TransferHash128(transfer, entry.layout);
    }
};

int32_t StoredClassIDOf(const Type* type)
{
    return type ? type->GetPersistentTypeID() : kNoClassID;
}

// A registered id gives its class, any other id but -1 a placeholder, within
// the cap that every reader of stored class ids shares.
const Type* ClassFromStoredID(int32_t classID)
{
    // StoredClassIDOf writes -1 for a null type, so it comes back as null and not as a placeholder
    // class.
    if (classID == kNoClassID)
        return nullptr;
    return FindOrCreateStoredClassType(classID);
}

// Orders by stored class id, then by the bytes of the hash. An entry without a class counts as -1
// and sorts before the non-negative ids. Comparing ids and not type addresses keeps the order the
// same from run to run.
bool ClassHashLess(const ClassHashEntry& a, const ClassHashEntry& b)
{
    const int32_t idA = StoredClassIDOf(a.type);
    const int32_t idB = StoredClassIDOf(b.type);
    if (idA != idB)
        return idA < idB;
    return memcmp(&a.hash, &b.hash, sizeof(Hash128)) < 0;
}

// The text after the last "/".
TextSpan LastPathComponent(TextSpan path)
{
    // The index stays one above the character looked at, so the unsigned counter can end at 0
    // without wrapping. In "Assets/Main" the slash is found at i = 7, which is also where the
    // result starts.
    for (uint64_t i = path.size(); i > 0; --i)
    {
        if (path[i - 1] == '/')
            return TextSpan(path.data() + i, path.size() - i);
    }
    return path;
}

// Drops the part from the last "." that follows the last "/".
TextSpan WithoutExtension(TextSpan path)
{
    for (uint64_t i = path.size(); i > 0; --i)
    {
        const char c = path[i - 1];
        // A dot in a folder name is no extension: "a.b/c" meets the slash first and stays whole,
        // while "a/b.c" becomes "a/b".
        if (c == '/')
            break;
        if (c == '.')
            return TextSpan(path.data(), i - 1);
    }
    return path;
}

char FoldAscii(char c)
{
    // Bytes outside A to Z, those of multi-byte UTF-8 characters included, pass unchanged.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Scene names and paths match whatever their ASCII letter case.
bool EqualsIgnoringCase(TextSpan a, TextSpan b)
{
    // Folding turns one byte into one byte, so texts of different length cannot match.
    if (a.size() != b.size())
        return false;
    for (uint64_t i = 0; i < a.size(); ++i)
    {
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    }
    return true;
}

// "Assets", "Assets/" or "Assets/..." in any ASCII letter case.
bool IsUnderAssetsFolder(TextSpan path)
{
    static const char kAssets[] = "assets";
    constexpr uint64_t kLength = sizeof(kAssets) - 1;
    uint64_t size = path.size();
    // Ignoring one closing slash lets "Assets/" count as the folder itself, with size 6.
    if (size > 0 && path[size - 1] == '/')
        --size;
    if (size < kLength)
        return false;
    for (uint64_t i = 0; i < kLength; ++i)
    {
        if (FoldAscii(path[i]) != kAssets[i])
            return false;
    }
    // A longer path needs a slash right after the six letters: "Assets/Main" passes,
    // "AssetsOld/Main" does not.
    return size == kLength || path[kLength] == '/';
}
}

BuildSettings::BuildSettings(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
    , m_Scenes(label)
    , m_PreloadedPlugins(label)
    , m_EnabledVRDevices(label)
    , m_BuildTags(label)
    , m_ReservedAfterGUID{}
    , m_HasShadows(1)
    , m_HasSoftShadows(1)
    , m_HasLocalLightShadows(1)
    , m_ReservedAfterShadows(0)
    , m_EnableDynamicBatching(1)
    , m_IsDebugBuild(1)
    , m_UsesOnMouseEvents(1)
    , m_HasClusterRendering(0)
    , m_Version(kDefaultVersion, kMemString)
    , m_AuthToken(kMemString)
    , m_RuntimeClassHashes(label)
    , m_ScriptHashes(label)
    , m_GraphicsAPIs(kMemDynamicArray)
    , m_LevelFileNames(label)
{
}

BuildSettings::~BuildSettings() = default;

QUARN_IMPLEMENT_CLASS(BuildSettings, GlobalGameManager, kPersistentTypeID, .isSealed = true)

void BuildSettings::AwakeFromLoad(int32_t mode)
{
    GlobalGameManager::AwakeFromLoad(mode);
    // Rebuilt from nothing, so loading again with fewer scenes leaves no old names behind.
    m_LevelFileNames.clear();
    m_LevelFileNames.resize(m_Scenes.size());
    char name[32];
    for (uint64_t i = 0; i < m_LevelFileNames.size(); ++i)
    {
        // Index 12 gives "level12". Five letters, a sign, ten digits and the terminator need at
        // most 17 of the 32 bytes.
        snprintf(name, sizeof(name), "level%d", static_cast<int>(i));
        m_LevelFileNames[i] = name;
    }
}

core::string BuildSettings::GetLevelFileName(int32_t buildIndex) const
{
    // Both sizes are checked because the names follow the scenes only once AwakeFromLoad has run.
    // Until then a valid build index may have no name, and the answer is empty.
    if (buildIndex < 0 || static_cast<uint64_t>(buildIndex) >= m_Scenes.size() ||
        static_cast<uint64_t>(buildIndex) >= m_LevelFileNames.size())
        return core::string(kMemString);
    return m_LevelFileNames[static_cast<uint64_t>(buildIndex)];
}

// A text without a slash is compared with bare scene names, one with a slash with paths. For the
// scene "Assets/Levels/Main.scene" the texts "main", "levels/main" and the full path match;
// "Main.scene" does not, because only the scene's side loses its extension. Within a pass the
// lowest index wins, and -1 means no match.
int32_t BuildSettings::GetSceneBuildIndex(TextSpan nameOrPath) const
{
    const bool isPath = std::find(nameOrPath.begin(), nameOrPath.end(), '/') != nameOrPath.end();
    // Capped so that every index fits the signed result.
    const int32_t count = static_cast<int32_t>(std::min<uint64_t>(m_Scenes.size(), INT32_MAX));
    if (!isPath)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            if (EqualsIgnoringCase(WithoutExtension(LastPathComponent(m_Scenes[i])), nameOrPath))
                return i;
        }
        return -1;
    }
    // Full paths get a pass of their own, so an exact match at a later index beats a shortened
    // match at an earlier one.
    for (int32_t i = 0; i < count; ++i)
    {
        if (EqualsIgnoringCase(m_Scenes[i], nameOrPath))
            return i;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        // The shortened path is a temporary string that lives until the comparison ends, so the
        // span over it stays valid.
        if (EqualsIgnoringCase(GetScenePathWithoutAssetsPrefix(m_Scenes[i]), nameOrPath))
            return i;
    }
    return -1;
}

core::string BuildSettings::GetScenePathWithoutAssetsPrefix(TextSpan path)
{
    // "Assets/Levels/Main.scene" first becomes "Assets/Levels/Main", then loses everything through
    // the first slash and ends as "Levels/Main". A path outside the assets folder loses only its
    // extension.
    TextSpan result = WithoutExtension(path);
    if (IsUnderAssetsFolder(path))
    {
        const char* slash = std::find(result.begin(), result.end(), '/');
        // No slash is left only when the path is the bare folder name, which gives an empty text.
        result = slash == result.end() ? TextSpan() : TextSpan(slash + 1, static_cast<uint64_t>(result.end() - slash - 1));
    }
    return core::string(result, kMemString);
}

bool BuildSettings::CheckReadVersion(bool versionWasRead) const
{
    // Without a stored version there is nothing to judge: the default is no
    // statement about the data.
    if (!versionWasRead)
        return true;
    // The comparison is strict, so data of exactly the oldest supported version is accepted.
    if (!(QuarnVersion(m_Version.c_str()) < QuarnVersion(kQuarnOldestSupportedVersionText)))
        return true;
    SubmitLogEntry(MakeLogEntry("Incompatible build settings.", kLogModeError, kSourceFile, __LINE__));
    ExitProcess(1);
    // Matters only if ExitProcess returns: the false makes Transfer stop before it resolves class
    // ids.
    return false;
}

template <class TransferFunction>
void BuildSettings::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.Transfer(m_Scenes, "scenes");
    transfer.Transfer(m_PreloadedPlugins, "preloadedPlugins");
    transfer.Transfer(m_EnabledVRDevices, "enabledVRDevices");
    transfer.Transfer(m_BuildTags, "buildTags");
    transfer.Transfer(m_BuildGUID.data[0], "buildGUID.data[0]");
    transfer.Transfer(m_BuildGUID.data[1], "buildGUID.data[1]");
    transfer.Transfer(m_BuildGUID.data[2], "buildGUID.data[2]");
    transfer.Transfer(m_BuildGUID.data[3], "buildGUID.data[3]");

    static const char* const kReservedNames[kReservedAfterGUIDCount] = {"m_Reserved0", "m_Reserved1", "m_Reserved2", "m_Reserved3",
                                                                        "m_Reserved4", "m_Reserved5", "m_Reserved6"};
    // The reserved values are kept in members and not skipped, so data that is read and written
    // again gets them back.
    for (uint32_t i = 0; i < kReservedAfterGUIDCount; ++i)
        transfer.Transfer(m_ReservedAfterGUID[i], kReservedNames[i]);
    transfer.Transfer(m_HasShadows, "hasShadows");
    transfer.Transfer(m_HasSoftShadows, "hasSoftShadows");
    transfer.Transfer(m_HasLocalLightShadows, "hasLocalLightShadows");
    transfer.Transfer(m_ReservedAfterShadows, "m_Reserved7");
    transfer.Transfer(m_EnableDynamicBatching, "enableDynamicBatching");
    transfer.Transfer(m_IsDebugBuild, "isDebugBuild");
    transfer.Transfer(m_UsesOnMouseEvents, "usesOnMouseEvents");
    transfer.Transfer(m_HasClusterRendering, "hasClusterRendering");
    // Writer and reader share this call, so the version text starts at the same aligned position
    // for both.
    transfer.Align();

    transfer.Transfer(m_Version, "m_Version");
    // A reader that stops before the version leaves the default in place; only
    // a version that was actually read may refuse the data.
    const bool versionWasRead = !transfer.HasFailed();
    transfer.Align();
    transfer.Transfer(m_AuthToken, "m_AuthToken");
    transfer.Align();

    // Types are pointers in memory and cannot be stored as such, so the entries pass through an
    // array of ids. It is filled here only for a writer; a reader starts with an empty one and
    // converts it further down.
    dynamic_array<StoredClassHash> classHashes(kMemTempAlloc);
    if constexpr (TransferFunction::IsWriting())
    {
        classHashes.reserve(m_RuntimeClassHashes.size());
        for (const ClassHashEntry& entry : m_RuntimeClassHashes)
            classHashes.push_back(StoredClassHash{StoredClassIDOf(entry.type), entry.hash});
    }
    transfer.Transfer(classHashes, "runtimeClassHashes");

    dynamic_array<StoredScriptHash> scriptHashes(kMemTempAlloc);
    if constexpr (TransferFunction::IsWriting())
    {
        scriptHashes.reserve(m_ScriptHashes.size());
        for (const ScriptHashEntry& entry : m_ScriptHashes)
            scriptHashes.push_back(StoredScriptHash{entry});
    }
    transfer.Transfer(scriptHashes, "scriptHashes");
    transfer.Transfer(m_GraphicsAPIs, "m_GraphicsAPIs");
    transfer.Align();

    if constexpr (TransferFunction::IsReading())
    {
        // A read replaces the old entries, so they go before the new ones are added.
        m_ScriptHashes.clear();
        m_ScriptHashes.reserve(scriptHashes.size());
        for (const StoredScriptHash& stored : scriptHashes)
            m_ScriptHashes.push_back(stored.entry);

        m_RuntimeClassHashes.clear();
        // Judged only after the whole record has been transferred. A refusal returns with the
        // class list already cleared, so no id from data that is too old becomes a type.
        if (!CheckReadVersion(versionWasRead))
            return;
        m_RuntimeClassHashes.reserve(classHashes.size());
        for (const StoredClassHash& stored : classHashes)
            m_RuntimeClassHashes.push_back(ClassHashEntry{ClassFromStoredID(stored.classID), stored.hash});
        // Sorted once the ids are resolved, because the comparison works on types.
        std::sort(m_RuntimeClassHashes.begin(), m_RuntimeClassHashes.end(), &ClassHashLess);
    }
}

// The template's body is visible only in this source, so a transfer type that other sources pass
// to Transfer directly needs its own line here.
template void BuildSettings::Transfer(BinaryWriteTransfer&);
template void BuildSettings::Transfer(BinaryReadTransfer&);
template void BuildSettings::Transfer(PPtrRemapTransfer&);
template void BuildSettings::Transfer(TypeTreeBuildTransfer&);
template void BuildSettings::Transfer(SafeBinaryRead&);

void BuildSettings::VirtualTransfer(PPtrRemapTransfer& transfer)
{
    Transfer(transfer);
}

void BuildSettings::VirtualTransfer(TypeTreeBuildTransfer& transfer)
{
    // This overload and the SafeBinaryRead one open a root named after the class; the other three
    // call Transfer directly.
    transfer.TransferRoot(*this, GetType()->GetName());
}

void BuildSettings::VirtualTransfer(SafeBinaryRead& transfer)
{
    transfer.TransferRoot(*this, GetType()->GetName());
}

void BuildSettings::VirtualTransfer(BinaryWriteTransfer& transfer)
{
    Transfer(transfer);
}

void BuildSettings::VirtualTransfer(BinaryReadTransfer& transfer)
{
    Transfer(transfer);
}

BuildSettings* GetBuildSettingsPtr()
{
    // The cast is unchecked and relies on this manager slot holding a BuildSettings or null.
    return static_cast<BuildSettings*>(GetManagerPtrFromIndex(kManagerBuildSettings));
}

BuildSettings& GetBuildSettings()
{
    // Callers run after the global managers are loaded, which fails start-up
    // without this one.
    return *GetBuildSettingsPtr();
}

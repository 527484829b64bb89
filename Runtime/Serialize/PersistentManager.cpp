// Streams, paths and identities of the persistent manager.
#include "Runtime/Serialize/PersistentManager.h"
#include <algorithm>
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/File/StreamedDataPath.h"
#include "Runtime/Serialize/PersistentManagerImpl.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadConversions.h"
#include "Runtime/File/FileUtilities.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

namespace
{
// Keeps a table of serialized files by global index, opens them on first use and translates
// between instance ids and references stored in files. InsertPathName gives a path its index,
// GetStream turns the index into an open file and fills two maps between that file's fileIDs and
// global indices, and the identity functions combine those maps with the remapper. The stream
// mutex guards these parallel tables; nested calls take it again on the same thread, so its owner
// must be able to re-enter it. Opening a file may append rows, so element references have to be
// fetched anew afterwards.
constexpr const char* kSourceFile = "Runtime/Serialize/PersistentManager";
constexpr uint64_t kStreamCacheSize = 7168;
// Resource images beside a serialized file are held whole; larger ones are refused.
constexpr uint64_t kMaxResourceImageSize = 1ull << 30;
// The position of an extension is also the slot in ResourceImageGroup::m_Resources that its image
// goes to, so reordering the entries would swap the images.
const char* const kResourceImageExtensions[2] = {"resG", "res"};

void LogManagerError(const core::string& message, int32_t line)
{
    SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeError, kSourceFile, line));
}

// Folds only ASCII letters, so the result doesn't depend on the locale. Both strings must be
// non-null. The terminators are compared too: "Res" against "res2" matches for three characters,
// then 0 differs from '2' and the answer is false.
bool EqualsIgnoringCase(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        const char x = (*a >= 'A' && *a <= 'Z') ? char(*a + 32) : *a;
        const char y = (*b >= 'A' && *b <= 'Z') ? char(*b + 32) : *b;
        if (x != y)
            return false;
        if (x == 0)
            return true;
    }
}

bool IsBuiltinResourcePath(const char* path)
{
    return EqualsIgnoringCase(path, "library/quarn default resources") || EqualsIgnoringCase(path, "library/quarn editor resources");
}
} // namespace

// IndexMap ----------------------------------------------------------------------

bool IndexMap::Find(int32_t key, int32_t& value) const
{
    // Finds the first pair whose key is not below the wanted one. With keys 1 and 4, looking for 3
    // lands on 4, which differs, so the result is false and value stays untouched.
    const IndexPair* it = std::lower_bound(m_Pairs.begin(), m_Pairs.end(), key, [](const IndexPair& p, int32_t k) { return p.key < k; });
    if (it == m_Pairs.end() || it->key != key)
        return false;
    value = it->value;
    return true;
}

void IndexMap::Set(int32_t key, int32_t value)
{
    IndexPair* it = std::lower_bound(m_Pairs.begin(), m_Pairs.end(), key, [](const IndexPair& p, int32_t k) { return p.key < k; });
    if (it != m_Pairs.end() && it->key == key)
    {
        it->value = value;
        return;
    }
    // The iterator marks the first larger key, so inserting there keeps the pairs sorted and the
    // keys unique, which both binary searches depend on.
    m_Pairs.insert(it, IndexPair{key, value});
}

// Locks -------------------------------------------------------------------------

PersistentLock::PersistentLock(PersistentManager& manager, uint32_t& flags, uint32_t wanted)
    : m_Manager(manager), m_Flags(flags), m_Taken(wanted & ~flags)
{
    m_Manager.Lock(m_Taken);
    m_Flags |= m_Taken;
}

PersistentLock::~PersistentLock()
{
    // Only the bits this object added are cleared, which gives the caller's flags their earlier
    // value. Mutexes that were held before stay locked.
    m_Flags &= ~m_Taken;
    m_Manager.Unlock(m_Taken);
}

// The stream mutex comes first when both are asked for. Two threads taking them in opposite orders
// could each wait for the other for ever.
void PersistentManager::Lock(uint32_t lockFlags)
{
    if (lockFlags & kStreamMutexHeld)
        m_Impl->streamMutex.Lock();
    if (lockFlags & kLoadingMutexHeld)
        m_Impl->loadingMutex.Lock();
}

void PersistentManager::Unlock(uint32_t lockFlags)
{
    if (lockFlags & kLoadingMutexHeld)
        m_Impl->loadingMutex.Unlock();
    if (lockFlags & kStreamMutexHeld)
        m_Impl->streamMutex.Unlock();
}

// Life --------------------------------------------------------------------------

PersistentManager::PersistentManager(MemLabelId label) : m_MemLabel(label)
{
    void* memory = AllocateMemory(sizeof(Impl), alignof(Impl), label, 0, kSourceFile, __LINE__);
    m_Impl = new (memory) Impl(label);
}

PersistentManager::~PersistentManager()
{
    {
        Mutex::AutoLock lock(m_Impl->streamMutex);
        // Objects produced or read but never integrated were never registered.
        for (auto& item : m_Impl->loading)
            DeleteObjectMemory(item.second.m_Object);
        m_Impl->loading.clear();
        for (uint64_t i = 0; i < m_Impl->streams.size(); ++i)
        {
            StreamRecord& record = m_Impl->streams[i];
            if (record.m_Stream)
                record.m_Stream->Release();
            if (record.m_DestroyedObjects)
            {
                // The list was built with placement new in memory from AllocateMemory, so it needs
                // an explicit destructor call before the memory goes back under the same label.
                // The index maps and Impl are handled alike.
                record.m_DestroyedObjects->~dynamic_array<int64_t>();
                FreeMemory(record.m_DestroyedObjects, m_MemLabel);
            }
            for (IndexMap* map : {m_Impl->globalToLocal[i], m_Impl->localToGlobal[i]})
            {
                map->~IndexMap();
                FreeMemory(map, m_MemLabel);
            }
        }
    }
    m_Impl->~Impl();
    FreeMemory(m_Impl, m_MemLabel);
}

// Naming: the base knows no paths ------------------------------------------------

int32_t PersistentManager::InsertExternalRef(const ExternalFileRef&, uint32_t) { return -1; }
int32_t PersistentManager::InsertPathName(const char*, bool) { return -1; }
core::string PersistentManager::GetPathName(int32_t) { return core::string(kMemTempAlloc); }
bool PersistentManager::GetExternalRef(int32_t, ExternalFileRef&) { return false; }

// Streams -----------------------------------------------------------------------

uint64_t PersistentManager::GetStreamCount()
{
    Mutex::AutoLock lock(m_Impl->streamMutex);
    return m_Impl->streams.size();
}

// Reports the present state only and never opens the file. Negative and too large indices give
// false.
bool PersistentManager::IsStreamOpen(int32_t index)
{
    Mutex::AutoLock lock(m_Impl->streamMutex);
    return index >= 0 && static_cast<uint64_t>(index) < m_Impl->streams.size() && m_Impl->streams[index].m_Stream;
}

// Adds a remapping, or removes it when actualPath is null or empty. An existing entry is not
// overwritten: to change a target, remove the path first and then add it again. The list is sorted
// by strcmp, so spellings that differ in case are separate entries here.
void PersistentManager::SetPathRemap(const char* path, const char* actualPath)
{
    Mutex::AutoLock lock(m_Impl->streamMutex);
    dynamic_array<PathPair>& remaps = m_Impl->pathRemap;
    PathPair* it = std::lower_bound(remaps.begin(), remaps.end(), path, [](const PathPair& p, const char* k) { return std::strcmp(p.path.c_str(), k) < 0; });
    const bool exists = it != remaps.end() && it->path == path;
    if (!actualPath || !*actualPath)
    {
        if (exists)
            remaps.erase(it, it + 1);
        return;
    }
    if (exists)
        return;
    remaps.insert(it, PathPair{core::string(path, m_MemLabel), core::string(actualPath, m_MemLabel)});
}

core::string PersistentManager::GetActualPath(const char* path)
{
    Mutex::AutoLock lock(m_Impl->streamMutex);
    // Streams are keyed by the lower-cased path: so are their remappings.
    for (const PathPair& pair : m_Impl->pathRemap)
    {
        if (EqualsIgnoringCase(pair.path.c_str(), path))
            return pair.actual;
    }
    VirtualFileSystem* fileSystem = GetFileSystem();
    return fileSystem ? fileSystem->ToLocalPath(path) : core::string(path, kMemTempAlloc);
}

namespace
{
// Returns null both when there is no such file and when it is too large, so a missing image does
// not stop the serialized file from being opened. A file of exactly 1073741824 bytes still passes
// the size check.
ResourceImage* LoadSiblingImage(const core::string& actualPath, const char* extension, MemLabelId label)
{
    const core::string path = AppendPathNameExtension(TextSpan(actualPath.c_str()), TextSpan(extension));
    if (!IsFileCreated(path.c_str()))
        return nullptr;
    if (GetFileLength(path.c_str()) > kMaxResourceImageSize)
    {
        LogManagerError(Format("The resource file '%s' is larger than 1 GB and is not loaded.", path.c_str()), __LINE__);
        return nullptr;
    }
    return SerializedFile::LoadResourceImage(path.c_str(), label);
}
} // namespace

// Returns the open file for an index, opening it when needed, or null on failure. The stream
// record keeps the reference, and none is added for the caller, so the pointer is borrowed and
// must not be released by whoever receives it.
SerializedFile* PersistentManager::GetStream(int32_t index, uint32_t lockFlags)
{
    if (index < 0)
        return nullptr;
    PersistentLock lock(*this, lockFlags, kStreamMutexHeld);
    if (static_cast<uint64_t>(index) >= m_Impl->streams.size())
        return nullptr;
    // Use this reference only before the externals are inserted below; that loop can append to
    // streams and move the records. Later lines index the table again for this reason.
    StreamRecord& record = m_Impl->streams[index];
    if (record.m_Stream)
        return record.m_Stream;
    // A file that failed is not tried again until its stream is unloaded.
    if (record.m_OpenFailed)
        return nullptr;
    const core::string path = GetPathName(index);
    if (path.empty())
        return nullptr;
    const core::string actual = GetActualPath(path.c_str());
    // A file that doesn't exist is not marked as failed, so a later call looks again and can open
    // it once it has appeared.
    if (!IsFileCreated(actual.c_str()))
        return nullptr;
    // The test uses the logical path, not the actual one, so built-in resources keep their option
    // even when they are remapped to another place.
    const uint32_t options = IsBuiltinResourcePath(path.c_str()) ? kBuiltinResourcesFileOption : 0;
    SerializedFile* file = SerializedFile::Create(kMemSerialization);
    ResourceImageGroup images;
    for (int32_t slot = 0; slot < 2; ++slot)
        images.m_Resources[slot] = LoadSiblingImage(actual, kResourceImageExtensions[slot], kMemSerialization);
    record.m_OpenResult = file->InitializeRead(actual.c_str(), images, kStreamCacheSize, false, options, 0, -1);
    if (record.m_OpenResult != kSerializedFileOpened)
    {
        file->Release();
        // Remembering the failure makes later calls return early instead of parsing the same file
        // again. ReleaseStream resets the mark.
        m_Impl->streams[index].m_OpenFailed = true;
        return nullptr;
    }
    const dynamic_block_array<ExternalFileRef, 64>& externals = file->GetExternals();
    for (uint64_t i = 0; i < externals.size(); ++i)
    {
        const ExternalFileRef& external = externals[i];
        // Files named by data stay inside the data folder (or are remapped).
        bool remapped = false;
        // Remap entries are compared without regard to case, as in GetActualPath, so a path
        // accepted here by its remapping is also redirected when it is opened.
        for (const PathPair& pair : m_Impl->pathRemap)
            remapped = remapped || EqualsIgnoringCase(pair.path.c_str(), external.pathName.c_str());
        if (!remapped && !IsSafeDataPath(TextSpan(external.pathName.c_str())))
        {
            LogManagerError(Format("The file '%s' refers to '%s', which lies outside the data folder; its references are ignored.",
                            path.c_str(), external.pathName.c_str()),
                     __LINE__);
            // The skipped external still uses up its number: if the first of two is refused, the
            // second keeps fileID 2. FileID 1 then has no entry, and LocalIdentifierToInstanceID
            // gives 0 for references through it.
            continue;
        }
        // Option 1 creates an index for a path not met before. The external file itself is not
        // opened here, so files that refer to each other cause no recursion.
        const int32_t global = InsertExternalRef(external, 1);
        if (global < 0)
            continue;
        // Inserting may have grown the tables.
        m_Impl->globalToLocal[index]->Set(global, static_cast<int32_t>(i + 1));
        m_Impl->localToGlobal[index]->Set(static_cast<int32_t>(i + 1), global);
    }
    // Written after the externals so that a file which lists its own path still maps its global
    // index to 0.
    m_Impl->globalToLocal[index]->Set(index, 0);
    m_Impl->localToGlobal[index]->Set(0, index);
    // Published last, when both maps are filled, because a set m_Stream makes later calls return
    // at once without touching the maps.
    m_Impl->streams[index].m_Stream = file;
    return file;
}

SerializedFile* PersistentManager::GetStreamForPath(const char* path, uint32_t lockFlags)
{
    PersistentLock lock(*this, lockFlags, kStreamMutexHeld);
    // The path is only looked up, not created, so one that was never named gives -1 and therefore
    // null. PersistentLock has already updated lockFlags, which tells GetStream that the mutex is
    // held.
    return GetStream(InsertPathName(path, false), lockFlags);
}

SerializedFile* PersistentManager::GetSerializedFile(const char* path)
{
    return GetStreamForPath(path);
}

void PersistentManager::SetObjectMemLabel(const char* path, MemLabelId label)
{
    Mutex::AutoLock lock(m_Impl->streamMutex);
    if (SerializedFile* file = GetStreamForPath(path, kStreamMutexHeld))
        file->SetObjectMemLabel(label);
}

// A pathID in the destroyed list counts as absent although the file still contains it. The record
// is read after GetStream returns, since opening may have moved the table.
SerializedFile* PersistentManager::GetStreamIfObjectAvailable(int32_t fileIndex, int64_t pathID, uint32_t lockFlags)
{
    PersistentLock lock(*this, lockFlags, kStreamMutexHeld);
    SerializedFile* stream = GetStream(fileIndex, lockFlags);
    if (!stream || !stream->IsAvailable(pathID))
        return nullptr;
    const dynamic_array<int64_t>* destroyed = m_Impl->streams[fileIndex].m_DestroyedObjects;
    if (destroyed && std::find(destroyed->begin(), destroyed->end(), pathID) != destroyed->end())
        return nullptr;
    return stream;
}

namespace
{
// Returns the record to its unopened state, including the failure mark, so the next GetStream
// tries the file again. The destroyed list is deliberately left to the caller.
void ReleaseStream(StreamRecord& record)
{
    if (record.m_Stream)
        record.m_Stream->Release();
    record.m_Stream = nullptr;
    record.m_OpenFailed = false;
    record.m_OpenResult = 0;
}
} // namespace

void PersistentManager::UnloadStream(const char* path, bool freeDestroyedList)
{
    Mutex::AutoLock lock(m_Impl->streamMutex);
    const int32_t index = InsertPathName(path, false);
    if (index < 0 || static_cast<uint64_t>(index) >= m_Impl->streams.size())
        return;
    StreamRecord& record = m_Impl->streams[index];
    ReleaseStream(record);
    // With freeDestroyedList false the list outlives the stream, and its objects stay unavailable
    // after the file is reopened. Freeing it makes them available again.
    if (freeDestroyedList && record.m_DestroyedObjects)
    {
        record.m_DestroyedObjects->~dynamic_array<int64_t>();
        FreeMemory(record.m_DestroyedObjects, m_MemLabel);
        record.m_DestroyedObjects = nullptr;
    }
    // The fileIDs belong to the file as it was opened, and GetStream fills the maps anew. The row
    // itself stays, so the global index remains valid.
    m_Impl->globalToLocal[index]->Clear();
    m_Impl->localToGlobal[index]->Clear();
    // The kept-paths mutex is taken inside the stream mutex here; code that needs both has to
    // follow the same order.
    Mutex::AutoLock keptLock(m_Impl->keptPathsMutex);
    dynamic_array<core::string>& kept = m_Impl->keptPaths;
    for (uint64_t i = 0; i < kept.size(); ++i)
    {
        // Unlike the index lookup, this comparison is exact, so the spelling must match that of
        // the kept entry. Only the first match is removed.
        if (kept[i] == path)
        {
            kept.erase(kept.begin() + i);
            break;
        }
    }
}

void PersistentManager::UnloadUnusedStreams()
{
    Mutex::AutoLock lock(m_Impl->streamMutex);
    int32_t released = 0;
    int32_t kept = 0;
    for (uint64_t i = 0; i < m_Impl->streams.size(); ++i)
    {
        StreamRecord& record = m_Impl->streams[i];
        if (!record.m_Stream)
            continue;
        // A stream with destroyed objects stays open. The others lose their file and maps but keep
        // their index, so GetStream can open them again on demand.
        if (record.m_DestroyedObjects && !record.m_DestroyedObjects->empty())
        {
            ++kept;
            continue;
        }
        ReleaseStream(record);
        m_Impl->globalToLocal[i]->Clear();
        m_Impl->localToGlobal[i]->Clear();
        ++released;
    }
    ConsolePrintf("Unloading %d Unused Serialized files (Serialized files now loaded: %d)\n", released, kept);
}

bool PersistentManager::IsPathKept(const char* path)
{
    Mutex::AutoLock lock(m_Impl->keptPathsMutex);
    for (const core::string& kept : m_Impl->keptPaths)
    {
        if (kept == path)
            return true;
    }
    return false;
}

// The index is stored unchecked; InstanceIDToLocalIdentifier tests its range on use. Set it before
// converting ids for a file, and set -1 afterwards to make conversions give an empty reference.
void PersistentManager::SetWritingStream(int32_t index)
{
    Mutex::AutoLock lock(m_Impl->streamMutex);
    m_Impl->writingStream = index;
}

// Identities --------------------------------------------------------------------

int32_t PersistentManager::GetInstanceIDFromPathAndLocalID(const char* path, int64_t pathID)
{
    Mutex::AutoLock lock(m_Impl->streamMutex);
    // An unknown path gets an index here, so ids can be handed out for a file that has not been
    // opened. An id is thus no proof that the object exists; IsObjectAvailable checks that.
    const int32_t index = InsertPathName(path, true);
    if (index < 0)
        return 0;
    return m_Impl->remapper.FileRefToInstanceID(FileObjectRef{index, pathID});
}

// Turns a reference as stored in a file into an instance id, or 0 if it is null or cannot be
// resolved. For stream 3, fileID 0 means file 3 itself; if localToGlobal[3] maps 2 to 7, then
// fileID 2 with pathID 50 becomes {7, 50}.
int32_t PersistentManager::LocalIdentifierToInstanceID(int32_t fileIndex, const LocalObjectRef& ref, uint32_t lockFlags)
{
    if (ref.pathID == 0)
        return 0;
    int32_t instanceID = 0;
    {
        PersistentLock lock(*this, lockFlags, kStreamMutexHeld);
        const int32_t stream = fileIndex == -1 ? m_Impl->readingStream : fileIndex;
        if (stream < 0 || static_cast<uint64_t>(stream) >= m_Impl->streams.size())
            return 0;
        int32_t global = stream;
        if (ref.fileID != 0 && !m_Impl->localToGlobal[stream]->Find(ref.fileID, global))
            return 0;
        instanceID = m_Impl->remapper.FileRefToInstanceID(FileObjectRef{global, ref.pathID});
    }
    // By now the scoped lock is gone and lockFlags again describes just what the caller held, so
    // FindOrProduceObject takes whatever locks it needs itself.
    if (instanceID != 0 && m_Impl->preallocateReferences)
        FindOrProduceObject(instanceID, lockFlags);
    return instanceID;
}

// The reverse conversion, relative to the stream chosen by SetWritingStream. A target file not yet
// known to that stream is appended to its externals, so this call can change the file being
// written. Id 0, an unknown id or no valid writing stream gives a default reference.
LocalObjectRef PersistentManager::InstanceIDToLocalIdentifier(int32_t instanceID)
{
    Mutex::AutoLock lock(m_Impl->streamMutex);
    FileObjectRef ref;
    if (instanceID == 0 || !m_Impl->remapper.InstanceIDToFileRef(instanceID, ref))
        return {};
    const int32_t writing = m_Impl->writingStream;
    if (writing < 0 || static_cast<uint64_t>(writing) >= m_Impl->streams.size())
        return {};
    int32_t fileID = 0;
    if (!m_Impl->globalToLocal[writing]->Find(ref.fileIndex, fileID))
    {
        SerializedFile* written = m_Impl->streams[writing].m_Stream;
        ExternalFileRef external;
        if (!written || !GetExternalRef(ref.fileIndex, external))
            return {};
        written->AddExternalRef(external);
        // The size after appending is the 1-based number of the new external: with two already
        // present, the third gets fileID 3. Both maps are updated so that later references to the
        // same file reuse it.
        fileID = static_cast<int32_t>(written->GetExternals().size());
        m_Impl->globalToLocal[writing]->Set(ref.fileIndex, fileID);
        m_Impl->localToGlobal[writing]->Set(fileID, ref.fileIndex);
    }
    return LocalObjectRef{fileID, ref.localIdentifier};
}

const Type* PersistentManager::GetClassOfInstanceID(int32_t instanceID)
{
    Mutex::AutoLock lock(m_Impl->streamMutex);
    FileObjectRef ref;
    if (!m_Impl->remapper.InstanceIDToFileRef(instanceID, ref))
        return nullptr;
    // This may open the file. The class comes from the file's own record, so the object does not
    // have to be loaded.
    SerializedFile* stream = GetStreamIfObjectAvailable(ref.fileIndex, ref.localIdentifier, kStreamMutexHeld);
    return stream ? stream->GetClassOfObject(ref.localIdentifier) : nullptr;
}

bool PersistentManager::IsObjectAvailable(int32_t instanceID)
{
    const Type* type = GetClassOfInstanceID(instanceID);
    // Being stored in a file is not enough: the type must also be concrete and have a factory, or
    // no object could be created from it.
    return type && !type->isAbstract && type->factory;
}

// Cuts the link between an id and its file. Mode 1 also records the pathID as destroyed, so
// GetStreamIfObjectAvailable stops offering it; other modes only drop the mapping. An object that
// is not in memory is handled too, while a loaded one that is already not persistent is left
// alone.
void PersistentManager::MakeObjectUnpersistent(int32_t instanceID, int32_t mode)
{
    Mutex::AutoLock lock(m_Impl->streamMutex);
    Object* object = Object::IDToPointer(instanceID);
    if (object && !object->IsPersistent())
        return;
    FileObjectRef ref;
    if (mode == 1 && m_Impl->remapper.InstanceIDToFileRef(instanceID, ref) && ref.fileIndex >= 0 &&
        static_cast<uint64_t>(ref.fileIndex) < m_Impl->streams.size())
    {
        GetStream(ref.fileIndex, kStreamMutexHeld);
        // Fetched after GetStream, which may have moved the records. Its result is not checked, so
        // the pathID is recorded even if the file could not be opened.
        StreamRecord& record = m_Impl->streams[ref.fileIndex];
        if (!record.m_DestroyedObjects)
        {
            void* memory = AllocateMemory(sizeof(dynamic_array<int64_t>), alignof(dynamic_array<int64_t>), m_MemLabel, 0, kSourceFile, __LINE__);
            record.m_DestroyedObjects = new (memory) dynamic_array<int64_t>(m_MemLabel);
        }
        record.m_DestroyedObjects->push_back(ref.localIdentifier);
    }
    // Has to follow the lookup above, which needs the mapping to find the file and pathID.
    m_Impl->remapper.RemoveInstanceID(instanceID);
    if (object)
        object->SetIsPersistent(false);
}

// PathNamePersistentManager -----------------------------------------------------

struct LowerPathEntry
{
    core::string lower;
    int32_t index;
};

template <>
struct IsTriviallyRelocatable<LowerPathEntry> : std::true_type
{
};

struct PathNamePersistentManager::PathIndex
{
    explicit PathIndex(MemLabelId label) : lowerPaths(label), names(label) {}

    // Sorted by lower-case path.
    dynamic_array<LowerPathEntry> lowerPaths;
    // Indexed by global stream index and holding the paths as first spelled. LowerPathEntry::index
    // points into this array, so entries are appended and never moved to another position.
    dynamic_array<core::string> names;
};

PathNamePersistentManager::PathNamePersistentManager(MemLabelId label) : PersistentManager(label)
{
    void* memory = AllocateMemory(sizeof(PathIndex), alignof(PathIndex), label, 0, kSourceFile, __LINE__);
    m_Paths = new (memory) PathIndex(label);
}

PathNamePersistentManager::~PathNamePersistentManager()
{
    m_Paths->~PathIndex();
    FreeMemory(m_Paths, m_MemLabel);
}

// Finds the index of a path, or with create set adds it. "Data/A" and "data/a" share one index,
// and GetPathName returns whichever spelling came first. A null path, or an unknown one without
// create, gives -1.
int32_t PathNamePersistentManager::InsertPathName(const char* path, bool create)
{
    if (!path)
        return -1;
    Mutex::AutoLock lock(m_Impl->streamMutex);
    core::string lower(path, kMemTempAlloc);
    ToLowerInPlace(lower);
    dynamic_array<LowerPathEntry>& paths = m_Paths->lowerPaths;
    LowerPathEntry* it = std::lower_bound(paths.begin(), paths.end(), lower.c_str(),
                                          [](const LowerPathEntry& p, const char* k) { return std::strcmp(p.lower.c_str(), k) < 0; });
    if (it != paths.end() && it->lower == lower)
        return it->index;
    if (!create)
        return -1;
    // The new index is the size before appending: the first path gets 0, the next 1. Names,
    // streams and both map arrays must each grow by one here, or the same index would mean
    // different files in different tables.
    const int32_t index = static_cast<int32_t>(m_Paths->names.size());
    // The search string was made under the temporary label, so the stored entry builds its own
    // copy under the manager's label.
    paths.insert(it, LowerPathEntry{core::string(lower.c_str(), m_MemLabel), index});
    m_Paths->names.push_back(core::string(path, m_MemLabel));
    m_Impl->streams.push_back(StreamRecord{});
    for (dynamic_array<IndexMap*>* maps : {&m_Impl->globalToLocal, &m_Impl->localToGlobal})
    {
        void* memory = AllocateMemory(sizeof(IndexMap), alignof(IndexMap), m_MemLabel, 0, kSourceFile, __LINE__);
        maps->push_back(new (memory) IndexMap(m_MemLabel));
    }
    return index;
}

int32_t PathNamePersistentManager::InsertExternalRef(const ExternalFileRef& ref, uint32_t options)
{
    return InsertPathName(ref.pathName.c_str(), (options & 1) != 0);
}

core::string PathNamePersistentManager::GetPathName(int32_t index)
{
    Mutex::AutoLock lock(m_Impl->streamMutex);
    if (index < 0 || static_cast<uint64_t>(index) >= m_Paths->names.size())
        return core::string(kMemTempAlloc);
    return m_Paths->names[index];
}

// This manager identifies files by path alone, so guid and type are cleared. The output is
// overwritten even when the index is unknown and the result is false.
bool PathNamePersistentManager::GetExternalRef(int32_t index, ExternalFileRef& out)
{
    out.pathName = GetPathName(index);
    for (uint32_t& word : out.guid)
        word = 0;
    out.type = 0;
    return !out.pathName.empty();
}

// The global manager ------------------------------------------------------------

namespace
{
PersistentManager* gInstalled = nullptr;
PersistentManager* gNullManager = nullptr;
// Only this manager, made by InitPersistentManager, is destroyed by CleanupPersistentManager. One
// installed through SetPersistentManager remains the property of its caller.
PersistentManager* gCreated = nullptr;
} // namespace

// Never returns a null reference: with nothing installed, the base manager is created on first use
// and kept for later calls.
PersistentManager& GetPersistentManager()
{
    if (gInstalled)
        return *gInstalled;
    if (!gNullManager)
    {
        void* memory = AllocateMemory(sizeof(PersistentManager), alignof(PersistentManager), kMemManager, 0, kSourceFile, __LINE__);
        gNullManager = new (memory) PersistentManager(kMemManager);
    }
    return *gNullManager;
}

PersistentManager* SetPersistentManager(PersistentManager* manager)
{
    PersistentManager* previous = gInstalled;
    gInstalled = manager;
    return previous;
}

void InitPersistentManager()
{
    // A second call does nothing while the created manager exists, even if another one has been
    // installed since. The first call replaces whatever was installed.
    if (gCreated)
        return;
    void* memory = AllocateMemory(sizeof(PathNamePersistentManager), alignof(PathNamePersistentManager), kMemManager, 0, kSourceFile, __LINE__);
    gCreated = new (memory) PathNamePersistentManager(kMemManager);
    SetPersistentManager(gCreated);
    RegisterSafeBinaryReadConversions();
}

void CleanupPersistentManager()
{
    if (!gCreated)
        return;
    // Uninstalls the manager only if it is the current one, so a substitute installed by someone
    // else stays in place.
    if (gInstalled == gCreated)
        gInstalled = nullptr;
    // The destructor is virtual, so the path index of the derived class is destroyed before the
    // base releases its streams.
    gCreated->~PersistentManager();
    FreeMemory(gCreated, kMemManager);
    gCreated = nullptr;
}

void ResetPersistentManagerForTests()
{
    CleanupPersistentManager();
    // Drops a substitute manager without destroying it, since its owner does that. The fallback
    // manager is destroyed below, and the next GetPersistentManager call makes a fresh one.
    gInstalled = nullptr;
    if (gNullManager)
    {
        gNullManager->~PersistentManager();
        FreeMemory(gNullManager, kMemManager);
        gNullManager = nullptr;
    }
}

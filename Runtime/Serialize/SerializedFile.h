#pragma once
// One open serialized file: the reader over its bytes, the tables of its
// metadata and the resource images beside it. Objects are read one at a time
// into objects the persistent manager produced. Not thread-safe: the
// persistent manager's stream lock is held around every call.
#include <atomic>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Serialize/SerializationCaching/ResourceImageGroup.h"
#include "Runtime/Serialize/SerializedFileFormat.h"
#include "Runtime/Serialize/SerializedFileMetadata.h"

class CacheReaderBase;
class ResourceImage;
class SafeBinaryRead;
class Object;
class TypeTree;

// What the persistent manager needs to produce one object.
struct SerializedProduceData
{
    const Type* type = nullptr;
    LocalObjectRef script{-1, 0};
    MemLabelId label = kMemDefault;
};

// The outcome of reading one object.
struct SerializedReadResult
{
    const TypeTree* storedTree = nullptr;
    bool usedTolerantRead = false;
};

class SerializedFile
{
public:
    // Allocated under the label with a reference count of 1; Release frees it.
    static SerializedFile* Create(MemLabelId label);
    // Loads a resource image for InitializeRead under the file's label.
    static ResourceImage* LoadResourceImage(const char* path, MemLabelId label);
    SerializedFile(const SerializedFile&) = delete;
    SerializedFile& operator=(const SerializedFile&) = delete;

    // Opens the file and reads its header and metadata; size -1 takes the
    // file's length. Returns a SerializedFileOpenResult, reporting failures.
    // The file owns the resource images from here on, also on failure.
    int32_t InitializeRead(const char* path, const ResourceImageGroup& images, uint64_t cacheSize, bool prefetch,
                           uint32_t options, uint64_t baseOffset = 0, int64_t size = -1);
    // The same over a block source the caller owns (memory, tests, fuzzing).
    int32_t InitializeRead(CacheReaderBase* reader, const char* path, uint32_t options, uint64_t baseOffset = 0,
                           int64_t size = -1);

    // Reads one object's data into the produced object; nothing for an
    // unknown pathID.
    SerializedReadResult ReadObject(int64_t pathID, bool threadLoad, bool persistent, Object& object);

    bool IsAvailable(int64_t pathID) const;
    const Type* GetClassOfObject(int64_t pathID) const;
    bool GetProduceData(int64_t pathID, SerializedProduceData& out) const;
    // Appends the pathIDs of the entries whose class has a factory.
    void GetProducibleObjects(dynamic_array<int64_t>& out) const;
    void AddExternalRef(const ExternalFileRef& ref);

    void Retain() { ++m_RefCount; }
    // The last release frees the reader, the images, the tables and the file.
    void Release();

    // The reader may be replaced for a whole-file load; returns the previous one.
    CacheReaderBase* SwapReader(CacheReaderBase* reader);
    CacheReaderBase* GetReader() const { return m_Reader; }

    const SerializedFileTables& GetTables() const { return m_Tables; }
    dynamic_array<SerializedType>& GetTypes() { return m_Tables.m_Types; }
    const dynamic_block_array<ExternalFileRef, 64>& GetExternals() const { return m_Tables.m_Externals; }
    const SerializedObjectEntry* FindObject(int64_t pathID) const;
    uint32_t GetOptions() const { return m_Options; }
    bool SwapsEndianness() const { return m_SwapEndianess; }
    bool HasTypeTrees() const { return m_Tables.m_HasTypeTrees; }
    uint32_t GetVersion() const { return m_Header.version; }
    const core::string& GetPath() const { return m_Path; }
    MemLabelId GetMemLabel() const { return m_MemLabel; }
    // The label objects produced from the file are allocated under.
    MemLabelId GetObjectMemLabel() const { return m_ObjectMemLabel; }
    void SetObjectMemLabel(MemLabelId label) { m_ObjectMemLabel = label; }

private:
    explicit SerializedFile(MemLabelId label);
    ~SerializedFile();
    int32_t ReadHeaderAndMetadata();
    // kSerializedFileInvalid, naming the check that failed for the report.
    int32_t Invalid(const char* failedCheck);
    void ReportOpenFailure(int32_t result, uint64_t fileLength) const;
    void CompareTypeOnce(SerializedType& type, Object& object);
    // Reads the object's bytes by its stored tree (objects of a changed class).
    SerializedReadResult ReadTolerantly(SerializedType& type, uint64_t position, uint64_t size, uint32_t flags, Object& object);

    MemLabelId m_MemLabel;
    MemLabelId m_ObjectMemLabel;
    core::string m_Path;
    uint64_t m_BaseOffset;
    uint64_t m_AvailableSize;
    uint32_t m_Options;
    bool m_SwapEndianess;
    bool m_OwnsReader;
    SerializedFileHeader m_Header;
    SerializedFileTables m_Tables;
    CacheReaderBase* m_Reader;
    ResourceImageGroup m_ResourceImages;
    int32_t m_RefCount;
    // A big-endian file without type trees is reported once.
    bool m_ReportedUnreadable;
    // What made the last open invalid, when no message of its own said so.
    const char* m_FailedCheck;
    // One tolerant reader for the file's objects, so that what it learnt of
    // a stored tree (and its read plans) serves the next object of the type;
    // made on first use, freed with the file. A read while it is busy (an
    // object read during another's, another thread) uses a reader of its own.
    SafeBinaryRead* m_TolerantReader;
    std::atomic<bool> m_TolerantReaderBusy;
};

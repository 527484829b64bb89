/*
 * Opens a serialized file and fills engine objects from it. An open sets up a block source, reads
 * the header, settles the byte order and parses the metadata into m_Tables; the object calls
 * depend on those tables, so the open has to succeed first. A read looks up the entry by path id,
 * compares the stored layout with the class's own once per type, and then takes either the direct
 * binary read or the tolerant read led by the stored tree. An object whose data does not end where
 * its entry says is reported and reset.
 */
#include "Runtime/Serialize/SerializedFile.h"
#include <algorithm>
#include <climits>
#include <new>
#include <optional>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Serialize/SerializationCaching/FileCacherRead.h"
#include "Runtime/Serialize/SerializationCaching/ResourceImage.h"
#include "Runtime/Serialize/SerializedFileScript.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeCache.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Serialize/SerializedFile";
// Metadata is held in memory while it is parsed; more than this is not a
// file this engine writes.
constexpr uint64_t kMaxMetadataSize = 256ull * 1024 * 1024;
constexpr uint32_t kThreadLoadOption = 0x800000;
constexpr uint32_t kBuiltinHideFlags = 0x3F;

// Takes the caller's line so that the log entry points at the failure and not at this helper.
void LogFileError(const core::string& message, int32_t line)
{
    SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeError, kSourceFile, line));
}

// The mismatch report takes signed 32-bit sizes; a size of 3 GiB is reported as INT32_MAX instead
// of turning negative.
int32_t ClampToInt32(uint64_t value) { return value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value); }

// An object whose read took other than its stored bytes: reported, then reset
// so that nothing misread survives. `end` is where the read stopped; after a
// failed read that may lie before the object, which consumed nothing then.
void ReportAndReset(const Type* type, uint64_t position, uint64_t size, uint64_t end, Object& object)
{
    // For an object at 1000, a stop at 1040 counts as 40 bytes consumed, and a stop at 990 as 0
    // rather than a wrapped huge number.
    const uint64_t consumed = end > position ? end - position : 0;
    ReportMismatchedSize(type, ClampToInt32(size), ClampToInt32(consumed), &object);
    object.Reset();
}
}

// The reference count starts at 1, which is the creator's own reference.
SerializedFile::SerializedFile(MemLabelId label)
    : m_MemLabel(label), m_ObjectMemLabel(kMemBaseObject), m_Path(label), m_BaseOffset(0), m_AvailableSize(0), m_Options(0), m_SwapEndianess(false),
      m_OwnsReader(false), m_Tables(label), m_Reader(nullptr), m_RefCount(1), m_ReportedUnreadable(false), m_FailedCheck(nullptr),
      m_TolerantReader(nullptr), m_TolerantReaderBusy(false)
{
}

// The memory comes from the label's allocator, so the object must be ended with Release and not
// with delete.
SerializedFile* SerializedFile::Create(MemLabelId label)
{
    void* memory = AllocateMemory(sizeof(SerializedFile), alignof(SerializedFile), label, 0, kSourceFile, __LINE__);
    return new (memory) SerializedFile(label);
}

// The image is returned even when its file could not be loaded; ResourceImage::IsLoaded tells the
// two apart. The destructor below frees images with the file's own label, so an image meant for a
// file must be made with that same label.
ResourceImage* SerializedFile::LoadResourceImage(const char* path, MemLabelId label)
{
    void* memory = AllocateMemory(sizeof(ResourceImage), alignof(ResourceImage), label, 0, kSourceFile, __LINE__);
    return new (memory) ResourceImage(path);
}

SerializedFile::~SerializedFile()
{
    if (m_TolerantReader)
    {
        m_TolerantReader->~SafeBinaryRead();
        FreeMemory(m_TolerantReader, m_MemLabel);
    }
    m_Tables.Clear();
    // A reader passed in by the caller is left alone; only one built by the path overload of
    // InitializeRead is destroyed here.
    if (m_OwnsReader && m_Reader)
    {
        m_Reader->~CacheReaderBase();
        FreeMemory(m_Reader, m_MemLabel);
    }
    // The images given to InitializeRead belong to this file from then on, so a group must not be
    // shared between two files.
    for (ResourceImage*& image : m_ResourceImages.m_Resources)
    {
        if (!image)
            continue;
        image->~ResourceImage();
        FreeMemory(image, m_MemLabel);
        image = nullptr;
    }
}

void SerializedFile::Release()
{
    if (--m_RefCount > 0)
        return;
    // Copied first because the member is gone once the destructor has run, while the free still
    // needs it.
    const MemLabelId label = m_MemLabel;
    this->~SerializedFile();
    FreeMemory(this, label);
}

// Builds its own file reader, takes over the images and leaves the rest to the other overload. A
// path that cannot be opened gives a length of 0, which ends as an invalid file in
// ReadHeaderAndMetadata.
int32_t SerializedFile::InitializeRead(const char* path, const ResourceImageGroup& images, uint64_t cacheSize, bool prefetch,
                                       uint32_t options, uint64_t baseOffset, int64_t size)
{
    m_ResourceImages = images;
    void* memory = AllocateMemory(sizeof(FileCacherRead), alignof(FileCacherRead), m_MemLabel, 0, kSourceFile, __LINE__);
    FileCacherRead* reader = new (memory) FileCacherRead(m_MemLabel, path, cacheSize, prefetch);
    m_Reader = reader;
    // Set before anything can fail, so that the destructor frees the reader after a failed open
    // too.
    m_OwnsReader = true;
    m_Path = path;
    const uint64_t length = reader->GetFileLength();
    if (length > kMaxSerializedFileSize)
    {
        // Reported here because this return skips the overload that otherwise does the reporting.
        ReportOpenFailure(kSerializedFileTooLarge, length);
        return kSerializedFileTooLarge;
    }
    return InitializeRead(reader, path, options, baseOffset, size);
}

int32_t SerializedFile::InitializeRead(CacheReaderBase* reader, const char* path, uint32_t options, uint64_t baseOffset,
                                       int64_t size)
{
    // m_OwnsReader is left as it is: for a direct call it stays false, and the caller must keep
    // the reader alive as long as this file uses it.
    m_Reader = reader;
    m_Path = path;
    m_BaseOffset = baseOffset;
    const uint64_t length = reader ? reader->GetFileLength() : 0;
    // The caller's size may not promise more than the source holds.
    m_AvailableSize = size < 0 ? length : std::min<uint64_t>(static_cast<uint64_t>(size), length);
    m_Options = options | kSerializedFileReadOption;
    m_SwapEndianess = (options & kSwapEndianness) != 0;
    const int32_t result = length > kMaxSerializedFileSize ? kSerializedFileTooLarge : ReadHeaderAndMetadata();
    if (result != kSerializedFileOpened)
    {
        // A failed parse may have filled part of the tables; clearing them makes later lookups
        // find nothing.
        m_Tables.Clear();
        ReportOpenFailure(result, length);
    }
    return result;
}

// Stores the reason for ReportOpenFailure and returns the code, so that a check can fail in a
// single return statement.
int32_t SerializedFile::Invalid(const char* failedCheck)
{
    m_FailedCheck = failedCheck;
    return kSerializedFileInvalid;
}

int32_t SerializedFile::ReadHeaderAndMetadata()
{
    m_FailedCheck = nullptr;
    if (!m_Reader || m_BaseOffset >= m_AvailableSize)
        return Invalid("the file starts at or past the end of the bytes available");
    // m_AvailableSize counts from the start of the source, not from the base offset: 1000 bytes
    // with a base of 200 leave 800. The test above keeps this from wrapping.
    const uint64_t available = m_AvailableSize - m_BaseOffset;
    uint8_t headerBytes[kSerializedFileHeaderSize];
    if (available < kSerializedFileHeaderSize)
        return Invalid("the file is shorter than its 20-byte header");
    if (!m_Reader->DirectRead(headerBytes, m_BaseOffset, sizeof(headerBytes)))
        return Invalid("the header cannot be read");
    const int32_t headerResult = ReadSerializedFileHeader(headerBytes, available, m_Header, m_FailedCheck);
    if (headerResult != kSerializedFileOpened)
        return headerResult;
    // Below version 9 the flag is the byte just before the metadata, so it can be fetched only
    // after the header has given the offset. With a base of 200 and a metadata offset of 500 it is
    // byte 699 of the source.
    if (m_Header.version < 9 && !m_Reader->DirectRead(&m_Header.endianness, m_BaseOffset + m_Header.metadataOffset - 1, 1))
        return Invalid("the byte order flag cannot be read");
    if (m_Header.endianness > 1)
        return Invalid("byte order flag is neither 0 nor 1");
    // The length comes from the file, so it is capped before a buffer of that size is allocated.
    if (m_Header.metadataLength > kMaxMetadataSize)
        return Invalid("metadata size exceeds 256 MiB");
    // Must be settled before the metadata is parsed, since the parser is told through input.swap
    // whether to swap.
    m_SwapEndianess = m_Header.endianness == 1;
    if (m_SwapEndianess)
        m_Options |= kSwapEndianness;

    dynamic_array<uint8_t> metadata(kMemTempAlloc);
    metadata.resize_zeroed(m_Header.metadataLength);
    if (!m_Reader->DirectRead(metadata.data(), m_BaseOffset + m_Header.metadataOffset, m_Header.metadataLength))
        return Invalid("the metadata cannot be read");

    SerializedFileMetadataInput input;
    input.data = metadata.data();
    input.size = metadata.size();
    input.header = &m_Header;
    input.swap = m_SwapEndianess;
    input.options = m_Options;
    input.path = m_Path.c_str();
    input.objectData = m_Reader;
    input.baseOffset = m_BaseOffset;
    // Returns the code directly instead of through Invalid, which would overwrite the reason the
    // parser was given m_FailedCheck to fill in.
    if (!ParseSerializedFileMetadata(input, m_Tables, m_FailedCheck))
        return kSerializedFileInvalid;
    ApplySerializedFileFixups(m_Tables);
    return kSerializedFileOpened;
}

void SerializedFile::ReportOpenFailure(int32_t result, uint64_t fileLength) const
{
    const char* path = m_Path.c_str();
    if (result == kSerializedFileNewerVersion)
    {
        LogFileError(Format("Failed to load '%s' because it was serialized with a newer version of Quarn. (Has a higher "
                        "SerializedFile version)",
                        path),
                 __LINE__);
    }
    else if (result == kSerializedFileTooLarge)
    {
        const uint64_t limit = 4294967295ull;
        LogFileError(Format("Serialized file size of %s (%llu bytes) exceeds maximum. File name: '%s'.  Serialized files over %s "
                        "(%llu bytes) cannot be loaded by the player.  Some likely ways to reduce this are utilizing asset "
                        "bundles, re-balancing asset locations, or limiting their serialized size e.g. limiting the maximum "
                        "texture sizes.",
                        FormatBytes(static_cast<int64_t>(fileLength)).c_str(), static_cast<unsigned long long>(fileLength), path,
                        FormatBytes(static_cast<int64_t>(limit)).c_str(), static_cast<unsigned long long>(limit)),
                 __LINE__);
    }
    else if (result == kSerializedFileInvalid)
    {
        // The general message alone would not tell what is wrong with the file.
        if (m_FailedCheck)
            LogFileError(Format("The serialized file '%s' is invalid: %s.", path, m_FailedCheck), __LINE__);
        LogFileError(Format("Unknown error occurred while loading '%s'.", path), __LINE__);
    }
}

// A binary search, so m_Objects must stay sorted by ascending path id. With ids 2, 5 and 9, a
// search for 6 lands on 9, fails the equality test and gives null. The pointer refers into the
// table and ends with it.
const SerializedObjectEntry* SerializedFile::FindObject(int64_t pathID) const
{
    const dynamic_array<SerializedObjectEntry>& objects = m_Tables.m_Objects;
    const SerializedObjectEntry* found = std::lower_bound(
        objects.begin(), objects.end(), pathID, [](const SerializedObjectEntry& entry, int64_t id) { return entry.pathID < id; });
    return found != objects.end() && found->pathID == pathID ? found : nullptr;
}

bool SerializedFile::IsAvailable(int64_t pathID) const
{
    return FindObject(pathID) != nullptr;
}

// Null for an unknown id, but also for a known object whose stored type has no class here. The
// entry's type index must lie within m_Types, as it is used directly.
const Type* SerializedFile::GetClassOfObject(int64_t pathID) const
{
    const SerializedObjectEntry* entry = FindObject(pathID);
    return entry ? m_Tables.m_Types[static_cast<uint64_t>(entry->typeIndex)].m_ClassType : nullptr;
}

// On false, out is left untouched. On true, out.type can still be null, and a type without a
// script gets the file index -1 as its mark.
bool SerializedFile::GetProduceData(int64_t pathID, SerializedProduceData& out) const
{
    const SerializedObjectEntry* entry = FindObject(pathID);
    if (!entry)
        return false;
    const SerializedType& type = m_Tables.m_Types[static_cast<uint64_t>(entry->typeIndex)];
    out.type = type.m_ClassType;
    out.script = type.m_ScriptIndex >= 0 ? m_Tables.m_ScriptRefs[static_cast<uint64_t>(type.m_ScriptIndex)] : LocalObjectRef{-1, 0};
    out.label = m_ObjectMemLabel;
    return true;
}

// Appends to out without clearing it, in the order of the object table. Objects without a class,
// or whose class has no factory, are left out.
void SerializedFile::GetProducibleObjects(dynamic_array<int64_t>& out) const
{
    for (const SerializedObjectEntry& entry : m_Tables.m_Objects)
    {
        const Type* type = m_Tables.m_Types[static_cast<uint64_t>(entry.typeIndex)].m_ClassType;
        if (type && type->factory)
            out.push_back(entry.pathID);
    }
}

void SerializedFile::AddExternalRef(const ExternalFileRef& ref)
{
    m_Tables.m_Externals.push_back(ref);
}

// Ownership does not move with the pointer: m_OwnsReader stays as it was, and the destructor acts
// on whichever reader is in place then. A caller who lends a reader to an owning file must swap
// the previous one back.
CacheReaderBase* SerializedFile::SwapReader(CacheReaderBase* reader)
{
    CacheReaderBase* previous = m_Reader;
    m_Reader = reader;
    return previous;
}

// An m_Differs of -1 means not compared yet, and 0 means that both layouts match. A type that is
// skipped here as not comparable keeps -1, which ReadObject treats like a difference. The object
// serves only to generate the class's current layout.
void SerializedFile::CompareTypeOnce(SerializedType& type, Object& object)
{
    if (!m_Tables.m_HasTypeTrees || !type.m_Comparable || type.m_Differs != -1 || type.m_StoredTreeEmpty)
        return;
    TypeTree running(kMemTypeTree);
    GenerateTypeTree(&object, m_Options | kSerializedFileTypeTreeOption, running);
    TypeTree::CompareWithStored(type, &running);
}

SerializedReadResult SerializedFile::ReadTolerantly(SerializedType& type, uint64_t position, uint64_t size, uint32_t flags, Object& object)
{
    SerializedReadResult result;
    SafeBinaryRead* shared = nullptr;
    // Whoever turns the flag from false to true holds the shared reader, and also is the only one
    // to create it. A concurrent or nested read finds true and works with a reader of its own.
    if (!m_TolerantReaderBusy.exchange(true, std::memory_order_acquire))
    {
        if (!m_TolerantReader)
        {
            void* memory = AllocateMemory(sizeof(SafeBinaryRead), alignof(SafeBinaryRead), m_MemLabel, 0, kSourceFile, __LINE__);
            if (memory)
                m_TolerantReader = new (memory) SafeBinaryRead();
        }
        shared = m_TolerantReader;
        // Without memory for the shared reader the flag is given back at once, and this read falls
        // through to the local one.
        if (!shared)
            m_TolerantReaderBusy.store(false, std::memory_order_release);
    }
    // Stays empty while the shared reader is used, so the usual case builds no second one.
    std::optional<SafeBinaryRead> own;
    SafeBinaryRead& transfer = shared ? *shared : own.emplace();
    CachedReader& reader = transfer.Init(type.m_StoredTree->Root(), static_cast<int64_t>(position), static_cast<int64_t>(size), flags,
                                         object.GetMemoryLabel());
    reader.InitRead(m_Reader, position, size);
    // Fields that the stored layout lacks are not written by the transfer, so they must hold
    // defaults beforehand.
    object.Reset();
    object.VirtualTransfer(transfer);
    // The stored tree, not what the class asked, says how long the data is,
    // so the outcome is the binary read's whichever reader read it.
    const int64_t storedEnd = transfer.GetStoredObjectEnd();
    const uint64_t end = reader.End();
    // Both end positions are taken before this release, because another read may set up the shared
    // reader anew right after it.
    if (shared)
        m_TolerantReaderBusy.store(false, std::memory_order_release);
    result.usedTolerantRead = true;
    // A negative stored end means that none is known, so the reader's stop is reported instead.
    // For 64 bytes at 1000, a stored end of 1064 passes, while 1060 is reported as 60 bytes and
    // resets the object.
    if (storedEnd < 0)
        ReportAndReset(type.m_ClassType, position, size, end, object);
    else if (static_cast<uint64_t>(storedEnd) != position + size)
        ReportAndReset(type.m_ClassType, position, size, static_cast<uint64_t>(storedEnd), object);
    return result;
}

// Picks one way to fill the object from its size, its type's stored tree and the byte order. An
// unknown path id returns the default result and leaves the object untouched.
SerializedReadResult SerializedFile::ReadObject(int64_t pathID, bool threadLoad, bool persistent, Object& object)
{
    SerializedReadResult result;
    const SerializedObjectEntry* entry = FindObject(pathID);
    if (!entry)
        return result;
    SerializedType& type = m_Tables.m_Types[static_cast<uint64_t>(entry->typeIndex)];
    // Has to come before the choice below, which depends on m_Differs.
    CompareTypeOnce(type, object);

    uint32_t flags = m_Options | kUseFileLocalIdentifiers;
    if (m_SwapEndianess)
        flags |= kSwapEndianness;
    if (threadLoad)
        flags |= kThreadLoadOption;
    object.SetIsPersistent(persistent);

    // Entry offsets count from the file's own start: with a base of 200, a byteStart of 1000 is
    // position 1200 in the source.
    const uint64_t position = m_BaseOffset + entry->byteStart;
    const uint64_t size = entry->byteSize;
    if (size == 0)
    {
        // No stored bytes is a valid state and not an error: the object takes its defaults and
        // nothing is logged.
        object.Reset();
    }
    else if (type.m_StoredTreeEmpty)
    {
        // No stored layout to read the bytes by: defaults, not values from nowhere.
        object.Reset();
        LogFileError(Format("The object with path id %lld in '%s' cannot be read: its stored type tree has no nodes. It keeps its "
                        "default values.",
                        static_cast<long long>(pathID), m_Path.c_str()),
                 __LINE__);
    }
    else if (type.m_StoredTree && (type.m_Differs != 0 || m_SwapEndianess))
    {
        // Swapped files come here even when the layouts match, because the direct read below
        // handles only data in native byte order.
        result = ReadTolerantly(type, position, size, flags, object);
    }
    else if (m_SwapEndianess)
    {
        // Logged once per file, since each further object would fail for the same reason.
        if (!m_ReportedUnreadable)
        {
            LogFileError(Format("The big-endian file '%s' has no type trees: its objects cannot be read.", m_Path.c_str()), __LINE__);
            m_ReportedUnreadable = true;
        }
    }
    else
    {
        BinaryReadTransfer transfer(flags, object.GetMemoryLabel());
        CachedReader& reader = transfer.GetCachedReader();
        reader.InitRead(m_Reader, position, size);
        reader.SetResourceImageGroup(m_ResourceImages);
        object.VirtualTransfer(transfer);
        // Both outcomes are needed: the flag tells of a failed read, and the end position also
        // catches a read that stopped early, such as at 1260 for 64 bytes at 1200.
        const bool overran = transfer.HasFailed();
        const uint64_t end = transfer.End();
        if (overran || end != position + size)
            ReportAndReset(type.m_ClassType, position, size, end, object);
    }
    // Filled in for each known object, including one that was reset or not read.
    result.storedTree = type.m_StoredTree;
    // Placed after the branches so that it applies whichever way the object was filled.
    if (m_Options & kBuiltinResourcesFileOption)
        object.SetHideFlags(kBuiltinHideFlags);
    return result;
}

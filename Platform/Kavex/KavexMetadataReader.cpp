// Reads "global-metadata.dat": every size, offset, count and index is checked
// before use, then the hash against the classes compiled into the program.
// The loaded file's string pool then holds the names the runtime returns.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <sys/stat.h>
#include "Platform/Kavex/KavexMetadataFile.h"
#include "Platform/Kavex/KavexMetadataRegistry.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

// Loads a binary metadata file, checks it against the registered classes and lets the descriptors'
// name pointers refer to its string pool. Both open functions fill a file object and pass it
// through one check, from header to tables to records to registry hash, so later code can index
// the bytes without testing again. Adoption walks the records beside the sorted registry view,
// swaps each name that agrees and remembers the pointer it replaced. Closing puts those pointers
// back before the bytes are freed. One global owns the adopted file.
struct KavexMetadataFile
{
    uint8_t* m_Bytes = nullptr;
    size_t m_Size = 0;
    KavexMetadataHeader m_Header{};
    // A name slot of a descriptor and the compiled name it held before adoption.
    struct Renamed
    {
        const char** m_Slot;
        const char* m_Original;
    };
    dynamic_array<Renamed> m_Renamed{kMemKavex};
    char m_Label[1100] = {};
};

namespace
{
const char kSourceFile[] = "Platform/Kavex/KavexMetadataReader";
// Both arrays are indexed by KavexMetadataTableId and must keep the order of that enum. The string
// pool is counted in bytes, so its record size is 1.
const char* const kTableNames[kKavexMetadataTableCount] = {"strings", "images", "classes", "fields", "methods"};
const size_t kRecordSizes[kKavexMetadataTableCount] = {1, sizeof(KavexMetadataImageRecord),
                                                       sizeof(KavexMetadataClassRecord),
                                                       sizeof(KavexMetadataFieldRecord),
                                                       sizeof(KavexMetadataMethodRecord)};

KavexMetadataFile* gLoaded = nullptr;

// Copies the record out because a table may start at any byte offset, where a direct read could be
// misaligned. The index is not tested here; callers stay below counts already checked. Class
// record 3 of a table at offset 200 is read from 200 + 3 * 52 = 356.
template <class Record>
Record ReadRecord(const uint8_t* bytes, const KavexMetadataHeader& header, KavexMetadataTableId table, uint64_t index)
{
    Record record;
    memcpy(&record, bytes + header.m_Tables[table].m_Offset + index * sizeof(Record), sizeof(Record));
    return record;
}

// Bounds tests for values stored in records. A failed test writes its message through Fail and
// returns false, so chained calls stop at the first failure. The header is held by reference and
// is still zeroed when the checker is made, so records may be tested only after the caller has
// filled it.
class Checker
{
public:
    Checker(const uint8_t* bytes, const KavexMetadataHeader& header, char* failure, size_t capacity)
        : m_Bytes(bytes), m_Header(header), m_Failure(failure), m_Capacity(capacity)
    {
    }

    bool String(uint32_t index, const char* what, uint64_t owner)
    {
        const KavexMetadataTable& pool = m_Header.m_Tables[kKavexMetadataStrings];
        if (index >= pool.m_Count)
            return Fail("%s of record %" PRIu64 ": string %u lies outside the pool of %" PRIu64 " bytes", what, owner,
                        index, pool.m_Count);
        // The search stays inside the pool: with 10 bytes and index 7 it looks at 3. Without a
        // terminator there, the strcmp in Rename could read past the pool.
        if (!memchr(m_Bytes + pool.m_Offset + index, 0, pool.m_Count - index))
            return Fail("%s of record %" PRIu64 ": string %u is not terminated inside the pool", what, owner, index);
        return true;
    }

    bool Index(uint32_t index, KavexMetadataTableId table, bool noneAllowed, const char* what, uint64_t owner)
    {
        // The none value lies above every possible count, so it has to be let through before the
        // ordinary comparison.
        if (noneAllowed && index == kKavexMetadataNone)
            return true;
        if (index < m_Header.m_Tables[table].m_Count)
            return true;
        return Fail("%s of record %" PRIu64 ": index %u is not below the %s count %" PRIu64, what, owner, index,
                    kTableNames[table], m_Header.m_Tables[table].m_Count);
    }

    bool Range(uint32_t first, uint32_t count, KavexMetadataTableId table, const char* what, uint64_t owner)
    {
        // The sum is made in 64 bits so that it cannot wrap: first 0xFFFFFFFF with count 2 gives
        // 4294967297, where 32 bits would give 1 and pass. An empty range may start exactly at the
        // table's count.
        if (uint64_t(first) + count <= m_Header.m_Tables[table].m_Count)
            return true;
        return Fail("%s of record %" PRIu64 ": %u records from %u run past the %s count %" PRIu64, what, owner, count,
                    first, kTableNames[table], m_Header.m_Tables[table].m_Count);
    }

    template <class... Args>
    bool Fail(const char* format, Args... args)
    {
        if constexpr (sizeof...(Args) == 0)
            snprintf(m_Failure, m_Capacity, "%s", format);
        else
            snprintf(m_Failure, m_Capacity, format, args...);
        return false;
    }

private:
    const uint8_t* m_Bytes;
    const KavexMetadataHeader& m_Header;
    char* m_Failure;
    size_t m_Capacity;
};

// Tests the references held by the four record tables. The table offsets and counts must have been
// checked before, since ReadRecord uses them as they are.
bool CheckRecords(const uint8_t* bytes, const KavexMetadataHeader& header, Checker& check)
{
    for (uint64_t i = 0; i < header.m_Tables[kKavexMetadataImages].m_Count; ++i)
    {
        const auto image = ReadRecord<KavexMetadataImageRecord>(bytes, header, kKavexMetadataImages, i);
        if (!check.String(image.m_Name, "image name", i) ||
            !check.Range(image.m_FirstClass, image.m_ClassCount, kKavexMetadataClasses, "image classes", i))
            return false;
    }
    for (uint64_t i = 0; i < header.m_Tables[kKavexMetadataClasses].m_Count; ++i)
    {
        const auto klass = ReadRecord<KavexMetadataClassRecord>(bytes, header, kKavexMetadataClasses, i);
        if (!check.Index(klass.m_Image, kKavexMetadataImages, false, "class image", i) ||
            !check.String(klass.m_Namespace, "class namespace", i) || !check.String(klass.m_Name, "class name", i) ||
            !check.Index(klass.m_DeclaringClass, kKavexMetadataClasses, true, "declaring class", i) ||
            !check.Index(klass.m_Parent, kKavexMetadataClasses, true, "parent class", i) ||
            !check.Range(klass.m_FirstField, klass.m_FieldCount, kKavexMetadataFields, "class fields", i) ||
            !check.Range(klass.m_FirstMethod, klass.m_MethodCount, kKavexMetadataMethods, "class methods", i))
            return false;
    }
    for (uint64_t i = 0; i < header.m_Tables[kKavexMetadataFields].m_Count; ++i)
    {
        const auto field = ReadRecord<KavexMetadataFieldRecord>(bytes, header, kKavexMetadataFields, i);
        if (!check.Index(field.m_Class, kKavexMetadataClasses, false, "field class", i) ||
            !check.String(field.m_Name, "field name", i))
            return false;
    }
    for (uint64_t i = 0; i < header.m_Tables[kKavexMetadataMethods].m_Count; ++i)
    {
        const auto method = ReadRecord<KavexMetadataMethodRecord>(bytes, header, kKavexMetadataMethods, i);
        if (!check.Index(method.m_Class, kKavexMetadataClasses, false, "method class", i) ||
            !check.String(method.m_Name, "method name", i))
            return false;
    }
    return true;
}

void ReportMetadataError(const char* label, const char* failure, int line)
{
    char message[1400];
    snprintf(message, sizeof(message), "Runtime metadata file '%s' rejected: %s", label, failure);
    SubmitLogEntry(MakeLogEntry(message, kLogModeError, kSourceFile, line));
}

// Returns a file whose buffer is not yet filled, or null when either allocation fails. The object
// is built by placement new in allocator memory, so it must be released with KavexMetadataClose
// and not with delete.
KavexMetadataFile* NewFile(const char* label, size_t size)
{
    void* memory = AllocateMemory(sizeof(KavexMetadataFile), alignof(KavexMetadataFile), kMemKavex, 0, kSourceFile, __LINE__);
    if (!memory)
        return nullptr;
    KavexMetadataFile* file = new (memory) KavexMetadataFile();
    snprintf(file->m_Label, sizeof(file->m_Label), "%s", label);
    // An empty file still gets one byte, so null here means that the allocation failed.
    file->m_Bytes = static_cast<uint8_t*>(AllocateMemory(size ? size : 1, 8, kMemKavex, 0, kSourceFile, __LINE__));
    file->m_Size = size;
    if (!file->m_Bytes)
    {
        KavexMetadataClose(file);
        return nullptr;
    }
    return file;
}

// Checks the bytes read into the file; closes it and logs on failure.
KavexMetadataFile* Finish(KavexMetadataFile* file)
{
    char failure[512];
    // The hash is taken from the registry as it stands now. Names adopted from an earlier file do
    // not change it, because Rename swaps pointers only between equal strings.
    if (!KavexMetadataCheck(file->m_Bytes, file->m_Size, KavexMetadataRegistryHash(), failure, sizeof(failure)))
    {
        ReportMetadataError(file->m_Label, failure, __LINE__);
        KavexMetadataClose(file);
        return nullptr;
    }
    memcpy(&file->m_Header, file->m_Bytes, sizeof(KavexMetadataHeader));
    return file;
}

const char* PoolName(const KavexMetadataFile* file, uint32_t index)
{
    return reinterpret_cast<const char*>(file->m_Bytes + file->m_Header.m_Tables[kKavexMetadataStrings].m_Offset + index);
}

// Tests the pool's half-open address range, so a pointer into the middle of a string counts too,
// while null or an empty pool gives false. The file is an argument because RestoreNames still
// needs the test after gLoaded has been cleared.
bool PoolContains(const KavexMetadataFile* file, const char* text)
{
    const char* first = PoolName(file, 0);
    const uint64_t size = file->m_Header.m_Tables[kKavexMetadataStrings].m_Count;
    return text && size && text >= first && text < first + size;
}

// Array classes made on demand share their element class's namespace.
void ShareNamespaceWithArrays(const KavexClass* klass)
{
    // An array class can have an array class of its own, so the loop follows the chain from T[] to
    // T[][] and on until there is none.
    for (KavexClass* array = klass->m_ArrayClass.load(); array; array = array->m_ArrayClass.load())
        array->m_Namespace = klass->m_Namespace;
}

// Points the slot at the pool's copy of its name; the names must agree.
bool Rename(KavexMetadataFile* file, const char** slot, uint32_t index)
{
    const char* pooled = PoolName(file, index);
    // A null compiled name counts as an empty string; its slot then points at the pool's empty
    // string, and RestoreNames puts the null back.
    if (strcmp(*slot ? *slot : "", pooled) != 0)
        return false;
    file->m_Renamed.push_back(KavexMetadataFile::Renamed{slot, *slot});
    *slot = pooled;
    return true;
}

// Matches the records against the registry in the canonical order and renames.
bool RenameAll(KavexMetadataFile* file, const KavexRegistryView& view, char* failure, size_t capacity)
{
    const KavexMetadataHeader& header = file->m_Header;
    // Record i is paired with entry i of the view, so the counts must be equal before the loops
    // read the tables up to the view's sizes.
    if (header.m_Tables[kKavexMetadataImages].m_Count != view.m_Images.size() ||
        header.m_Tables[kKavexMetadataClasses].m_Count != view.m_Classes.size())
    {
        snprintf(failure, capacity, "its image and class counts differ from the registry's");
        return false;
    }
    for (size_t i = 0; i < view.m_Images.size(); ++i)
    {
        const auto record = ReadRecord<KavexMetadataImageRecord>(file->m_Bytes, header, kKavexMetadataImages, i);
        if (!Rename(file, &view.m_Images[i]->m_Name, record.m_Name))
        {
            snprintf(failure, capacity, "image record %zu does not match the registry", i);
            return false;
        }
    }
    for (size_t i = 0; i < view.m_Classes.size(); ++i)
    {
        KavexClass* klass = view.m_Classes[i];
        const auto record = ReadRecord<KavexMetadataClassRecord>(file->m_Bytes, header, kKavexMetadataClasses, i);
        // The counts are compared first because the loops below index the class's own arrays with
        // the record's counts. After a mismatch no further name is swapped; the swaps already made
        // are in m_Renamed and are undone when KavexMetadataAdopt closes the file.
        bool matches = record.m_FieldCount == klass->m_Fields.size() && record.m_MethodCount == klass->m_Methods.size() &&
                       Rename(file, &klass->m_Namespace, record.m_Namespace) && Rename(file, &klass->m_Name, record.m_Name);
        for (uint32_t f = 0; matches && f < record.m_FieldCount; ++f)
        {
            const auto field = ReadRecord<KavexMetadataFieldRecord>(file->m_Bytes, header, kKavexMetadataFields,
                                                                    uint64_t(record.m_FirstField) + f);
            // The field must also name this class as its owner, so a range pointing at another
            // class's fields is refused even if the names agree.
            matches = field.m_Class == i && Rename(file, &klass->m_Fields[f]->m_Name, field.m_Name);
        }
        for (uint32_t m = 0; matches && m < record.m_MethodCount; ++m)
        {
            const auto method = ReadRecord<KavexMetadataMethodRecord>(file->m_Bytes, header, kKavexMetadataMethods,
                                                                      uint64_t(record.m_FirstMethod) + m);
            matches = method.m_Class == i && Rename(file, &klass->m_Methods[m]->m_Name, method.m_Name);
        }
        ShareNamespaceWithArrays(klass);
        if (!matches)
        {
            snprintf(failure, capacity, "class record %zu does not match the registry", i);
            return false;
        }
    }
    return true;
}

template <class Restore>
void RestoreClassNames(KavexClass* klass, Restore& restore)
{
    restore(&klass->m_Namespace);
    restore(&klass->m_Name);
    for (KavexField* field : klass->m_Fields)
        restore(&field->m_Name);
    for (KavexMethod* method : klass->m_Methods)
        restore(&method->m_Name);
    // Must follow the restored namespace, whose pointer the arrays copy; otherwise they would keep
    // pointing into a pool about to be freed.
    ShareNamespaceWithArrays(klass);
}

// Restores the compiled name of every live descriptor that still points into
// the file's pool; descriptors unregistered since adoption are not touched.
void RestoreNames(KavexMetadataFile* file)
{
    if (file->m_Renamed.empty())
        return;
    // Ordered by slot, so each live descriptor finds its record in log time
    // (a registry holds tens of thousands of names); stable, so a slot
    // renamed twice gets the first original back.
    using Renamed = KavexMetadataFile::Renamed;
    std::stable_sort(file->m_Renamed.begin(), file->m_Renamed.end(),
                     [](const Renamed& a, const Renamed& b) { return std::less<const char**>()(a.m_Slot, b.m_Slot); });
    // A slot that points outside the pool stays as it is, such as that of a class registered after
    // adoption. Only slots reached from the registry are read; recorded ones are compared by
    // address alone, since their descriptors may be gone.
    auto restore = [file](const char** slot) {
        if (!PoolContains(file, *slot))
            return;
        const Renamed* const found = std::lower_bound(file->m_Renamed.begin(), file->m_Renamed.end(), slot,
                                                      [](const Renamed& a, const char** b) { return std::less<const char**>()(a.m_Slot, b); });
        if (found != file->m_Renamed.end() && found->m_Slot == slot)
            *slot = found->m_Original;
    };
    // The registry as it is, in any order: its canonical view (sorted, dumped
    // and hashed) is only needed to check a file.
    for (int32_t i = 0; i < KavexRegisteredImageCount(); ++i)
    {
        KavexImage* const image = KavexRegisteredImage(i);
        restore(&image->m_Name);
        for (KavexClass* klass : image->m_Classes)
            RestoreClassNames(klass, restore);
    }
    file->m_Renamed.clear_dealloc();
}

void ResetLoadedMetadata(void*)
{
    KavexMetadataUnload();
}
} // namespace

// Works from the outside in, and each stage relies on values bounded by the one before, so the
// order must be kept. The stored hash is compared, not computed from the records; Rename finds out
// on adoption whether their names agree with the registry. Without a message buffer the result is
// false whatever the bytes hold.
bool KavexMetadataCheck(const uint8_t* bytes, size_t size, uint64_t expectedHash, char* failure, size_t capacity)
{
    if (!failure || !capacity)
        return false;
    failure[0] = '\0';
    KavexMetadataHeader header{};
    Checker check(bytes, header, failure, capacity);
    if (!bytes || size < sizeof(header))
        return check.Fail("the file is truncated: %zu bytes, shorter than its %zu-byte header", size, sizeof(header));
    if (size > kKavexMetadataMaxFileSize)
        return check.Fail("the file is larger than 64 MiB");
    memcpy(&header, bytes, sizeof(header));
    if (header.m_Magic != kKavexMetadataMagic)
        return check.Fail("bad magic 0x%08x", header.m_Magic);
    if (header.m_Version != kKavexMetadataVersion)
        return check.Fail("version %u is not %u", header.m_Version, kKavexMetadataVersion);
    if (header.m_HeaderSize != sizeof(header))
        return check.Fail("header size %u is not %zu", header.m_HeaderSize, sizeof(header));
    if (header.m_FileSize != size)
        return check.Fail("stored size %" PRIu64 " differs from the file size %zu", header.m_FileSize, size);
    for (int32_t t = 0; t < kKavexMetadataTableCount; ++t)
    {
        const KavexMetadataTable& table = header.m_Tables[t];
        // An offset equal to the size is accepted, since an empty table may sit at the very end;
        // its count must then be 0.
        if (table.m_Offset < sizeof(header) || table.m_Offset > size)
            return check.Fail("the %s table starts outside the file (offset %" PRIu64 ")", kTableNames[t], table.m_Offset);
        // Dividing the remaining bytes avoids the overflow that count times record size could
        // cause. With 30 bytes left and 12-byte image records, 2 records fit and a count of 3 is
        // refused.
        if (table.m_Count > (size - table.m_Offset) / kRecordSizes[t])
            return check.Fail("the %s table runs past the end of the file (%" PRIu64 " records at %" PRIu64 ")",
                              kTableNames[t], table.m_Count, table.m_Offset);
    }
    if (!CheckRecords(bytes, header, check))
        return false;
    if (header.m_RegistryHash != expectedHash)
        return check.Fail("it was made for another build (registry hash %016" PRIx64 ", this build's %016" PRIx64 ")",
                          header.m_RegistryHash, expectedHash);
    return true;
}

KavexMetadataFile* KavexMetadataOpen(const char* dataFolder)
{
    char path[1100];
    const char* folder = dataFolder ? dataFolder : "";
    // A null or empty folder adds no slash, so the path becomes the relative
    // Metadata/global-metadata.dat.
    const int length = snprintf(path, sizeof(path), "%s%s%s/%s", folder, *folder ? "/" : "", kKavexMetadataFolder,
                                kKavexMetadataFileName);
    if (length < 0 || size_t(length) >= sizeof(path))
    {
        ReportMetadataError(folder, "the path is too long", __LINE__);
        return nullptr;
    }
    FILE* stream = fopen(path, "rb");
    if (!stream)
    {
        ReportMetadataError(path, "the file is missing or cannot be opened", __LINE__);
        return nullptr;
    }
    struct stat info;
    const char* failure = nullptr;
    // Asks the open stream and not the path, so type and size belong to the file being read. A
    // negative size turns huge in the unsigned cast below and fails the limit.
    if (fstat(fileno(stream), &info) != 0 || !S_ISREG(info.st_mode))
        failure = "it is not a regular file";
    else if (uint64_t(info.st_size) > kKavexMetadataMaxFileSize)
        failure = "the file is larger than 64 MiB";
    KavexMetadataFile* file = failure ? nullptr : NewFile(path, size_t(info.st_size));
    if (!failure && !file)
        failure = "out of memory";
    // A file that shrank after fstat gives a short read and is rejected. One of zero bytes passes
    // here and fails later as shorter than its header.
    if (file && fread(file->m_Bytes, 1, file->m_Size, stream) != file->m_Size)
        failure = "reading it failed";
    fclose(stream);
    if (failure)
    {
        ReportMetadataError(path, failure, __LINE__);
        KavexMetadataClose(file);
        return nullptr;
    }
    return Finish(file);
}

KavexMetadataFile* KavexMetadataOpenBytes(const uint8_t* bytes, size_t size, const char* label)
{
    if (size > kKavexMetadataMaxFileSize)
    {
        ReportMetadataError(label, "the file is larger than 64 MiB", __LINE__);
        return nullptr;
    }
    KavexMetadataFile* file = NewFile(label ? label : "", size);
    if (!file)
    {
        ReportMetadataError(label, "out of memory", __LINE__);
        return nullptr;
    }
    if (size)
        memcpy(file->m_Bytes, bytes, size);
    return Finish(file);
}

void KavexMetadataClose(KavexMetadataFile* file)
{
    if (!file)
        return;
    RestoreNames(file);
    if (file->m_Bytes)
        FreeMemory(file->m_Bytes, kMemKavex);
    // Called by hand to release m_Renamed, since FreeMemory only returns the raw memory.
    file->~KavexMetadataFile();
    FreeMemory(file, kMemKavex);
}

bool KavexMetadataAdopt(KavexMetadataFile* file)
{
    if (!file)
        return false;
    // The old file must go first, or Rename would record pointers into its pool as originals, and
    // they would dangle once that pool was freed. If the new file then fails to match, no file is
    // loaded and the compiled names stay in use.
    KavexMetadataUnload();
    KavexRegistryView view;
    char failure[256] = "out of memory";
    if (!KavexBuildRegistryView(view) || !RenameAll(file, view, failure, sizeof(failure)))
    {
        ReportMetadataError(file->m_Label, failure, __LINE__);
        KavexMetadataClose(file);
        return false;
    }
    gLoaded = file;
    return true;
}

bool KavexMetadataLoad(const char* dataFolder)
{
    // A failed open passes null, which adoption refuses before it unloads anything, so a file
    // loaded earlier stays in use.
    return KavexMetadataAdopt(KavexMetadataOpen(dataFolder));
}

void KavexMetadataUnload()
{
    KavexMetadataFile* file = gLoaded;
    // Cleared before closing, so KavexMetadataIsLoaded and KavexMetadataPoolContains already
    // answer false while the names are put back.
    gLoaded = nullptr;
    KavexMetadataClose(file);
}

bool KavexMetadataIsLoaded()
{
    return gLoaded != nullptr;
}

bool KavexMetadataPoolContains(const char* text)
{
    return gLoaded && PoolContains(gLoaded, text);
}

// Runs before the class registrations' clean-ups (order 0), so the names go
// back to the compiled ones while the classes are still registered.
static StaticInitCleanupEntry gKavexMetadataStaticInit(nullptr, &ResetLoadedMetadata, 1);

// Writes "global-metadata.dat" from the classes registered now.
#include <bit>
#include <cstdio>
#include <cstring>
#include "Platform/Kavex/KavexMetadataFile.h"
#include "Platform/Kavex/KavexMetadataRegistry.h"
#include "Runtime/Utilities/LogAssert.h"

static_assert(std::endian::native == std::endian::little, "the metadata file is written in host order");

namespace
{
const char kSourceFile[] = "Platform/Kavex/KavexMetadataWriter";

// Returns the byte offset of the text in the pool, not its ordinal: in an empty pool "Foo" gets 0
// and the next string gets 4, past the NUL. A null text is stored as an empty string. Equal texts
// are not shared; each call appends a new copy.
uint32_t AddString(dynamic_array<char>& pool, const char* text)
{
    const uint32_t index = static_cast<uint32_t>(pool.size());
    const char* value = text ? text : "";
    pool.insert(pool.end(), value, strlen(value) + 1);
    return index;
}

// Appends one table and records where it landed. Zero bytes first bring the offset to a multiple
// of 8: with 61 bytes present, three are added and the table starts at 64. m_Count holds items,
// not bytes, so itemSize has to be the size of one T.
template <class T>
void PutTable(dynamic_array<uint8_t>& bytes, KavexMetadataTable& table, const T* data, size_t count, size_t itemSize)
{
    while (bytes.size() % 8 != 0)
        bytes.push_back(0);
    table.m_Offset = bytes.size();
    table.m_Count = count;
    const uint8_t* first = reinterpret_cast<const uint8_t*>(data);
    // An empty table still gets an aligned offset with a count of 0; no pointer is read for it.
    if (count)
        bytes.insert(bytes.end(), first, count * itemSize);
}
} // namespace

// Builds the whole file image in memory. When the view cannot be built, bytes is left as it was;
// when the image exceeds the size limit, the result is false but bytes holds that image, so
// callers must go by the result.
bool KavexMetadataBuild(dynamic_array<uint8_t>& bytes)
{
    KavexRegistryView view;
    if (!KavexBuildRegistryView(view))
        return false;

    dynamic_array<char> pool(kMemKavex);
    dynamic_array<KavexMetadataImageRecord> images(kMemKavex);
    dynamic_array<KavexMetadataClassRecord> classes(kMemKavex);
    dynamic_array<KavexMetadataFieldRecord> fields(kMemKavex);
    dynamic_array<KavexMetadataMethodRecord> methods(kMemKavex);

    for (size_t i = 0; i < view.m_Images.size(); ++i)
        images.push_back(KavexMetadataImageRecord{AddString(pool, view.m_Images[i]->m_Name), view.m_ImageFirstClass[i],
                                                  view.m_ImageClassCount[i]});
    for (size_t i = 0; i < view.m_Classes.size(); ++i)
    {
        const KavexClass* klass = view.m_Classes[i];
        KavexMetadataClassRecord record{};
        record.m_Image = view.m_ClassImage[i];
        record.m_Namespace = AddString(pool, klass->m_Namespace);
        record.m_Name = AddString(pool, klass->m_Name);
        // Both links are indexes into the view's class order, which is complete before this loop,
        // so they may point at a class whose record comes later. No declaring class or no parent
        // gives kKavexMetadataNone.
        record.m_DeclaringClass = view.IndexOf(KavexClassGetDeclaringClass(klass));
        record.m_Parent = view.IndexOf(KavexParentOf(klass));
        record.m_Flags = klass->m_Flags;
        record.m_Kinds = klass->m_Kinds;
        record.m_InstanceSize = klass->m_InstanceSize;
        record.m_ValueSize = klass->m_ValueSize;
        // The first indexes are taken before this class's members are appended, so each class owns
        // one contiguous run. If class 0 has 3 fields and class 1 has 2, class 1 records first 3
        // and count 2. Appending members anywhere else would break these ranges.
        record.m_FirstField = static_cast<uint32_t>(fields.size());
        record.m_FieldCount = static_cast<uint32_t>(klass->m_Fields.size());
        record.m_FirstMethod = static_cast<uint32_t>(methods.size());
        record.m_MethodCount = static_cast<uint32_t>(klass->m_Methods.size());
        classes.push_back(record);
        const uint32_t classIndex = static_cast<uint32_t>(i);
        for (const KavexField* field : klass->m_Fields)
            fields.push_back(
                KavexMetadataFieldRecord{classIndex, AddString(pool, field->m_Name), field->m_Flags, field->m_Offset});
        for (const KavexMethod* method : klass->m_Methods)
            methods.push_back(KavexMetadataMethodRecord{classIndex, AddString(pool, method->m_Name), method->m_Flags,
                                                        static_cast<uint32_t>(method->m_ParamCount)});
    }

    KavexMetadataHeader header{};
    header.m_Magic = kKavexMetadataMagic;
    header.m_Version = kKavexMetadataVersion;
    header.m_HeaderSize = sizeof(KavexMetadataHeader);
    header.m_RegistryHash = view.m_Hash;

    bytes.clear();
    // Space for the header goes in first, which makes every table offset count from the start of
    // the file.
    bytes.resize_zeroed(sizeof(header));
    KavexMetadataTable* tables = header.m_Tables;
    // The string pool can be written first only because all the AddString calls are done by now;
    // the records hold offsets into it.
    PutTable(bytes, tables[kKavexMetadataStrings], pool.data(), pool.size(), 1);
    PutTable(bytes, tables[kKavexMetadataImages], images.data(), images.size(), sizeof(KavexMetadataImageRecord));
    PutTable(bytes, tables[kKavexMetadataClasses], classes.data(), classes.size(), sizeof(KavexMetadataClassRecord));
    PutTable(bytes, tables[kKavexMetadataFields], fields.data(), fields.size(), sizeof(KavexMetadataFieldRecord));
    PutTable(bytes, tables[kKavexMetadataMethods], methods.data(), methods.size(), sizeof(KavexMetadataMethodRecord));
    header.m_FileSize = bytes.size();
    // The header is copied in last, since PutTable fills its table entries and the file size is
    // known only after the final table.
    memcpy(bytes.data(), &header, sizeof(header));
    return bytes.size() <= kKavexMetadataMaxFileSize;
}

// The image is built before the file is opened, so a failed build leaves a file already at this
// path untouched. Both kinds of failure are logged here; the caller only needs the result.
bool KavexMetadataWriteFile(const char* path)
{
    char message[1200];
    dynamic_array<uint8_t> bytes(kMemKavex);
    if (!KavexMetadataBuild(bytes))
    {
        snprintf(message, sizeof(message), "Cannot build the runtime metadata for '%s'", path);
        SubmitLogEntry(MakeLogEntry(message, kLogModeError, kSourceFile, __LINE__));
        return false;
    }
    FILE* file = fopen(path, "wb");
    bool written = file && fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Buffered bytes may reach the disk only at the close, so a failing fclose counts as a failed
    // write even after a full fwrite.
    if (file && fclose(file) != 0)
        written = false;
    if (!written)
    {
        snprintf(message, sizeof(message), "Cannot write the runtime metadata file '%s'", path);
        SubmitLogEntry(MakeLogEntry(message, kLogModeError, kSourceFile, __LINE__));
    }
    return written;
}

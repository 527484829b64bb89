#pragma once
// The runtime's metadata file "global-metadata.dat": written at build time
// from the registered classes, read at domain start and checked against the
// classes compiled into the program. Little-endian throughout:
//
//     header | string pool | images | classes | fields | methods
//
// Records have a fixed size; names are u32 offsets into the pool, each a
// NUL-terminated string there; class indices are global (kKavexMetadataNone
// for none).
#include <cstddef>
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

inline constexpr char kKavexMetadataFolder[] = "Metadata";
inline constexpr char kKavexMetadataFileName[] = "global-metadata.dat";
constexpr uint32_t kKavexMetadataMagic = 0x444D584Bu; // "KXMD" in the file
constexpr uint32_t kKavexMetadataVersion = 1;
constexpr uint64_t kKavexMetadataMaxFileSize = 64ull * 1024 * 1024;
constexpr uint32_t kKavexMetadataNone = 0xFFFFFFFFu;

enum KavexMetadataTableId : int32_t
{
    kKavexMetadataStrings = 0, // count in bytes
    kKavexMetadataImages,
    kKavexMetadataClasses,
    kKavexMetadataFields,
    kKavexMetadataMethods,
    kKavexMetadataTableCount,
};

struct KavexMetadataTable
{
    uint64_t m_Offset;
    uint64_t m_Count;
};

struct KavexMetadataHeader
{
    uint32_t m_Magic;
    uint32_t m_Version;
    uint32_t m_HeaderSize;
    uint32_t m_Reserved;
    uint64_t m_FileSize;
    // XXH64 of the canonical dump of the registry the file describes.
    uint64_t m_RegistryHash;
    KavexMetadataTable m_Tables[kKavexMetadataTableCount];
};

struct KavexMetadataImageRecord
{
    uint32_t m_Name;
    uint32_t m_FirstClass;
    uint32_t m_ClassCount;
};

struct KavexMetadataClassRecord
{
    uint32_t m_Image;
    uint32_t m_Namespace;
    uint32_t m_Name;
    uint32_t m_DeclaringClass;
    uint32_t m_Parent;
    uint32_t m_Flags;
    uint32_t m_Kinds;
    int32_t m_InstanceSize;
    int32_t m_ValueSize;
    uint32_t m_FirstField;
    uint32_t m_FieldCount;
    uint32_t m_FirstMethod;
    uint32_t m_MethodCount;
};

struct KavexMetadataFieldRecord
{
    uint32_t m_Class;
    uint32_t m_Name;
    uint32_t m_Flags;
    int32_t m_Offset;
};

struct KavexMetadataMethodRecord
{
    uint32_t m_Class;
    uint32_t m_Name;
    uint32_t m_Flags;
    uint32_t m_ParamCount;
};

// ---- Writer ----
// XXH64 of the canonical dump of the classes registered now: images, classes,
// fields and methods with their offsets and sizes, independent of the order
// in which the static initialisers registered them.
uint64_t KavexMetadataRegistryHash();
// The file's bytes for the classes registered now; false when memory runs out.
bool KavexMetadataBuild(dynamic_array<uint8_t>& bytes);
// Writes the file for the classes registered now; logs and returns false on failure.
bool KavexMetadataWriteFile(const char* path);

// ---- Reader ----
// Checks a file image: size, magic, version, every table inside the file,
// every string and record index, then the hash against expectedHash. Returns
// false with the failed check in failure (always NUL-terminated).
bool KavexMetadataCheck(const uint8_t* bytes, size_t size, uint64_t expectedHash, char* failure, size_t capacity);

struct KavexMetadataFile;
// Reads "<dataFolder>/Metadata/global-metadata.dat" and checks it against the
// compiled registry. Null on any failure (a missing file included), logged
// with the file and the failed check. Freed with KavexMetadataClose.
KavexMetadataFile* KavexMetadataOpen(const char* dataFolder);
// The same checks over bytes in memory (copied); label names them in the log.
KavexMetadataFile* KavexMetadataOpenBytes(const uint8_t* bytes, size_t size, const char* label);
void KavexMetadataClose(KavexMetadataFile* file);

// Makes the file the loaded one: the names of images, classes, fields and
// methods then point into its string pool. Takes ownership (closed on failure,
// which is logged). Replaces the file loaded before.
bool KavexMetadataAdopt(KavexMetadataFile* file);
// Open then adopt: what domain start runs.
bool KavexMetadataLoad(const char* dataFolder);
// Points the names back at the compiled ones and frees the loaded file.
void KavexMetadataUnload();
bool KavexMetadataIsLoaded();
// Whether the text lies inside the loaded string pool.
bool KavexMetadataPoolContains(const char* text);

#pragma once
// The localization data: a language list and one key → text table per
// language, each a JSON file. The readers check every member's type, every
// size and every count, and refuse a file with a message that names it.
//
// The language list:
//   {"languages": [{"code": "en", "name": "English", "displayName": "English"}, ...]}
// A language's table, in the file named by its code ("en.json"):
//   {"code": "en", "texts": {"Key": "Text", ...}}
#include <cstddef>
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Containers/TriviallyRelocatable.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace Localization
{
inline constexpr size_t kMaxFileSize = 4u << 20;
inline constexpr size_t kMaxLanguages = 64;
inline constexpr size_t kMaxTexts = 65536;
inline constexpr size_t kMaxNameLength = 128;  // codes, stored and display names
inline constexpr size_t kMaxKeyLength = 256;
inline constexpr size_t kMaxTextLength = 16384;

// The folder of the asset catalog that holds the files, and the list's name.
inline constexpr const char kCatalogFolder[] = "res:Localization/";
inline constexpr const char kLanguageListFile[] = "languages.json";

struct Language
{
    core::string code;        // given to the service; names the table's file
    core::string name;        // the stored name
    core::string displayName; // shown to the player
};

struct Text
{
    core::string key;
    core::string text;
};
} // namespace Localization

// Neither keeps a pointer into itself.
template <>
struct IsTriviallyRelocatable<Localization::Language> : std::true_type {};
template <>
struct IsTriviallyRelocatable<Localization::Text> : std::true_type {};

namespace Localization
{
// A language's texts in file order, with an index sorted by key for lookups.
struct Table
{
    dynamic_array<Text> texts;
    dynamic_array<uint32_t> byKey;

    // The text of the key; null when the table has none.
    const core::string* Find(const char* key, size_t length) const;
};
} // namespace Localization

template <>
struct IsTriviallyRelocatable<Localization::Table> : std::true_type {};

namespace Localization
{
struct Catalog
{
    dynamic_array<Language> languages;
    dynamic_array<Table> tables; // one per language, in the list's order
};

// Read `size` bytes of a file named `fileName` (for the messages). On failure
// `error` reads "<fileName>: <what is wrong>" and the output is left empty.
bool ReadLanguageList(const char* fileName, const char* data, size_t size, dynamic_array<Language>& languages,
                      core::string& error);
bool ReadLanguageTable(const char* fileName, const char* expectedCode, const char* data, size_t size, Table& table,
                       core::string& error);

// The whole file at a path of the virtual file system, at most kMaxFileSize.
bool ReadCatalogFile(const char* path, core::string& data, core::string& error);
// The list and every language's table from the folder (kCatalogFolder in
// the player). Any failure leaves the catalog empty.
bool LoadCatalog(const char* folder, Catalog& catalog, core::string& error);
} // namespace Localization


/*
 * Loads a folder of JSON files into a catalog of languages and their texts, and finds a text by
 * its key. LoadCatalog reads the language list first, then one file for each language, named after
 * its code; table i belongs to language i. The readers clear their output, fill a local object and
 * swap it in only at the end, so a failure leaves the output empty and an error naming the file
 * and the reason. A table keeps its texts in file order beside byKey, a sorted list of indexes
 * that Table::Find searches; the two must change together.
 */
#include "Platform/Localization/LocalizationTables.h"
#include <algorithm>
#include <cstring>
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include "Runtime/Utilities/Format.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"

namespace Localization
{
namespace
{
using JsonValue = rapidjson::Value;

// Deep nesting must not exhaust the stack, and every string must be UTF-8.
constexpr unsigned kParseFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag;

// Returning false lets a caller set the error and leave in one statement.
bool Fail(const char* fileName, const core::string& why, core::string& error)
{
    error = Format("%s: %s", fileName, why.c_str());
    return false;
}

bool Parse(const char* fileName, const char* data, size_t size, rapidjson::Document& document, core::string& error)
{
    // Tested before parsing, so an oversized file costs no parser memory.
    if (size > kMaxFileSize)
        return Fail(fileName, Format("the file holds %zu bytes, more than the %zu allowed", size, kMaxFileSize), error);
    document.Parse<kParseFlags>(data, size);
    if (document.HasParseError())
        return Fail(fileName,
                    Format("not valid JSON at byte %zu: %s", document.GetErrorOffset(), rapidjson::GetParseError_En(document.GetParseError())),
                    error);
    // The readers call FindMember on the root, which RapidJSON allows only on an object.
    if (!document.IsObject())
        return Fail(fileName, core::string("the file is not a JSON object"), error);
    return true;
}

// The member of that name, or null.
const JsonValue* MemberOf(const JsonValue& object, const char* name)
{
    // The pointer belongs to the document and is valid only while that lives.
    const auto found = object.FindMember(name);
    return found == object.MemberEnd() ? nullptr : &found->value;
}

// A string member of at most maxLength bytes; empty only when allowed.
bool StringMember(const char* fileName, const JsonValue& object, const char* what, const char* member, size_t maxLength,
                  bool mayBeEmpty, core::string& out, core::string& error)
{
    const auto found = object.FindMember(member);
    if (found == object.MemberEnd())
        return Fail(fileName, Format("%s has no \"%s\"", what, member), error);
    const JsonValue& value = found->value;
    if (!value.IsString())
        return Fail(fileName, Format("\"%s\" of %s is not a string", member, what), error);
    // Lengths are in UTF-8 bytes, so "é" counts as 2 against the limit.
    const size_t length = value.GetStringLength();
    if (length == 0 && !mayBeEmpty)
        return Fail(fileName, Format("\"%s\" of %s is empty", member, what), error);
    if (length > maxLength)
        return Fail(fileName, Format("\"%s\" of %s is %zu bytes long, more than the %zu allowed", member, what, length, maxLength),
                    error);
    // JSON can spell a NUL as an escape. Names and codes are later used as C strings, where "en",
    // NUL, "x" would pass for "en".
    if (memchr(value.GetString(), '\0', length))
        return Fail(fileName, Format("\"%s\" of %s holds a NUL character", member, what), error);
    out.assign(value.GetString(), length);
    return true;
}

// Refuses members other than the expected ones, so a misspelt name is seen,
// and a member given twice. Missing members are left to their readers.
bool OnlyMembers(const char* fileName, const JsonValue& object, const char* what, std::initializer_list<const char*> names,
                 core::string& error)
{
    for (auto member = object.MemberBegin(); member != object.MemberEnd(); ++member)
    {
        const char* name = member->name.GetString();
        if (std::none_of(names.begin(), names.end(), [&](const char* known) { return strcmp(known, name) == 0; }))
            return Fail(fileName, Format("%s has an unknown member \"%s\"", what, name), error);
    }
    // Each member has a known name by now, so more members than names means a repeat: "code",
    // "texts", "code" is 3 against 2. A repeat that hides behind a missing member, such as "code"
    // twice without "texts", passes here and fails when the missing one is read. This works only
    // while callers require every name they list.
    if (object.MemberCount() > names.size())
        return Fail(fileName, Format("%s repeats a member", what), error);
    return true;
}

// A language code names a file of the catalog: letters, digits, '-' and '_' only.
bool IsPlainCode(const core::string& code)
{
    // LoadCatalog puts the code straight into a path, where a '/' or '.' would change which file
    // is opened. An empty code would pass this test; StringMember has refused it before.
    return std::all_of(code.begin(), code.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

// The index counts from 0, while messages count from 1. On failure the language may be partly
// filled, so the caller must discard it.
bool ReadLanguage(const char* fileName, const JsonValue& entry, size_t index, Language& language, core::string& error)
{
    const core::string what = Format("language %zu", index + 1);
    if (!entry.IsObject())
        return Fail(fileName, Format("%s is not an object", what.c_str()), error);
    // The chain stops at the first failure, so the error describes the first problem found.
    if (!OnlyMembers(fileName, entry, what.c_str(), {"code", "name", "displayName"}, error) ||
        !StringMember(fileName, entry, what.c_str(), "code", kMaxNameLength, false, language.code, error) ||
        !StringMember(fileName, entry, what.c_str(), "name", kMaxNameLength, false, language.name, error) ||
        !StringMember(fileName, entry, what.c_str(), "displayName", kMaxNameLength, false, language.displayName, error))
        return false;
    if (!IsPlainCode(language.code))
        return Fail(fileName, Format("the code \"%s\" of %s holds characters other than letters, digits, '-' and '_'",
                                     language.code.c_str(), what.c_str()),
                    error);
    return true;
}
} // namespace

// Matches the exact bytes of the key, which needs no terminator. The result points into the table
// and holds only until its texts change; null means the key is absent.
const core::string* Table::Find(const char* key, size_t length) const
{
    // Orders by bytes, with a prefix before the longer key, and has to agree with the string order
    // ReadLanguageTable sorts by, or the search would miss keys. The key arrives by capture; the
    // int parameter only receives the dummy 0 given to lower_bound.
    const auto less = [this, key, length](uint32_t index, int) {
        const core::string& candidate = texts[index].key;
        const int order = memcmp(candidate.c_str(), key, std::min<size_t>(candidate.size(), length));
        return order < 0 || (order == 0 && candidate.size() < length);
    };
    const uint32_t* at = std::lower_bound(byKey.begin(), byKey.end(), 0, less);
    if (at == byKey.end())
        return nullptr;
    // lower_bound stops at the first key not less than the wanted one, which may be another key.
    // Searching "menu.play" among "menu" and "menu.quit" passes "menu", a shorter prefix, and
    // stops at "menu.quit", which the test below rejects.
    const Text& found = texts[*at];
    if (found.key.size() != length || memcmp(found.key.c_str(), key, length) != 0)
        return nullptr;
    return &found.text;
}

bool ReadLanguageList(const char* fileName, const char* data, size_t size, dynamic_array<Language>& languages, core::string& error)
{
    languages.clear();
    rapidjson::Document document;
    if (!Parse(fileName, data, size, document, error) || !OnlyMembers(fileName, document, "the file", {"languages"}, error))
        return false;
    const JsonValue* languagesMember = MemberOf(document, "languages");
    if (!languagesMember)
        return Fail(fileName, core::string("the file has no \"languages\""), error);
    if (!languagesMember->IsArray())
        return Fail(fileName, core::string("\"languages\" is not an array"), error);
    const size_t count = languagesMember->Size();
    // An empty list is refused as well: a catalog has at least one language.
    if (count == 0 || count > kMaxLanguages)
        return Fail(fileName, Format("\"languages\" holds %zu entries; 1 to %zu are allowed", count, kMaxLanguages), error);
    dynamic_array<Language> read;
    read.resize(count);
    for (size_t i = 0; i < count; ++i)
    {
        if (!ReadLanguage(fileName, (*languagesMember)[static_cast<rapidjson::SizeType>(i)], i, read[i], error))
            return false;
        for (size_t j = 0; j < i; ++j)
        {
            // Codes must differ because each names its own table file, and names must differ too;
            // display names may repeat. Comparing with every earlier entry is quadratic, but
            // kMaxLanguages bounds the count.
            if (read[j].code == read[i].code || read[j].name == read[i].name)
                return Fail(fileName, Format("languages %zu and %zu share a code or a name", j + 1, i + 1), error);
        }
    }
    languages.swap(read);
    return true;
}

// On failure the table is left empty, even if it held texts before the call.
bool ReadLanguageTable(const char* fileName, const char* expectedCode, const char* data, size_t size, Table& table, core::string& error)
{
    table.texts.clear();
    table.byKey.clear();
    rapidjson::Document document;
    core::string code;
    if (!Parse(fileName, data, size, document, error) || !OnlyMembers(fileName, document, "the file", {"code", "texts"}, error) ||
        !StringMember(fileName, document, "the file", "code", kMaxNameLength, false, code, error))
        return false;
    // The file states its own language, so a table stored under another language's file name is
    // refused instead of showing the wrong texts.
    if (strcmp(code.c_str(), expectedCode) != 0)
        return Fail(fileName, Format("the file is for the language \"%s\", not \"%s\"", code.c_str(), expectedCode), error);
    const JsonValue* textsMember = MemberOf(document, "texts");
    if (!textsMember)
        return Fail(fileName, core::string("the file has no \"texts\""), error);
    if (!textsMember->IsObject())
        return Fail(fileName, core::string("\"texts\" is not an object"), error);
    const size_t count = textsMember->MemberCount();
    // The limit also bounds the reserve below, and the indexes in byKey are 32 bits wide.
    if (count > kMaxTexts)
        return Fail(fileName, Format("\"texts\" holds %zu entries, more than the %zu allowed", count, kMaxTexts), error);

    Table read;
    read.texts.reserve(count);
    for (auto member = textsMember->MemberBegin(); member != textsMember->MemberEnd(); ++member)
    {
        // Taken before the new entry is added, so the first text is number 1 in messages.
        const size_t index = read.texts.size() + 1;
        const size_t keyLength = member->name.GetStringLength();
        if (keyLength == 0 || keyLength > kMaxKeyLength || memchr(member->name.GetString(), '\0', keyLength))
            return Fail(fileName, Format("the key of text %zu is empty, longer than %zu bytes or holds a NUL character", index, kMaxKeyLength),
                        error);
        // The reference holds only until the next emplace_back; it is used within this pass of the
        // loop alone.
        Text& entry = read.texts.emplace_back();
        entry.key.assign(member->name.GetString(), keyLength);
        const core::string what = Format("the text of \"%s\"", entry.key.c_str());
        if (!member->value.IsString())
            return Fail(fileName, Format("%s is not a string", what.c_str()), error);
        // A text, unlike a key, may be empty; only its upper length is checked.
        const size_t length = member->value.GetStringLength();
        if (length > kMaxTextLength)
            return Fail(fileName, Format("%s is %zu bytes long, more than the %zu allowed", what.c_str(), length, kMaxTextLength), error);
        entry.text.assign(member->value.GetString(), length);
    }
    read.byKey.resize(read.texts.size());
    // Starts as the identity and is then sorted by key, leaving the texts in place: keys "b", "a",
    // "c" give byKey 1, 0, 2.
    for (uint32_t i = 0; i < read.byKey.size(); ++i)
        read.byKey[i] = i;
    std::sort(read.byKey.begin(), read.byKey.end(), [&read](uint32_t a, uint32_t b) { return read.texts[a].key < read.texts[b].key; });
    // RapidJSON keeps both members when a name is repeated. Sorting has put equal keys side by
    // side, so comparing neighbours finds each repeat in one pass.
    for (size_t i = 1; i < read.byKey.size(); ++i)
    {
        if (read.texts[read.byKey[i - 1]].key == read.texts[read.byKey[i]].key)
            return Fail(fileName, Format("the key \"%s\" appears twice", read.texts[read.byKey[i]].key.c_str()), error);
    }
    table.texts.swap(read.texts);
    table.byKey.swap(read.byKey);
    return true;
}

bool ReadCatalogFile(const char* path, core::string& data, core::string& error)
{
    data.clear();
    FileAccessor file;
    if (!file.Open(path, kFileRead))
        return Fail(path, core::string("the file cannot be opened"), error);
    const uint64_t size = file.Size();
    // Checked before the buffer is sized, so memory use is bounded and the cast to size_t below
    // loses nothing.
    if (size > kMaxFileSize)
        return Fail(path, Format("the file holds %llu bytes, more than the %zu allowed", static_cast<unsigned long long>(size), kMaxFileSize),
                    error);
    data.resize(static_cast<size_t>(size));
    uint64_t read = 0;
    // A read that reports success but delivers fewer bytes is a failure too. An empty file skips
    // the read and succeeds here; Parse then refuses it as invalid JSON.
    if (size > 0 && (!file.Read(size, &data[0], &read) || read != size))
    {
        data.clear();
        return Fail(path, core::string("the file cannot be read to its end"), error);
    }
    return true;
}

// All or nothing: one bad table file fails the whole load and leaves the catalog empty.
bool LoadCatalog(const char* folder, Catalog& catalog, core::string& error)
{
    catalog.languages.clear();
    catalog.tables.clear();
    core::string listPath = Format("%s%s", folder, kLanguageListFile);
    core::string data;
    Catalog read;
    if (!ReadCatalogFile(listPath.c_str(), data, error) ||
        !ReadLanguageList(listPath.c_str(), data.c_str(), data.size(), read.languages, error))
        return false;
    read.tables.resize(read.languages.size());
    for (size_t i = 0; i < read.languages.size(); ++i)
    {
        // The folder is joined without a separator, so it must end in one: "loc/" and "en" give
        // "loc/en.json".
        const core::string path = Format("%s%s.json", folder, read.languages[i].code.c_str());
        if (!ReadCatalogFile(path.c_str(), data, error) ||
            !ReadLanguageTable(path.c_str(), read.languages[i].code.c_str(), data.c_str(), data.size(), read.tables[i], error))
            return false;
    }
    catalog.languages.swap(read.languages);
    catalog.tables.swap(read.tables);
    return true;
}
} // namespace Localization

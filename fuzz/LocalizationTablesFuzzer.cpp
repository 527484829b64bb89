// Arbitrary bytes as the language list and as a language's table: either a
// refusal that names the file, or data whose every entry can be found again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include "Platform/Localization/LocalizationTables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    core::string error;
    dynamic_array<Localization::Language> languages;
    if (Localization::ReadLanguageList("languages.json", text, size, languages, error))
    {
        if (languages.empty() || languages.size() > Localization::kMaxLanguages)
            abort();
    }
    else if (strncmp(error.c_str(), "languages.json: ", 16) != 0 || !languages.empty())
        abort();

    Localization::Table table;
    if (!Localization::ReadLanguageTable("xx.json", "xx", text, size, table, error))
    {
        if (strncmp(error.c_str(), "xx.json: ", 9) != 0 || !table.texts.empty())
            abort();
        return 0;
    }
    if (table.byKey.size() != table.texts.size())
        abort();
    for (const Localization::Text& entry : table.texts)
    {
        const core::string* found = table.Find(entry.key.c_str(), entry.key.size());
        if (!found || !(*found == entry.text))
            abort();
    }
    return 0;
}

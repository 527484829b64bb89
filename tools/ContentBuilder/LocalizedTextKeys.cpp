/*
 * Gathers localization keys from each source file in two passes over its objects. The first notes
 * the game objects that carry a LocalizedText script; the second takes the text of a UI Text on
 * such an object, and the key field of a text watcher. Two passes are needed because a Text may
 * come before the LocalizedText beside it. A component's class is found by following its m_Script
 * reference to a script asset, in its own file or a named one, and comparing namespace and class
 * name.
 */
#include "tools/ContentBuilder/LocalizedTextKeys.h"
#include <algorithm>
#include <set>
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Kavex/KavexScript.h"
#include "tools/ContentBuilder/ContentSources.h"

namespace
{
struct ScriptClassName
{
    const char* nameSpace;
    const char* className;
};
constexpr ScriptClassName kLocalizedTextScript = {"Game", "LocalizedText"};
constexpr ScriptClassName kTextWatcherScript = {"Game", "LocalizedTextWatcher"};
constexpr ScriptClassName kTextScript = {"QuarnEngine.UI", "Text"};

// A binary search, so file.objects must be sorted by rising pathID; an unsorted list would make it
// miss objects that are there.
const SourceObject* FindSourceObject(const SourceFile& file, int64_t pathID)
{
    const auto found = std::lower_bound(file.objects.begin(), file.objects.end(), pathID,
                                        [](const SourceObject& object, int64_t id) { return object.pathID < id; });
    return found != file.objects.end() && found->pathID == pathID ? &*found : nullptr;
}

// Gives 0 for a null reference, one that is not an object, and a "ref" that is missing, negative
// or not an integer.
int64_t ReferencedPathID(const JsonValue* reference)
{
    const JsonValue* ref = reference && reference->kind == JsonValue::kObject ? reference->Find("ref") : nullptr;
    return ref && ref->isInteger && !ref->isNegative ? static_cast<int64_t>(ref->unsignedValue) : 0;
}

std::string TextField(const JsonValue* fields, const char* name)
{
    // A missing or non-string field reads as empty text, so callers can compare names without
    // testing for null first.
    const JsonValue* value = fields ? fields->Find(name) : nullptr;
    return value && value->kind == JsonValue::kString ? value->text : std::string();
}

// Whether the script component's script (in its own file or the one its
// reference names) is of the class.
bool HasScriptClass(const ContentSources& sources, const SourceFile& file, const SourceObject& component, const ScriptClassName& name)
{
    const JsonValue* script = component.fields ? component.fields->Find("m_Script") : nullptr;
    const JsonValue* fileName = script && script->kind == JsonValue::kObject ? script->Find("file") : nullptr;
    const SourceFile* scriptFile = &file;
    if (fileName)
    {
        const auto found = std::find_if(sources.files.begin(), sources.files.end(),
                                        [&](const SourceFile& candidate) { return candidate.name == fileName->text; });
        // A reference to a file that is not among the sources counts as another class, not as an
        // error.
        if (found == sources.files.end())
            return false;
        scriptFile = &*found;
    }
    const SourceObject* asset = FindSourceObject(*scriptFile, ReferencedPathID(script));
    return asset && asset->type == KavexScript::GetClassType() && TextField(asset->fields, "m_Namespace") == name.nameSpace &&
           TextField(asset->fields, "m_ClassName") == name.className;
}
} // namespace

std::vector<std::string> CollectLocalizedTextKeys(const ContentSources& sources)
{
    std::vector<std::string> keys;
    // The linear search keeps the keys in order of first use, which a sorted set would lose.
    const auto add = [&keys](const std::string& key) {
        if (std::find(keys.begin(), keys.end(), key) == keys.end())
            keys.push_back(key);
    };
    for (const SourceFile& file : sources.files)
    {
        // The game objects with a localized text, then the texts they show and the keys watchers name.
        std::set<int64_t> localized;
        for (const SourceObject& object : file.objects)
        {
            if (object.type == KavexBehaviour::GetClassType() && HasScriptClass(sources, file, object, kLocalizedTextScript))
                localized.insert(ReferencedPathID(object.fields->Find("m_GameObject")));
        }
        for (const SourceObject& object : file.objects)
        {
            if (object.type != KavexBehaviour::GetClassType() || !object.fields)
                continue;
            if (object.fields->Find("key") && HasScriptClass(sources, file, object, kTextWatcherScript))
                add(TextField(object.fields, "key"));
            else if (localized.count(ReferencedPathID(object.fields->Find("m_GameObject"))) && HasScriptClass(sources, file, object, kTextScript))
                add(TextField(object.fields, "m_Text"));
        }
    }
    return keys;
}

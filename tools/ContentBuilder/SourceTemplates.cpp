/*
 * Replaces the template entries of a parsed source with the objects of the files they name. For
 * each entry, Expand reads the template, expands that template's own entries first, shifts ids and
 * same-file references by idBase, applies the overrides and appends the objects in the entry's
 * place. ApplyOverrides finds its targets through TemplateObjects, which works out the game object
 * hierarchy from the transforms' references and so needs ids and references shifted alike. The
 * first fault ends the whole expansion.
 */
#include "tools/ContentBuilder/SourceTemplates.h"
#include <map>
#include <vector>

namespace
{
// A template may instantiate further templates, up to this depth (which
// also ends a template that includes itself).
constexpr int kMaxTemplateDepth = 8;

bool FailTemplate(ContentError& error, const std::string& file, int32_t line, std::string message)
{
    error = {file, line, std::move(message)};
    return false;
}

// Gives the first member of that name for changing in place, or null. The pointer holds only until
// a member is added to the object.
JsonValue* FindMember(JsonValue& object, const char* name)
{
    for (JsonMember& member : object.members)
    {
        if (member.name == name)
            return &member.value;
    }
    return nullptr;
}

// A same-file reference: {"ref": id} without "file".
bool IsLocalReference(const JsonValue& value)
{
    if (value.kind != JsonValue::kObject || value.Find("file"))
        return false;
    const JsonValue* ref = value.Find("ref");
    // The size test lets MoveIdentifiers take members[0] as the "ref".
    return ref && ref->isInteger && value.members.size() == 1;
}

// Shifts the same-file references at any depth and stamps the whole tree with the line, so that
// later faults point to the template entry. With base 500, {"ref": 3} becomes {"ref": 503}; a
// reference with "file" keeps its number.
void MoveIdentifiers(JsonValue& value, int64_t base, int32_t line)
{
    value.line = line;
    if (IsLocalReference(value))
    {
        JsonValue& ref = value.members[0].value;
        // The sum is made in the signed form, then the other forms are brought in step, because
        // readers differ in which they use: ReferencedId takes unsignedValue,
        // SourceMemberReader::Integer also signedValue.
        ref.signedValue = ref.isNegative ? ref.signedValue : static_cast<int64_t>(ref.unsignedValue);
        ref.signedValue += base;
        ref.isNegative = ref.signedValue < 0;
        ref.unsignedValue = static_cast<uint64_t>(ref.signedValue);
        ref.real = static_cast<double>(ref.signedValue);
        ref.line = line;
        return;
    }
    for (JsonValue& item : value.items)
        MoveIdentifiers(item, base, line);
    for (JsonMember& member : value.members)
        MoveIdentifiers(member.value, base, line);
}

int64_t IdOf(const JsonValue& entry)
{
    const JsonValue* id = entry.Find("id");
    return id && id->isInteger && !id->isNegative ? static_cast<int64_t>(id->unsignedValue) : 0;
}

// Gives 0 for a missing field, a reference with "file" or a negative one, as IdOf does for an
// unusable id.
int64_t ReferencedId(const JsonValue* fields, const char* name)
{
    const JsonValue* value = fields ? fields->Find(name) : nullptr;
    const JsonValue* ref = value && IsLocalReference(*value) ? value->Find("ref") : nullptr;
    return ref && !ref->isNegative ? static_cast<int64_t>(ref->unsignedValue) : 0;
}

const char* ClassOf(const JsonValue& entry)
{
    const JsonValue* name = entry.Find("class");
    return name && name->kind == JsonValue::kString ? name->text.c_str() : "";
}

// The objects of one instance, by the template's own ids.
class TemplateObjects
{
public:
    // Keeps pointers to the vector's elements, so the vector must not be resized or reordered
    // while this object is in use. Of two objects with the same id, the later one is found by id.
    explicit TemplateObjects(std::vector<JsonValue>& objects) : m_Objects(objects)
    {
        for (JsonValue& object : m_Objects)
            m_ById[IdOf(object)] = &object;
    }

    // The game object at a path of names from a root, or null.
    JsonValue* FindPath(const std::string& path)
    {
        // The whole path from the root has to match: "Buy" does not find the object at
        // "Offer/Buy". Of several objects with one path, the first wins.
        for (JsonValue& object : m_Objects)
        {
            if (std::string(ClassOf(object)) == "GameObject" && PathOf(object) == path)
                return &object;
        }
        return nullptr;
    }

    // The object itself ("GameObject") or its component named "Class" (the
    // first of the class) or "Class#n" (the n-th, counted from 1, in the
    // order of the template's objects), or null.
    JsonValue* FindComponent(JsonValue& gameObject, const std::string& name)
    {
        if (name == "GameObject")
            return &gameObject;
        std::string className = name;
        uint64_t wanted = 1;
        if (const size_t hash = name.find('#'); hash != std::string::npos)
        {
            const std::string count = name.substr(hash + 1);
            // Four digits at most keep stoull from throwing. "Text#0" passes here but finds
            // nothing, since seen is at least 1 when compared.
            if (count.empty() || count.size() > 4 || count.find_first_not_of("0123456789") != std::string::npos)
                return nullptr;
            className = name.substr(0, hash);
            wanted = std::stoull(count);
        }
        const int64_t id = IdOf(gameObject);
        uint64_t seen = 0;
        for (JsonValue& object : m_Objects)
        {
            // The counter comes last in the chain, so it advances only for components of this
            // class on this game object. For "Text#2" the first Text makes seen 1 and the second
            // is returned.
            if (ClassOf(object) == className && ReferencedId(object.Find("fields"), "m_GameObject") == id && ++seen == wanted)
                return &object;
        }
        return nullptr;
    }

private:
    std::string NameOf(const JsonValue& gameObject) const
    {
        const JsonValue* fields = gameObject.Find("fields");
        const JsonValue* name = fields ? fields->Find("m_Name") : nullptr;
        return name && name->kind == JsonValue::kString ? name->text : std::string();
    }

    // The game object's parent through its transform's father, or null.
    const JsonValue* ParentOf(const JsonValue& gameObject) const
    {
        // The hierarchy is held by the transforms: the walk goes from the game object to its
        // transform, to that one's m_Father, and to the game object the father belongs to.
        const int64_t id = IdOf(gameObject);
        for (const JsonValue& object : m_Objects)
        {
            const JsonValue* fields = object.Find("fields");
            const std::string className = ClassOf(object);
            if ((className != "Transform" && className != "RectTransform") || ReferencedId(fields, "m_GameObject") != id)
                continue;
            const auto father = m_ById.find(ReferencedId(fields, "m_Father"));
            if (father == m_ById.end())
                return nullptr;
            const auto parent = m_ById.find(ReferencedId(father->second->Find("fields"), "m_GameObject"));
            return parent == m_ById.end() ? nullptr : parent->second;
        }
        return nullptr;
    }

    std::string PathOf(const JsonValue& gameObject) const
    {
        std::string path = NameOf(gameObject);
        const JsonValue* parent = ParentOf(gameObject);
        // Each step puts an ancestor's name in front: "Buy" becomes "Offer/Buy". The limit ends
        // the walk when fathers form a cycle.
        for (int depth = 0; parent && depth < 256; ++depth, parent = ParentOf(*parent))
            path = NameOf(*parent) + "/" + path;
        return path;
    }

    std::vector<JsonValue>& m_Objects;
    std::map<int64_t, JsonValue*> m_ById;
};

bool ApplyOverrides(const JsonValue& overrides, std::vector<JsonValue>& objects, const std::string& file, ContentError& error)
{
    if (overrides.kind != JsonValue::kObject)
        return FailTemplate(error, file, overrides.line, "\"overrides\" takes an object of object paths");
    // Every target is found by the template's own names before any is renamed.
    TemplateObjects found(objects);
    // The pointers stay valid through the second loop because it adds members inside the objects
    // and never resizes the vector of objects.
    std::vector<std::pair<JsonValue*, const JsonValue*>> targets;
    for (const JsonMember& path : overrides.members)
    {
        JsonValue* gameObject = found.FindPath(path.name);
        if (!gameObject)
            return FailTemplate(error, file, path.value.line, "the template has no object at '" + path.name + "'");
        if (path.value.kind != JsonValue::kObject)
            return FailTemplate(error, file, path.value.line, "an override takes an object of classes");
        for (const JsonMember& component : path.value.members)
        {
            JsonValue* target = found.FindComponent(*gameObject, component.name);
            if (!target)
                return FailTemplate(error, file, component.value.line, "'" + path.name + "' has no " + component.name);
            if (component.value.kind != JsonValue::kObject)
                return FailTemplate(error, file, component.value.line, "an override takes an object of fields by name");
            targets.emplace_back(target, &component.value);
        }
    }
    for (const auto& [target, values] : targets)
    {
        JsonValue* fields = FindMember(*target, "fields");
        if (!fields)
        {
            target->members.push_back({"fields", JsonValue()});
            // Taken after push_back, which may move the members.
            fields = &target->members.back().value;
            fields->kind = JsonValue::kObject;
        }
        // A field is replaced as a whole, not merged: an array or object given here displaces the
        // template's entire value. If a target is named twice, the later value wins.
        for (const JsonMember& field : values->members)
        {
            if (JsonValue* present = FindMember(*fields, field.name.c_str()))
                *present = field.value;
            else
                fields->members.push_back(field);
        }
    }
    return true;
}

bool CheckTemplatePath(const std::string& path)
{
    if (path.empty() || path[0] == '/' || path.find('\\') != std::string::npos)
        return false;
    size_t start = 0;
    // Running up to and including size() catches a trailing slash: in "a/" the last segment starts
    // and ends at 2 and is refused as empty. Only a segment that is exactly ".." is refused, so
    // "a..b" passes.
    while (start <= path.size())
    {
        const size_t end = std::min(path.find('/', start), path.size());
        if (path.compare(start, end - start, "..") == 0 || end == start)
            return false;
        start = end + 1;
    }
    return true;
}

bool Expand(const std::string& folder, const std::string& file, JsonValue& document, int depth, ContentError& error)
{
    if (document.kind != JsonValue::kArray)
        return true; // the object reader names the fault
    // Entries are moved into this vector and reach the document again only at the end, so after a
    // false the document holds moved-from entries and must not be used.
    std::vector<JsonValue> expanded;
    expanded.reserve(document.items.size());
    for (JsonValue& entry : document.items)
    {
        const JsonValue* name = entry.kind == JsonValue::kObject ? entry.Find("template") : nullptr;
        if (!name)
        {
            expanded.push_back(std::move(entry));
            continue;
        }
        for (const JsonMember& member : entry.members)
        {
            if (member.name != "template" && member.name != "idBase" && member.name != "overrides")
                return FailTemplate(error, file, member.value.line, "a template entry has no member '" + member.name + "'");
        }
        if (name->kind != JsonValue::kString || !CheckTemplatePath(name->text))
            return FailTemplate(error, file, name->line, "\"template\" takes a relative path inside the content folder");
        const JsonValue* base = entry.Find("idBase");
        // The bound keeps sums of nested bases small: eight bases of 2^48 add up to 2^51, well
        // inside int64_t.
        if (!base || !base->isInteger || base->isNegative || base->unsignedValue > (1ull << 48))
            return FailTemplate(error, file, base ? base->line : entry.line, "a template entry needs \"idBase\", a non-negative integer");
        // The source itself is at depth 0, so eight levels of templates load, and a template entry
        // inside the eighth is refused before its file is read.
        if (depth >= kMaxTemplateDepth)
            return FailTemplate(error, file, entry.line, "templates nest deeper than " + std::to_string(kMaxTemplateDepth));
        JsonValue objects;
        ContentError inner;
        // Nested entries are expanded before this entry's shift, so the bases add up: id 3 under
        // an inner idBase of 100 and an outer one of 500 ends as 603.
        if (!ReadJsonSource(folder + "/" + name->text, name->text, objects, inner) || !Expand(folder, name->text, objects, depth + 1, inner))
            return FailTemplate(error, file, entry.line, "template '" + name->text + "': " + inner.ToString());
        // Expand lets a document that is not an array through with true, so it has to be caught
        // here.
        if (objects.kind != JsonValue::kArray)
            return FailTemplate(error, file, entry.line, "template '" + name->text + "' is not an array of objects");
        for (JsonValue& object : objects.items)
        {
            JsonValue* id = object.kind == JsonValue::kObject ? FindMember(object, "id") : nullptr;
            if (!id || !id->isInteger || id->isNegative)
                return FailTemplate(error, file, entry.line, "template '" + name->text + "' holds an object without an id");
            JsonValue* fields = FindMember(object, "fields");
            if (fields)
                MoveIdentifiers(*fields, static_cast<int64_t>(base->unsignedValue), entry.line);
            // The same base as for the references above; a different one would part them from
            // their objects.
            id->unsignedValue += base->unsignedValue;
            id->signedValue = static_cast<int64_t>(id->unsignedValue);
            id->real = static_cast<double>(id->unsignedValue);
            object.line = entry.line;
            id->line = entry.line;
        }
        // Applied after the shift, so that references in override values keep the including file's
        // ids.
        if (const JsonValue* overrides = entry.Find("overrides"); overrides && !ApplyOverrides(*overrides, objects.items, file, error))
            return false;
        for (JsonValue& object : objects.items)
            expanded.push_back(std::move(object));
    }
    document.items = std::move(expanded);
    return true;
}
} // namespace

bool ExpandSourceTemplates(const std::string& contentFolder, const std::string& sourceName, JsonValue& document, ContentError& error)
{
    return Expand(contentFolder, sourceName, document, 0, error);
}

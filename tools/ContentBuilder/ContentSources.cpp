/*
 * Turns the manifest and the JSON sources it names into a ContentSources: the boot settings as key
 * and text pairs, and for each serialized file a list of objects sorted by path id.
 * ReadContentSources drives the work and calls ReadFileEntry per manifest entry, which gathers
 * objects from the source, then shaders, then global managers, and sorts them last. Those three
 * steps share one space of path ids, so a later step can see what an earlier one claimed. Objects
 * read from a source keep pointers into their file's parsed document, so that document must stay
 * unchanged and in place while they are used. Classes are looked up by name, so the engine's types
 * have to be registered first. The first problem fills the ContentError and ends the whole read.
 */
#include "tools/ContentBuilder/ContentSources.h"
#include <algorithm>
#include <cstring>
#include <map>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Type.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/File/StreamedDataPath.h"
#include "tools/ContentBuilder/ClipSource.h"
#include "tools/ContentBuilder/ContentBuilder.h"
#include "tools/ContentBuilder/ShaderSource.h"
#include "tools/ContentBuilder/SourceTemplates.h"
#include "tools/ContentBuilder/MeshSource.h"
#include "tools/ContentBuilder/ControllerSource.h"
#include "tools/ContentBuilder/MixerSource.h"
#include "tools/ContentBuilder/FontSource.h"
#include "tools/ContentBuilder/SoundSource.h"
#include "tools/ContentBuilder/SpriteSource.h"
#include "tools/ContentBuilder/TextureImageSource.h"
#include "tools/ContentBuilder/TextureLayersSource.h"

namespace
{
// Returns false in every case, so a caller can report and leave with a single return statement.
// The previous content of the error is replaced as a whole.
bool Fail(ContentError& error, const std::string& file, int32_t line, std::string message)
{
    error = {file, line, std::move(message)};
    return false;
}

// Turns a misspelled or unsupported member into an error at its own line instead of letting it
// pass unnoticed. It checks only the names: required members and the kinds of their values are
// left to the caller.
bool CheckMembers(const JsonValue& object, const std::vector<const char*>& allowed, const std::string& file, const char* what,
                  ContentError& error)
{
    for (const auto& member : object.members)
    {
        if (std::find_if(allowed.begin(), allowed.end(), [&](const char* name) { return member.name == name; }) == allowed.end())
            return Fail(error, file, member.value.line, std::string(what) + " has no member '" + member.name + "'");
    }
    return true;
}

// A boot value: text, an integer or a boolean.
bool BootValueText(const JsonValue& value, std::string& out)
{
    // Booleans become "1" and "0". A null, an object or a nested array falls to the default case
    // and is refused.
    switch (value.kind)
    {
    case JsonValue::kString:
        out = value.text;
        return true;
    case JsonValue::kBool:
        out = value.boolean ? "1" : "0";
        return true;
    case JsonValue::kNumber:
        // A number with a fraction has no accepted text form here.
        if (!value.isInteger)
            return false;
        // The sign decides which of the two stored values is valid: -5 is read from signedValue,
        // and 5 from unsignedValue, which also keeps integers above INT64_MAX intact.
        out = value.isNegative ? std::to_string(value.signedValue) : std::to_string(value.unsignedValue);
        return true;
    default:
        return false;
    }
}

// Flattens the settings into out.bootConfig in source order. A key with an array value yields one
// pair per item under the same key, so "k": ["a", 2, true] gives (k, a), (k, 2) and (k, 1).
bool ReadBootConfig(const JsonValue& settings, ContentSources& out, ContentError& error)
{
    if (settings.kind != JsonValue::kObject)
        return Fail(error, kContentManifestName, settings.line, "\"bootConfig\" takes an object of key: value");
    for (const JsonMember& member : settings.members)
    {
        const std::string& key = member.name;
        const JsonValue& value = member.value;
        // Single values and arrays are both brought to a list of pointers, so one loop below
        // converts either. The pointers refer into the manifest and are used only within this
        // iteration.
        std::vector<const JsonValue*> values;
        if (value.kind == JsonValue::kArray)
        {
            for (const JsonValue& item : value.items)
                values.push_back(&item);
        }
        else
            values.push_back(&value);
        // Only an empty array gets here; without this check the key would vanish from the result
        // without a message.
        if (values.empty())
            return Fail(error, kContentManifestName, value.line, "boot setting '" + key + "' has no value");
        for (const JsonValue* item : values)
        {
            std::string text;
            if (!BootValueText(*item, text))
                return Fail(error, kContentManifestName, item->line,
                            "boot setting '" + key + "' takes text, an integer or a boolean, not " + JsonKindName(item->kind));
            out.bootConfig.emplace_back(key, text);
        }
    }
    // A trial run of the formatting: the text is dropped and only success matters, so settings
    // that cannot be formatted fail while the manifest is being read. The pairs are checked
    // together, which is why the error carries the line of the whole object.
    std::string formatted, message;
    if (!FormatBootConfig(out.bootConfig, formatted, message))
        return Fail(error, kContentManifestName, settings.line, message);
    return true;
}

// Accepts null, so the result of a class lookup can be passed in directly.
bool IsUsableClass(const Type* type) { return type && type->factory && !type->isAbstract; }

// "image" (a PNG inside the content folder) beside a Texture2D's fields, or
// "images" (one per layer) beside a Cubemap's, Texture3D's, Texture2DArray's
// or CubemapArray's; "stream" and "mipmaps" with either.
bool ReadTextureImage(const JsonValue& entry, const Type* type, const JsonValue* fields, const std::string& file,
                      std::shared_ptr<const TextureImageSource>& out, ContentError& error)
{
    // Leaves out untouched, and still succeeds, when none of the four members is present.
    // Otherwise out is set only after every check has passed.
    const JsonValue* image = entry.Find("image");
    const JsonValue* images = entry.Find("images");
    const JsonValue* stream = entry.Find("stream");
    const JsonValue* mipmaps = entry.Find("mipmaps");
    // "stream" or "mipmaps" alone is enough to go on, so either one without an image ends in an
    // error below.
    if (!image && !images && !stream && !mipmaps)
        return true;
    const char* className = type->GetName();
    const bool layered = IsLayeredTextureClass(className);
    if (!layered && std::strcmp(className, "Texture2D") != 0)
        return Fail(error, file, entry.line, std::string("only a Texture2D takes an image, not a ") + className);
    auto source = std::make_shared<TextureImageSource>();
    if (layered)
    {
        if (!images || images->kind != JsonValue::kArray)
            return Fail(error, file, images ? images->line : entry.line,
                        std::string("a ") + className + "'s \"images\" lists PNGs inside the content folder, one per layer");
        for (const JsonValue& layer : images->items)
        {
            if (layer.kind != JsonValue::kString || !IsSafeDataPath(TextSpan(layer.text.c_str())))
                return Fail(error, file, layer.line, std::string("a ") + className + "'s \"images\" lists PNGs inside the content folder, one per layer");
            source->layers.push_back(layer.text);
        }
        std::string message;
        // The count is checked once the whole list is read, because what is acceptable depends on
        // the class. The error points at the array rather than at one layer.
        if (!CheckTextureLayerCount(className, source->layers.size(), message))
            return Fail(error, file, images->line, message);
        // The test is for the member's presence, not its value: even "stream": false is refused on
        // a layered class other than Cubemap.
        if (stream && std::strcmp(className, "Cubemap") != 0)
            return Fail(error, file, stream->line, std::string("a ") + className + " keeps its pixels inline: it takes no \"stream\"");
    }
    else if (!image || image->kind != JsonValue::kString || !IsSafeDataPath(TextSpan(image->text.c_str())))
    {
        return Fail(error, file, image ? image->line : entry.line, "a Texture2D's \"image\" names a PNG inside the content folder");
    }
    // Either pointer may be null here, since both flags are optional; an absent flag counts as
    // false further down.
    for (const JsonValue* flag : {stream, mipmaps})
    {
        if (flag && flag->kind != JsonValue::kBool)
            return Fail(error, file, flag->line, "\"stream\" and \"mipmaps\" take a boolean");
    }
    // A field that the image determines may not also be given by hand, since the two values could
    // disagree. The loop condition covers an entry without "fields".
    for (size_t i = 0; fields && i < fields->members.size(); ++i)
    {
        const JsonMember& field = fields->members[i];
        if (IsTextureImageField(field.name))
            return Fail(error, file, field.value.line, "field '" + field.name + "' of a " + className + " comes from its image");
    }
    source->path = image && image->kind == JsonValue::kString ? image->text : std::string();
    // The checks above guarantee that images is set for a layered class and image for a Texture2D,
    // so neither pointer needs another test.
    source->line = layered ? images->line : image->line;
    source->stream = stream && stream->boolean;
    source->mipmaps = mipmaps && mipmaps->boolean;
    out = std::move(source);
    return true;
}

// A member beside one class's fields that builds part of the object ("mesh"
// beside a Mesh's, "sprite" beside a Sprite's, "font" beside a Font's); the
// fields it builds then cannot also come from the source's fields.
bool ReadBuildingMember(const JsonValue* member, const char* memberName, const char* className, bool (*isMemberField)(const std::string&),
                        const Type* type, const JsonValue* fields, const std::string& file, ContentError& error)
{
    // Only validates: the caller stores the member itself. An absent member is fine for every
    // class, so callers need not test for it first.
    if (!member)
        return true;
    if (std::string(type->GetName()) != className)
        return Fail(error, file, member->line,
                    std::string("only a ") + className + " takes a \"" + memberName + "\", not a " + type->GetName());
    // The conditional produces a temporary vector, a copy of the members or an empty one, that
    // lives as long as the loop. Nothing may keep a pointer to one of these fields afterwards.
    for (const JsonMember& field : fields ? fields->members : std::vector<JsonMember>())
        if (isMemberField(field.name))
            return Fail(error, file, field.value.line,
                        "field '" + field.name + "' of a " + className + " comes from its \"" + memberName + "\"");
    return true;
}

// An AnimationClip's "clip" member, kept with the object just read.
bool ReadClipMember(const JsonValue& entry, const Type* type, const JsonValue* fields, SourceFile& file, ContentError& error)
{
    // Must run right after the object was appended, because the result is written to the last
    // element of file.objects.
    const JsonValue* clip = entry.Find("clip");
    if (!ReadBuildingMember(clip, "clip", "AnimationClip", &IsClipSourceField, type, fields, file.sourceName, error))
        return false;
    // Stores null when the entry has no such member.
    file.objects.back().clip = clip;
    return true;
}

// An AnimatorController's "controller" member, kept with the object just read.
bool ReadControllerMember(const JsonValue& entry, const Type* type, const JsonValue* fields, SourceFile& file, ContentError& error)
{
    // Follows the same rule as ReadClipMember: the entry's object has to be the last one in the
    // list, so nothing may be appended between the two calls.
    const JsonValue* controller = entry.Find("controller");
    if (!ReadBuildingMember(controller, "controller", "AnimatorController", &IsControllerSourceField, type, fields, file.sourceName, error))
        return false;
    file.objects.back().controller = controller;
    return true;
}

// Appends one SourceObject per array entry and records each path id with its line in lines, which
// ReadShaders goes on to use for the same file. Entries are handled in order, so the first faulty
// one is the one reported.
bool ReadObjects(SourceFile& file, std::map<int64_t, int32_t>& lines, ContentError& error)
{
    const JsonValue& document = file.document;
    if (document.kind != JsonValue::kArray)
        return Fail(error, file.sourceName, document.line, "a source file is an array of objects");
    for (const JsonValue& entry : document.items)
    {
        if (entry.kind != JsonValue::kObject)
            return Fail(error, file.sourceName, entry.line, std::string("an object entry is an object, not ") + JsonKindName(entry.kind));
        // This list must name every member read below and in the helpers; a new kind of member is
        // refused until it is added here.
        if (!CheckMembers(entry, {"id", "class", "fields", "image", "images", "stream", "mipmaps", "mesh", "sprite", "font", "sound", "mixer", "clip", "controller"}, file.sourceName, "an object entry", error))
            return false;
        const JsonValue* id = entry.Find("id");
        const JsonValue* className = entry.Find("class");
        const JsonValue* fields = entry.Find("fields");
        // The tests run left to right, so the value is looked at only once it is known to be a
        // non-negative integer. Path ids are signed 64-bit, hence the upper bound:
        // 9223372036854775807 is accepted and one more is not, which keeps the cast below from
        // changing the value.
        if (!id || !id->isInteger || id->isNegative || id->unsignedValue == 0 || id->unsignedValue > INT64_MAX)
            return Fail(error, file.sourceName, id ? id->line : entry.line, "an object entry needs \"id\", a positive integer");
        if (!className || className->kind != JsonValue::kString)
            return Fail(error, file.sourceName, className ? className->line : entry.line, "an object entry needs \"class\", a class name");
        if (fields && fields->kind != JsonValue::kObject)
            return Fail(error, file.sourceName, fields->line, "\"fields\" takes an object of fields by name");
        const Type* type = FindTypeByNameGlobal(className->text.c_str());
        if (!type)
            return Fail(error, file.sourceName, className->line, "unknown class '" + className->text + "'");
        // Also catches a type that has no factory, not just an abstract one.
        if (!IsUsableClass(type))
            return Fail(error, file.sourceName, className->line, "class '" + className->text + "' is abstract and cannot be created");
        const int64_t pathID = static_cast<int64_t>(id->unsignedValue);
        const auto [it, inserted] = lines.emplace(pathID, id->line);
        if (!inserted)
            return Fail(error, file.sourceName, id->line,
                        "duplicate id " + std::to_string(pathID) + " (first used on line " + std::to_string(it->second) + ")");
        // Stays null for an entry without image members.
        std::shared_ptr<const TextureImageSource> image;
        if (!ReadTextureImage(entry, type, fields, file.sourceName, image, error))
            return false;
        const JsonValue* mesh = entry.Find("mesh");
        if (!ReadBuildingMember(mesh, "mesh", "Mesh", &IsMeshSourceField, type, fields, file.sourceName, error))
            return false;
        const JsonValue* sprite = entry.Find("sprite");
        if (!ReadBuildingMember(sprite, "sprite", "Sprite", &IsSpriteSourceField, type, fields, file.sourceName, error))
            return false;
        const JsonValue* font = entry.Find("font");
        if (!ReadBuildingMember(font, "font", "Font", &IsFontSourceField, type, fields, file.sourceName, error))
            return false;
        const JsonValue* sound = entry.Find("sound");
        if (!ReadBuildingMember(sound, "sound", "AudioClip", &IsSoundSourceField, type, fields, file.sourceName, error))
            return false;
        const JsonValue* mixer = entry.Find("mixer");
        if (!ReadBuildingMember(mixer, "mixer", "AudioMixer", &IsMixerSourceField, type, fields, file.sourceName, error))
            return false;
        // A mixer is the one building member that is mandatory for its class; the others may be
        // left out.
        if (!mixer && std::string(type->GetName()) == "AudioMixer")
            return Fail(error, file.sourceName, entry.line, "an AudioMixer needs a \"mixer\" member: the player cannot make a mixer's constant");
        // The values follow the order of SourceObject's members, so a change to that struct has to
        // be mirrored here and at the other two push_back calls. The null stands in the shader's
        // place, which only ReadShaders fills.
        file.objects.push_back({pathID, type, fields, entry.line, nullptr, std::move(image), mesh, sprite, font, sound, mixer});
        // These two come after the push_back because they write into the object just appended.
        if (!ReadClipMember(entry, type, fields, file, error) || !ReadControllerMember(entry, type, fields, file, error))
            return false;
    }
    return true;
}

// The file's shaders: {"id": path id, "source": shader source file}, ids
// shared with the file's objects.
bool ReadShaders(const std::string& folder, const JsonValue& shaders, SourceFile& file, std::map<int64_t, int32_t>& lines,
                 ContentError& error)
{
    // Shader entries stand in the manifest, so errors in the entries themselves name the manifest,
    // while errors inside a shader's source name that source.
    if (shaders.kind != JsonValue::kArray)
        return Fail(error, kContentManifestName, shaders.line, "\"shaders\" takes an array of {\"id\": id, \"source\": file}");
    const Type* shaderType = FindTypeByNameGlobal("Shader");
    for (const JsonValue& entry : shaders.items)
    {
        if (entry.kind != JsonValue::kObject)
            return Fail(error, kContentManifestName, entry.line, "a shader entry is an object");
        if (!CheckMembers(entry, {"id", "source"}, kContentManifestName, "a shader entry", error))
            return false;
        const JsonValue* id = entry.Find("id");
        const JsonValue* source = entry.Find("source");
        if (!id || !id->isInteger || id->isNegative || id->unsignedValue == 0 || id->unsignedValue > INT64_MAX)
            return Fail(error, kContentManifestName, id ? id->line : entry.line, "a shader entry needs \"id\", a positive integer");
        // Any ".." in the name is refused, even within a longer part such as "a..b". The emptiness
        // test has to come before front(), which is undefined on an empty string.
        if (!source || source->kind != JsonValue::kString || source->text.empty() || source->text.find("..") != std::string::npos ||
            source->text.front() == '/')
            return Fail(error, kContentManifestName, source ? source->line : entry.line,
                        "a shader entry needs \"source\", a file name inside the content folder");
        // Tested per entry, so an empty "shaders" array passes even when the class is not
        // registered.
        if (!IsUsableClass(shaderType))
            return Fail(error, kContentManifestName, entry.line, "this build has no Shader class");
        const int64_t pathID = static_cast<int64_t>(id->unsignedValue);
        // The map already holds the ids of the file's objects, so a shader clashing with one of
        // them is caught too. The earlier use may be in the source file rather than the manifest,
        // and the message gives no line for it.
        const auto [it, inserted] = lines.emplace(pathID, id->line);
        if (!inserted)
            return Fail(error, kContentManifestName, id->line, "id " + std::to_string(pathID) + " of file '" + file.name + "' is used twice");
        // This document ends with the iteration, unlike a file's own document, so the ShaderSource
        // kept by the object must not point into it.
        JsonValue document;
        auto shader = std::make_shared<ShaderSource>();
        if (!ReadJsonSource(folder + "/" + source->text, source->text, document, error) ||
            !ReadShaderSource(source->text, document, *shader, error))
            return false;
        // A shader has no field list, so fields is null, and its line is the manifest line of its
        // id.
        file.objects.push_back({pathID, shaderType, nullptr, id->line, std::move(shader), nullptr});
    }
    return true;
}

// The global managers registered in this build, manager i at path id i + 1;
// a source object at such an id sets that manager's fields.
bool AddGlobalManagers(SourceFile& file, ContentError& error)
{
    // Has to run after the objects and shaders are read, since it searches file.objects for ids
    // that are already taken.
    for (int32_t index = 0; index < kGlobalManagerCount; ++index)
    {
        // Null when this manager's class is not registered.
        const Type* type = FindTypeByNameGlobal(GetManagerClassName(index));
        const int64_t pathID = index + 1;
        auto given = std::find_if(file.objects.begin(), file.objects.end(), [&](const SourceObject& object) { return object.pathID == pathID; });
        if (given != file.objects.end())
        {
            // When the manager's class is not registered, type is null and an object at its id is
            // refused as well, so the id stays reserved.
            if (given->type != type)
                return Fail(error, file.sourceName, given->line,
                            "id " + std::to_string(pathID) + " belongs to the manager " + GetManagerClassName(index) + ", not to " +
                                given->type->GetName());
            // The source's object serves as the manager, with its fields, and no second one is
            // added.
            continue;
        }
        // A manager that cannot be created leaves a gap instead of shifting the rest: without the
        // manager at index 4, id 5 stays unused and index 5 still gets id 6.
        if (IsUsableClass(type))
            file.objects.push_back({pathID, type, nullptr, 0, nullptr, nullptr});
    }
    return true;
}

// Validates the whole entry before adding a file to out. "source", "shaders" and "globalManagers"
// are each optional, so an entry with just a name gives a file without objects.
bool ReadFileEntry(const std::string& folder, const JsonValue& entry, ContentSources& out, ContentError& error)
{
    if (entry.kind != JsonValue::kObject)
        return Fail(error, kContentManifestName, entry.line, "a file entry is an object");
    if (!CheckMembers(entry, {"name", "source", "globalManagers", "shaders"}, kContentManifestName, "a file entry", error))
        return false;
    const JsonValue* name = entry.Find("name");
    const JsonValue* source = entry.Find("source");
    const JsonValue* managers = entry.Find("globalManagers");
    // The name is tested for emptiness before front() and back() are called on it.
    if (!name || name->kind != JsonValue::kString || name->text.empty() || name->text.front() == '/' || name->text.back() == '/' ||
        name->text.find("//") != std::string::npos)
        return Fail(error, kContentManifestName, name ? name->line : entry.line, "a file entry needs \"name\", a relative path");
    for (const SourceFile& earlier : out.files)
    {
        if (earlier.name == name->text)
            return Fail(error, kContentManifestName, name->line, "file '" + name->text + "' is listed twice");
    }
    if (source && (source->kind != JsonValue::kString || source->text.empty() || source->text.find("..") != std::string::npos ||
                   source->text.front() == '/'))
        return Fail(error, kContentManifestName, source->line, "\"source\" takes a file name inside the content folder");
    if (managers && managers->kind != JsonValue::kBool)
        return Fail(error, kContentManifestName, managers->line, "\"globalManagers\" takes a boolean");

    // The reference stays valid through the function because nothing below adds to out.files. If a
    // later step fails, the partly filled file remains in out, so out is usable only after
    // success.
    SourceFile& file = out.files.emplace_back();
    file.name = name->text;
    file.globalManagers = managers && managers->boolean;
    // One map for the whole file, handed to both readers, is what makes ids unique across objects
    // and shaders.
    std::map<int64_t, int32_t> lines;
    if (source)
    {
        file.sourceName = source->text;
        // The order matters: templates are expanded in the parsed document before ReadObjects
        // takes pointers into it. Changing the document afterwards could leave those pointers
        // dangling.
        if (!ReadJsonSource(folder + "/" + source->text, source->text, file.document, error) ||
            !ExpandSourceTemplates(folder, source->text, file.document, error) || !ReadObjects(file, lines, error))
            return false;
    }
    if (const JsonValue* shaders = entry.Find("shaders"); shaders && !ReadShaders(folder, *shaders, file, lines, error))
        return false;
    // Runs last of the three so that a manager configured by the source is found rather than added
    // twice.
    if (file.globalManagers && !AddGlobalManagers(file, error))
        return false;
    // Shaders and managers were appended behind the source's objects, so the list is put in path
    // id order here. Ids are unique by now, so the order does not depend on how the sort treats
    // equal elements.
    std::sort(file.objects.begin(), file.objects.end(), [](const SourceObject& a, const SourceObject& b) { return a.pathID < b.pathID; });
    return true;
}
}

// Starts from an empty result, so nothing of an earlier read survives in out. After a failure out
// may hold part of the content and should not be used.
bool ReadContentSources(const std::string& folder, ContentSources& out, ContentError& error)
{
    out = ContentSources();
    if (!ReadJsonSource(folder + "/" + kContentManifestName, kContentManifestName, out.manifest, error))
        return false;
    const JsonValue& manifest = out.manifest;
    if (manifest.kind != JsonValue::kObject)
        return Fail(error, kContentManifestName, manifest.line, "the manifest is an object");
    if (!CheckMembers(manifest, {"bootConfig", "files"}, kContentManifestName, "the manifest", error))
        return false;
    if (const JsonValue* boot = manifest.Find("bootConfig"); boot && !ReadBootConfig(*boot, out, error))
        return false;
    const JsonValue* files = manifest.Find("files");
    if (!files || files->kind != JsonValue::kArray)
        return Fail(error, kContentManifestName, files ? files->line : manifest.line, "the manifest needs \"files\", an array");
    // Sources are parsed into documents that the objects point into: keep
    // the vector from moving them.
    out.files.reserve(files->items.size() + 2);
    // Files keep the manifest's order, and each entry is checked for a repeated name against those
    // before it.
    for (const JsonValue& entry : files->items)
    {
        if (!ReadFileEntry(folder, entry, out, error))
            return false;
    }
    // Both built-in files exist in every successful result: one the manifest does not list is
    // appended at the end without objects. The two extra places reserved above cover this, so with
    // 3 entries there is room for 5 files and the vector does not move its elements.
    for (const char* builtin : {kBuiltinExtraName, kDefaultResourcesName})
    {
        if (std::none_of(out.files.begin(), out.files.end(), [&](const SourceFile& file) { return file.name == builtin; }))
            out.files.emplace_back().name = builtin;
    }
    return true;
}

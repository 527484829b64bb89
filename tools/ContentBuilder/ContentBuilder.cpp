/*
 * Turns a folder of content sources into the player's data: serialized files with their resource
 * nodes, an archive around them, a boot configuration and managed metadata. BuildContent creates
 * all objects first, then sets up scripts, shader names and mixers across the whole build, and
 * only after that builds file by file, because a field may refer to an object of a later file.
 * While objects are live a reference is an instance id; it becomes a file index and path id when
 * an object's bytes are stored. Failures return false with an error text, and the write functions
 * at the end need only the finished result.
 */
#include "tools/ContentBuilder/ContentBuilder.h"
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/AnimatorController.h"
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Audio/Public/mixer/AudioMixer.h"
#include "Modules/ParticleSystem/ParticleSystemRenderer.h"
#include "Modules/TextRendering/Public/Font.h"
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include "Platform/Kavex/KavexMetadataFile.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/Type.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Kavex/KavexScript.h"
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/BaseClasses/BuildSettings.h"
#include "Runtime/Scripting/KavexManager.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeCache.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/QuarnVersion.h"
#include "tools/ContentBuilder/ClipSource.h"
#include "tools/ContentBuilder/ContentSources.h"
#include "tools/ContentBuilder/GlslProgramCheck.h"
#include "tools/ContentBuilder/LocalizedTextKeys.h"
#include "tools/ContentBuilder/ObjectFields.h"
#include "tools/ContentBuilder/SerializedFileWriter.h"
#include "tools/ContentBuilder/ShaderAssetWriter.h"
#include "tools/ContentBuilder/ShaderSource.h"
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
// Where an object created for the build lives.
struct ObjectPlace
{
    // Index into ContentSources::files, which therefore must keep its order for the whole build.
    size_t file;
    int64_t pathID;
};

// Every object of the build, created up front so that references between
// them are instance ids while fields are set; destroyed at the end.
class BuildObjects
{
public:
    // Runs on early returns of BuildContent too, since the set is a local there. Pointers handed
    // out by Create and Find are dead afterwards; the build result holds only bytes and names, so
    // it outlives the objects.
    ~BuildObjects()
    {
        for (Object* object : m_Objects)
            DestroySingleObject(object);
    }

    // Null when the type cannot be produced, and then nothing is recorded. The pair of file and
    // path id has to be new: a second object at the same place would take over the lookup entry,
    // though both would still be destroyed.
    Object* Create(const Type* type, size_t file, int64_t pathID)
    {
        Object* object = Object::Produce(type, type, 0, kMemBaseObject, kCreateRegistered);
        if (!object)
            return nullptr;
        // The build settings name the engine that made the build.
        if (object->Is<BuildSettings>())
            static_cast<BuildSettings*>(object)->SetVersion(kQuarnVersionText);
        // A source starts from its stored defaults, as one added in an
        // editor does: curves and rolloff the content does not set are those.
        if (object->Is<AudioSource>())
            object->Reset();
        // The list owns the object; the two maps only point back to it, one for each direction of
        // lookup.
        m_Objects.push_back(object);
        m_Places[object->GetInstanceID()] = {file, pathID};
        m_ByPlace[{file, pathID}] = object;
        return object;
    }
    // Null when no source declared an object there. BuildContent creates one object per source
    // before anything else, so callers that walk the sources of a file can count on a result.
    Object* Find(size_t file, int64_t pathID) const
    {
        auto it = m_ByPlace.find({file, pathID});
        return it == m_ByPlace.end() ? nullptr : it->second;
    }
    // Null for an instance the build did not create. The pointer leads into a std::map node, so
    // objects added later do not move it.
    const ObjectPlace* Place(int32_t instanceID) const
    {
        auto it = m_Places.find(instanceID);
        return it == m_Places.end() ? nullptr : &it->second;
    }

private:
    std::vector<Object*> m_Objects;
    // Instance id to place, used when references are stored.
    std::map<int32_t, ObjectPlace> m_Places;
    // Place to object, used when references are read from the sources.
    std::map<std::pair<size_t, int64_t>, Object*> m_ByPlace;
};

// The default resources are listed among a file's externals under a fixed path that differs from
// their node name; other files are listed under their own name.
std::string ExternalPathName(const std::string& node)
{
    return node == kDefaultResourcesName ? std::string(kDefaultResourcesExternalPath) : node;
}

// Reads references as seen from one file: without a "file" member they mean that file. It holds
// references to the sources and the objects, so it must not outlive either.
class SourceResolver : public ReferenceResolver
{
public:
    SourceResolver(const ContentSources& sources, const BuildObjects& objects, size_t file) : m_Sources(sources), m_Objects(objects), m_File(file) {}

    // Checks the members, the id, the file, the object and its class in that order, and writes
    // instanceID only on success. With m_File 2, {"ref": 5} looks up path id 5 of file 2, while a
    // "file" member replaces the 2 by the index of the file with that name. A null reference has
    // to be handled by the caller, because a value without "ref" is refused here.
    bool Resolve(const JsonValue& value, const char* targetClass, int32_t& instanceID, std::string& message) override
    {
        size_t file = m_File;
        for (const auto& member : value.members)
        {
            // A misspelled "file" would otherwise go unnoticed and the reference would quietly
            // point into the current file.
            if (member.name != "ref" && member.name != "file")
            {
                message = "a reference has no member '" + member.name + "'";
                return false;
            }
        }
        const JsonValue* ref = value.Find("ref");
        const JsonValue* fileName = value.Find("file");
        // Zero is refused because a stored path id of 0 means no object, as
        // FileReferenceMapper::Map writes it.
        if (!ref || !ref->isInteger || ref->isNegative || ref->unsignedValue == 0)
        {
            message = "a reference is {\"ref\": id} or {\"file\": name, \"ref\": id} with a positive id (null for none)";
            return false;
        }
        if (fileName)
        {
            // The file count serves as the "not found" mark. A "file" that is not a string skips
            // the loop, keeps the mark and so ends in the same error as an unknown name.
            file = m_Sources.files.size();
            for (size_t i = 0; fileName->kind == JsonValue::kString && i < m_Sources.files.size(); ++i)
            {
                if (m_Sources.files[i].name == fileName->text)
                    file = i;
            }
            if (file == m_Sources.files.size())
            {
                message = "the reference names no file of the manifest";
                return false;
            }
        }
        const int64_t pathID = static_cast<int64_t>(ref->unsignedValue);
        const Object* target = m_Objects.Find(file, pathID);
        if (!target)
        {
            message = "dangling reference: no object " + std::to_string(pathID) + " in '" + m_Sources.files[file].name + "'";
            return false;
        }
        // Derived classes pass as well. The class is compared only if targetClass names a
        // registered type; for other names the object is taken whatever it is.
        const Type* expected = FindTypeByNameGlobal(targetClass);
        if (expected && !target->IsDerivedFrom(expected))
        {
            message = "object " + std::to_string(pathID) + " is a " + target->GetType()->GetName() + ", not a " + targetClass;
            return false;
        }
        instanceID = target->GetInstanceID();
        return true;
    }

private:
    const ContentSources& m_Sources;
    const BuildObjects& m_Objects;
    // Index of the file whose fields are being read.
    size_t m_File;
};

// Instance ids to file-local references of one file; collects its externals.
class FileReferenceMapper : public ReferenceMapper
{
public:
    // One mapper has to serve all objects of a file, since the numbers it gives out depend on the
    // files met so far.
    FileReferenceMapper(const BuildObjects& objects, size_t file) : m_Objects(objects), m_File(file) {}

    // Gives fileID 0 for the file itself and 1 upwards for others, numbered in order of first use.
    // If the objects of file 0 refer first to file 3 and then to file 1, m_Externals becomes {3,
    // 1}: references into file 3 store fileID 1, those into file 1 store fileID 2, and later ones
    // reuse these numbers.
    bool Map(int32_t instanceID, int32_t& fileID, int64_t& pathID, std::string& message) override
    {
        fileID = 0;
        pathID = 0;
        // No object stays 0 and 0, and adds no external.
        if (instanceID == 0)
            return true;
        const ObjectPlace* place = m_Objects.Place(instanceID);
        if (!place)
        {
            message = "holds a reference to instance " + std::to_string(instanceID) + ", which is not part of the content";
            return false;
        }
        pathID = place->pathID;
        if (place->file == m_File)
            return true;
        auto it = std::find(m_Externals.begin(), m_Externals.end(), place->file);
        if (it == m_Externals.end())
            it = m_Externals.insert(m_Externals.end(), place->file);
        // The position is shifted by one because 0 already stands for the file itself.
        fileID = static_cast<int32_t>(it - m_Externals.begin()) + 1;
        return true;
    }
    // In fileID order, entry k belonging to fileID k + 1. The list is complete only once all
    // objects of the file have been mapped.
    const std::vector<size_t>& Externals() const { return m_Externals; }

private:
    const BuildObjects& m_Objects;
    size_t m_File;
    std::vector<size_t> m_Externals;
};

// Gives the object's present state as bytes, with references still written as instance ids;
// RewriteReferences turns those into file-local ones later.
std::vector<uint8_t> WriteObject(Object& object)
{
    dynamic_array<uint8_t> buffer(kMemSerialization);
    {
        // The flags are 0 here, in GenerateTypeTree and in the reader of ApplyFields alike. They
        // must stay equal, because these bytes are walked along that tree and then read back.
        BinaryWriteTransfer writer(0, buffer);
        object.VirtualTransfer(writer);
        writer.CompleteWriting();
    }
    return std::vector<uint8_t>(buffer.begin(), buffer.end());
}

// A script component takes its script before its fields, so that the
// running tree holds the fields of the script's instance.
bool ApplyScript(Object& object, const SourceObject& source, ReferenceResolver& resolver, ContentError& error)
{
    // Succeeds without doing anything for other objects and for components whose m_Script is
    // absent or null. It runs twice for a component: once for the whole build in
    // StartBuildScripting and again from ApplyFields.
    const JsonValue* script = source.fields ? source.fields->Find("m_Script") : nullptr;
    if (!object.Is<KavexBehaviour>() || !script || script->kind != JsonValue::kObject)
        return true;
    int32_t scriptID = 0;
    std::string message;
    if (!resolver.Resolve(*script, "KavexScript", scriptID, message))
    {
        // Only the line and the message are set, so the caller must have put the file name into
        // error beforehand.
        error.line = script->line;
        error.message = "field 'm_Script': " + message;
        return false;
    }
    static_cast<KavexBehaviour&>(object).SetScript(dynamic_cast<KavexScript*>(Object::IDToPointer(scriptID)));
    return true;
}

// The fields of the source the tree's root holds: a script component whose
// script finds no class (its assembly is not among the build's) is stored
// without the script's fields.
JsonValue FieldsOfTree(const TypeTree& tree, const JsonValue& fields)
{
    // Copies the value to keep its kind and line, then refills the members in their source order.
    // Only the root's direct children are compared by name; what lies inside a kept field is
    // passed on unchanged.
    JsonValue kept = fields;
    kept.members.clear();
    for (const JsonMember& member : fields.members)
    {
        for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
        {
            if (member.name == child.Name())
            {
                kept.members.push_back(member);
                break;
            }
        }
    }
    return kept;
}

// True only when a script is named but gave no instance. A component that names no script at all
// gives false, so its fields reach ApplySourceFields unfiltered.
bool HasScriptWithoutClass(Object& object)
{
    if (!object.Is<KavexBehaviour>())
        return false;
    KavexBehaviour& behaviour = static_cast<KavexBehaviour&>(object);
    return behaviour.GetScriptRef().GetScriptInstanceID() != 0 && !behaviour.GetInstance();
}

// Sets one object's fields by name along its running tree.
bool ApplyFields(Object& object, const SourceObject& source, const std::string& fileName, ReferenceResolver& resolver, TypeTree& tree,
                 ContentError& error)
{
    // File and line are filled in up front, so a step that fails below needs to add only its
    // message or a closer line.
    error = {fileName, source.line, ""};
    if (!ApplyScript(object, source, resolver, error))
        return false;
    // Must follow ApplyScript: the tree describes the object as it is now, and the script's fields
    // belong to it only once the instance exists.
    GenerateTypeTree(&object, 0, tree);
    std::vector<uint8_t> patched;
    JsonValue hostFields;
    const JsonValue* fields = source.fields;
    if (fields && HasScriptWithoutClass(object))
    {
        hostFields = FieldsOfTree(tree, *fields);
        fields = &hostFields;
    }
    // The object's present bytes are the base and the source's fields are patched over them. A
    // field the source leaves out therefore keeps its current value, such as a default set in
    // BuildObjects::Create or an entry added by an earlier pass.
    if (!ApplySourceFields(tree, WriteObject(object), fields, resolver, patched, error))
        return false;
    BinaryReadTransfer reader(0, patched.data(), patched.size(), object.GetMemoryLabel());
    object.VirtualTransfer(reader);
    // The read must end exactly at the last byte. If 120 bytes were patched and the reader stops
    // at 116, the tree and the object's transfer disagree about the layout and the stored object
    // would be wrong.
    if (reader.HasFailed() || reader.End() != patched.size())
    {
        error.message = std::string(object.GetType()->GetName()) + " did not read back the bytes of its fields";
        return false;
    }
    return true;
}

// Sets one object's fields (a texture's pixels from its image, a mesh's
// geometry, either into the file's resource node when streamed) and gives its bytes as the file stores them.
bool BuildObject(Object& object, const SourceObject& source, const std::string& fileName, const std::string& contentFolder,
                 ReferenceResolver& resolver, FileReferenceMapper& mapper, TypeTree& tree, BuiltSerializedFile& file,
                 std::vector<uint8_t>& stored, ContentError& error)
{
    // The fields come first, since the steps below work on the object they have set up. The
    // static_casts rely on a source carrying a mesh, sprite, font, sound, controller, clip or
    // image only where its type fits; nothing here checks that.
    if (!ApplyFields(object, source, fileName, resolver, tree, error))
        return false;
    // Stored as loading leaves it, so the player reads what it keeps.
    if (object.Is<ParticleSystemRenderer>())
        static_cast<ParticleSystemRenderer&>(object).KeepMaterialSlots();
    // The vertices can be streamed only after the geometry is built, and the || keeps that order:
    // a failed build skips the streaming.
    if (source.mesh && (!BuildMeshSource(static_cast<Mesh&>(object), *source.mesh, fileName, error) ||
                        !StreamMeshVertices(static_cast<Mesh&>(object), *source.mesh, fileName, file.name + ".resS", file.resource, error)))
        return false;
    if (source.sprite && !BuildSpriteSource(static_cast<Sprite&>(object), *source.sprite, fileName, resolver, error))
        return false;
    if (source.font && !BuildFontSource(static_cast<TextRendering::Font&>(object), *source.font, fileName, file.notices, error))
        return false;
    if (source.sound && !BuildSoundSource(static_cast<AudioClip&>(object), *source.sound, contentFolder, fileName, file.name + ".resS",
                                          file.resource, error))
        return false;
    if (source.controller && !BuildControllerSource(static_cast<AnimatorController&>(object), *source.controller, fileName, resolver, error))
        return false;
    if (source.clip && !BuildClipSource(static_cast<AnimationClip&>(object), *source.clip, fileName, resolver, error))
        return false;
    if (source.image)
    {
        // The same name is put together again in ArchiveNodes and WriteLooseDataFolder. All of
        // them must agree, or streamed data would not be found under the name given here.
        const std::string resourceName = file.name + ".resS";
        // An image without layers is built as a Texture2D; one with layers goes through the common
        // Texture base.
        const bool built = source.image->layers.empty()
                               ? BuildTextureImage(static_cast<Texture2D&>(object), *source.image, contentFolder, fileName, resourceName,
                                                   file.resource, error)
                               : BuildTextureLayers(static_cast<Texture&>(object), *source.image, contentFolder, fileName, resourceName,
                                                    file.resource, error);
        if (!built)
            return false;
    }
    std::string message;
    // The object is written anew because the steps above changed it after ApplyFields. The tree
    // still dates from ApplyFields, so those steps may change values and array lengths but not the
    // layout of the fields.
    if (!RewriteReferences(tree, WriteObject(object), mapper, stored, message))
    {
        error.message = std::string(object.GetType()->GetName()) + " " + std::to_string(source.pathID) + ": " + message;
        return false;
    }
    return true;
}

// Searches the file's objects one after another; null when none has the path id.
const SourceObject* FindSource(const SourceFile& file, int64_t pathID)
{
    for (const SourceObject& source : file.objects)
    {
        if (source.pathID == pathID)
            return &source;
    }
    return nullptr;
}

// For the passes that run before the files are built. The tree is dropped afterwards, and the same
// object goes through ApplyFields once more in BuildFile, so setting the fields twice must give
// the same state.
bool ApplyFieldsInFile(const ContentSources& sources, const BuildObjects& objects, size_t file, Object& object, const SourceObject& source,
                       ContentError& error)
{
    SourceResolver resolver(sources, objects, file);
    TypeTree tree(kMemTypeTree);
    const SourceFile& sourceFile = sources.files[file];
    return ApplyFields(object, source, sourceFile.sourceName.empty() ? sourceFile.name : sourceFile.sourceName, resolver, tree, error);
}

// A material draws with the shader it names, which must be one of the
// build's shader sources: without one the player draws it with the error
// shader, so the build stops at the material.
bool CheckMaterialShader(const ContentSources& sources, const BuildObjects& objects, const Material& material, const SourceObject& source,
                         const std::string& fileName, ContentError& error)
{
    // Needs the material's fields to be set, as the shader pointer comes from them. Each lookup
    // passes a null on to the next, so a missing shader, one from outside the build and one
    // without a shader source all end in the error below.
    const Shader* shader = material.GetShader();
    const ObjectPlace* place = shader ? objects.Place(shader->GetInstanceID()) : nullptr;
    const SourceObject* shaderSource = place ? FindSource(sources.files[place->file], place->pathID) : nullptr;
    if (shaderSource && shaderSource->shader)
        return true;
    const std::string name = "material \"" + std::string(material.GetName()) + "\" (" + std::to_string(source.pathID) + ")";
    error = {fileName, source.line, name + (shader ? " names a shader that is not one of the build's shader sources" : " names no shader")};
    return false;
}

// The scripting manager and the scripts of the build, set up before any
// other object as the player sets them up when it loads them: the manager
// (the scripting manager in charge since it was created) opens the
// assemblies it lists, each script finds its class, and script components
// then get their instances and fields. Without a scripting domain, or with a
// manager the sources leave at its defaults, scripts find no class and
// script components store no fields.
bool StartBuildScripting(const ContentSources& sources, const BuildObjects& objects, ContentError& error)
{
    // Without a domain all three passes are skipped, and components keep only the fields of their
    // own class.
    if (!Scripting::GetDomain())
        return true;
    // Becomes true with the first scripting manager found in a file of global managers. That ends
    // the search, and the two later loops run only if it is set.
    bool started = false;
    for (size_t i = 0; i < sources.files.size() && !started; ++i)
    {
        // A global manager's path id is its manager index plus one, which keeps 0 free for "no
        // object": index 5 would lie at path id 6. RegisterBuildShaders uses the same rule.
        const int64_t managerID = kManagerKavexManager + 1;
        Object* manager = sources.files[i].globalManagers ? objects.Find(i, managerID) : nullptr;
        const SourceObject* source = manager ? FindSource(sources.files[i], managerID) : nullptr;
        if (!source || !manager->Is<KavexManager>())
            continue;
        if (!ApplyFieldsInFile(sources, objects, i, *manager, *source, error))
            return false;
        // The fields are in place before this and the manager is awakened after it, so whatever
        // the awakening looks up in the manager context is this manager with its sources'
        // settings.
        SetManagerAtIndex(kManagerKavexManager, manager);
        manager->AwakeFromLoad(0);
        started = true;
    }
    for (size_t i = 0; i < sources.files.size() && started; ++i)
    {
        for (const SourceObject& source : sources.files[i].objects)
        {
            Object* script = objects.Find(i, source.pathID);
            if (!script || !script->Is<KavexScript>())
                continue;
            if (!ApplyFieldsInFile(sources, objects, i, *script, source, error))
                return false;
            // All scripts are awakened before the next loop gives them to components, because a
            // component gets an instance only from a script that has found its class.
            script->AwakeFromLoad(0);
        }
    }
    // Every script component has its instance before any object's fields
    // are set: a field referring to a script component built later (a
    // stored listener's target, say) otherwise finds no instance and is
    // stored as null.
    for (size_t i = 0; i < sources.files.size() && started; ++i)
    {
        SourceResolver resolver(sources, objects, i);
        const SourceFile& file = sources.files[i];
        for (const SourceObject& source : file.objects)
        {
            Object* object = objects.Find(i, source.pathID);
            // ApplyScript sets no file name, so it is prepared here. The separate variable leaves
            // the caller's error untouched as long as nothing fails.
            ContentError scriptError{file.sourceName.empty() ? file.name : file.sourceName, source.line, ""};
            if (object && !ApplyScript(*object, source, resolver, scriptError))
            {
                error = scriptError;
                return false;
            }
        }
    }
    return true;
}

// Every shader of the build takes its name and enters the build's script
// mapper, which stores one entry per shader.
void RegisterBuildShaders(const ContentSources& sources, const BuildObjects& objects)
{
    // Stays null if no file of global managers holds a script mapper; the shaders then still get
    // their names. The mapper's own file is built later, starting from the entries added here.
    ScriptMapper* mapper = nullptr;
    for (size_t i = 0; i < sources.files.size() && !mapper; ++i)
    {
        Object* manager = sources.files[i].globalManagers ? objects.Find(i, kManagerScriptMapper + 1) : nullptr;
        mapper = manager && manager->Is<ScriptMapper>() ? static_cast<ScriptMapper*>(manager) : nullptr;
    }
    for (size_t i = 0; i < sources.files.size(); ++i)
    {
        for (const SourceObject& source : sources.files[i].objects)
        {
            Object* object = source.shader ? objects.Find(i, source.pathID) : nullptr;
            if (!object || !object->Is<Shader>())
                continue;
            // A shader with a source skips BuildObject, so its live object would otherwise stay
            // without the name given in that source.
            object->SetName(source.shader->shader.m_Name.c_str());
            if (mapper)
                mapper->AddShader(static_cast<Shader&>(*object));
        }
    }
}

// Every mixer takes its constant and links its groups and snapshots before
// any file is written, since those may lie in files written before the
// mixer's. The groups and snapshots get their own fields first: the mixer
// reads their names.
bool BuildMixers(const ContentSources& sources, const BuildObjects& objects, ContentError& error)
{
    for (size_t i = 0; i < sources.files.size(); ++i)
    {
        const SourceFile& file = sources.files[i];
        for (const SourceObject& source : file.objects)
        {
            if (!source.mixer)
                continue;
            // References in the mixer's source are read from the mixer's own file, hence a
            // resolver for file i.
            SourceResolver resolver(sources, objects, i);
            MixerSourceContext context;
            context.fileName = file.sourceName.empty() ? file.name : file.sourceName;
            context.resolver = &resolver;
            // File name and path id joined by a colon, such as "level0:7". The callback below
            // writes a part's place in the same form, so the two can be compared.
            context.mixerPlace = file.name + ":" + std::to_string(source.pathID);
            // Sets the fields of one group or snapshot and hands out its source fields and place.
            // It resolves references from the file the part lies in, not from the mixer's. For an
            // instance outside the build it returns false and leaves partError as it was. The
            // lambda captures by reference, so it must not be called after BuildMixers has
            // returned.
            context.prepare = [&](int32_t instanceID, const JsonValue*& fields, std::string& place, ContentError& partError) {
                const ObjectPlace* where = objects.Place(instanceID);
                const SourceObject* part = where ? FindSource(sources.files[where->file], where->pathID) : nullptr;
                Object* object = Object::IDToPointer(instanceID);
                if (!where || !part || !object)
                    return false;
                fields = part->fields;
                place = sources.files[where->file].name + ":" + std::to_string(where->pathID);
                return ApplyFieldsInFile(sources, objects, where->file, *object, *part, partError);
            };
            Object* mixer = objects.Find(i, source.pathID);
            if (!BuildMixerSource(static_cast<AudioMixer&>(*mixer), *source.mixer, context, error))
                return false;
        }
    }
    return true;
}

// The script a script component names, as the file refers to it; none for other objects.
bool ScriptOfObject(Object& object, FileReferenceMapper& mapper, SerializedScriptSource& out, std::string& message)
{
    // The cleared value, with path id 0, means no script. A component that names none ends up the
    // same way, since Map turns instance 0 into 0 and 0.
    out = SerializedScriptSource();
    if (!object.Is<KavexBehaviour>())
        return true;
    const int32_t scriptID = static_cast<KavexBehaviour&>(object).GetScriptRef().GetScriptInstanceID();
    return mapper.Map(scriptID, out.fileID, out.pathID, message);
}

// A transform whose parent does not list it among its children would be
// refused by the player's loader: the build names it instead.
bool CheckTransformParents(const SourceFile& file, BuildObjects& objects, size_t fileIndex, const std::string& display, ContentError& error)
{
    // Has to run after all objects of the file got their fields, because a parent may come after
    // its child. If transform 8 names 4 as its parent while the children of 4 are only 6 and 9,
    // the build stops and names 8.
    for (const SourceObject& source : file.objects)
    {
        Object* object = objects.Find(fileIndex, source.pathID);
        if (!object || !object->Is<Transform>())
            continue;
        Transform& transform = static_cast<Transform&>(*object);
        Transform* parent = transform.GetParent();
        if (!parent)
            continue;
        const dynamic_array<Transform*>& children = parent->GetChildrenInternal();
        if (std::find(children.begin(), children.end(), &transform) != children.end())
            continue;
        error = {display, source.line,
                 std::string(object->GetType()->GetName()) + " " + std::to_string(source.pathID) + " of '" + transform.GetName() +
                     "' names a parent whose m_Children does not list it"};
        return false;
    }
    return true;
}

bool BuildFile(const ContentSources& sources, BuildObjects& objects, size_t fileIndex, const std::string& contentFolder,
               GlslProgramCheck* check, BuiltSerializedFile& out, ContentError& error)
{
    const SourceFile& file = sources.files[fileIndex];
    const std::string& display = file.sourceName.empty() ? file.name : file.sourceName;
    SerializedFileSource serialized;
    serialized.engineVersion = kQuarnVersionText;
    SourceResolver resolver(sources, objects, fileIndex);
    // Shared by all objects of the file, so that they agree on the numbers of the externals.
    FileReferenceMapper mapper(objects, fileIndex);
    // One type entry per class, and per script for script components.
    std::map<std::tuple<int32_t, int32_t, int64_t>, uint32_t> typeIndices;
    // Set before any object is built, because BuildObject derives the name of the resource node
    // from it.
    out.name = file.name;
    for (const SourceObject& source : file.objects)
    {
        Object* object = objects.Find(fileIndex, source.pathID);
        TypeTree tree(kMemTypeTree);
        SerializedObjectSource stored;
        stored.pathID = source.pathID;
        // A shader's bytes come straight from its source, not from the live object, so its type
        // tree has to be made to match them separately.
        if (source.shader)
        {
            error = {display, source.line, ""};
            if (!WriteShaderAsset(*source.shader, stored.data, error, check))
                return false;
            BuildShaderAssetTypeTree(tree);
        }
        else if (!BuildObject(*object, source, display, contentFolder, resolver, mapper, tree, out, stored.data, error))
            return false;
        if (object->Is<Material>() && !CheckMaterialShader(sources, objects, static_cast<Material&>(*object), source, display, error))
            return false;
        const int32_t classID = source.type->GetPersistentTypeID();
        SerializedScriptSource script;
        if (!ScriptOfObject(*object, mapper, script, error.message))
        {
            // The right-hand side is a complete temporary, so the message is copied before error
            // is overwritten.
            error = {display, source.line, error.message};
            return false;
        }
        // The current count is the index of the entry appended just below. The first object of a
        // class in an empty list gets 0; a second one with the same key finds that 0, adds nothing
        // and its own tree is dropped. Components with different scripts get separate entries
        // because their fields differ.
        auto [it, added] = typeIndices.emplace(std::make_tuple(classID, script.fileID, script.pathID),
                                               static_cast<uint32_t>(serialized.types.size()));
        if (added)
        {
            SerializedTypeSource& type = serialized.types.emplace_back();
            type.classID = classID;
            StoreTypeTree(tree, type);
            if (script.pathID != 0)
            {
                // The index is stored as a signed 16-bit number. With this test at most 32767
                // scripts are added, the last of them at index 32766.
                if (serialized.scripts.size() >= static_cast<size_t>(INT16_MAX))
                {
                    error = {display, source.line, "more scripts than a file's type entries can name"};
                    return false;
                }
                type.scriptIndex = static_cast<int16_t>(serialized.scripts.size());
                serialized.scripts.push_back(script);
            }
        }
        stored.typeIndex = it->second;
        serialized.objects.push_back(std::move(stored));
        out.objects.push_back({source.pathID, source.type->GetName()});
    }
    if (!CheckTransformParents(file, objects, fileIndex, display, error))
        return false;
    // Only now has every object been mapped. The order must stay that of the mapper, since stored
    // references name these entries by position plus one.
    for (size_t external : mapper.Externals())
    {
        SerializedExternalSource& entry = serialized.externals.emplace_back();
        entry.pathName = ExternalPathName(sources.files[external].name);
    }
    std::string message;
    if (!WriteSerializedFile(serialized, out.bytes, message))
    {
        error = {display, 0, message};
        return false;
    }
    return true;
}

// The archive's nodes: a directory node before the first file of each folder.
std::vector<ArchiveWriteNode> ArchiveNodes(const std::vector<BuiltSerializedFile>& files)
{
    // For "a/b/c.assets" this gives the directories "a" and "a/b" and then the file, followed
    // directly by "a/b/c.assets.resS" if there is resource data. The set keeps a folder shared by
    // several files from being listed twice.
    std::vector<ArchiveWriteNode> nodes;
    std::set<std::string> folders;
    for (const BuiltSerializedFile& file : files)
    {
        for (size_t slash = file.name.find('/'); slash != std::string::npos; slash = file.name.find('/', slash + 1))
        {
            const std::string folder = file.name.substr(0, slash);
            if (folders.insert(folder).second)
                nodes.push_back({folder, {}, kNodeFlagDirectory});
        }
        nodes.push_back({file.name, file.bytes, kNodeFlagSerializedFile});
        if (!file.resource.empty())
            nodes.push_back({file.name + ".resS", file.resource, 0});
    }
    return nodes;
}
}

bool BuildContent(const ContentBuildOptions& options, ContentBuildResult& result, ContentError& error)
{
    // Clears what an earlier build left in result. After a failure it may hold part of the new
    // build, so it is usable only when true is returned.
    result = ContentBuildResult();
    // Tested before any source is read, so a wrong option fails at once; 2 is refused like any
    // other value.
    if (options.compression != 0 && options.compression != 1 && options.compression != 3)
    {
        error = {"", 0, "the archive compression is 0 (stored), 1 (LZMA) or 3 (LZ4HC), not " + std::to_string(options.compression)};
        return false;
    }
    ContentSources sources;
    if (!ReadContentSources(options.contentFolder, sources, error))
        return false;
    result.localizedTextKeys = CollectLocalizedTextKeys(sources);
    std::string message;
    if (!FormatBootConfig(sources.bootConfig, result.bootConfig, message))
    {
        error = {kContentManifestName, 0, message};
        return false;
    }

    BuildObjects objects;
    for (size_t i = 0; i < sources.files.size(); ++i)
    {
        for (const SourceObject& source : sources.files[i].objects)
        {
            // The index i becomes the file part of the object's place, and the later passes look
            // the object up with the same index.
            if (!objects.Create(source.type, i, source.pathID))
            {
                error = {sources.files[i].sourceName, source.line, std::string("cannot create a ") + source.type->GetName()};
                return false;
            }
        }
    }
    // Scripts come first: the passes after this one set fields, and a component's tree is complete
    // only with its script's instance.
    if (!StartBuildScripting(sources, objects, error))
        return false;
    RegisterBuildShaders(sources, objects);
    if (!BuildMixers(sources, objects, error))
        return false;
    // Every GLSL program is linked once here, as the player's device links it.
    std::unique_ptr<GlslProgramCheck> check;
    // Created once, and only if the build has a shader source. Otherwise BuildFile gets null,
    // which it never uses, as it passes the check on for shader sources alone.
    for (const SourceFile& file : sources.files)
        for (const SourceObject& source : file.objects)
            if (source.shader && !check)
                check = std::make_unique<GlslProgramCheck>();
    for (size_t i = 0; i < sources.files.size(); ++i)
    {
        // Each file is built in place at the end of result.files, in the order of the sources; the
        // archive's nodes follow that order too.
        if (!BuildFile(sources, objects, i, options.contentFolder, check.get(), result.files.emplace_back(), error))
            return false;
    }

    ArchiveWriteOptions archive;
    // The format generation: the engine's major version.
    archive.versionText = std::to_string(QuarnVersion(kQuarnVersionText).GetMajor()) + ".x.x";
    archive.engineVersionText = kQuarnVersionText;
    archive.blockSize = options.blockSize;
    // The narrowing loses nothing, since only 0, 1 and 3 got past the test at the start.
    archive.blockCompression = static_cast<uint16_t>(options.compression);
    archive.blocksInfoCompression = options.compression;
    if (!WriteArchiveBytes(ArchiveNodes(result.files), archive, result.archive, message, &result.archiveLayout))
    {
        error = {"data.quarn3d", 0, message};
        return false;
    }
    return true;
}

namespace
{
// Writes beside the final name first, so a reader never sees half a file.
bool WriteFileReplacing(const std::string& path, const void* data, size_t size, std::string& error)
{
    std::error_code code;
    // The error code is tested and not the return value, which is false as well when the folder
    // already exists.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), code);
    if (code)
    {
        error = "cannot create the folder of " + path + ": " + code.message();
        return false;
    }
    // The temporary file lies in the same folder as the final one, so the rename stays within one
    // file system and replaces the old file in a single step.
    const std::string temporary = path + ".tmp";
    {
        // The inner block closes the stream before the rename: buffered bytes reach the file
        // first, and Windows would refuse to rename a file that is still open.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out.good())
        {
            error = "cannot write " + temporary;
            return false;
        }
    }
    std::filesystem::rename(temporary, path, code);
    if (code)
    {
        error = "cannot replace " + path + ": " + code.message();
        return false;
    }
    return true;
}
} // namespace

bool WriteManagedMetadata(const std::string& folder, std::string& error)
{
    // The file goes to the "Managed" subfolder of the data folder, whose missing parents are
    // created along with it.
    const std::string metadataFolder = folder + "/Managed/" + kKavexMetadataFolder;
    std::error_code code;
    std::filesystem::create_directories(metadataFolder, code);
    if (code)
    {
        error = "cannot create " + metadataFolder + ": " + code.message();
        return false;
    }
    const std::string path = metadataFolder + "/" + kKavexMetadataFileName;
    if (!KavexMetadataWriteFile(path.c_str()))
    {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

bool WriteDataFolder(const ContentBuildResult& result, const std::string& folder, std::string& error)
{
    // The && stops at the first failure, so error describes that one; files written before it stay
    // in the folder.
    return WriteFileReplacing(folder + "/boot.config", result.bootConfig.data(), result.bootConfig.size(), error) &&
           WriteFileReplacing(folder + "/data.quarn3d", result.archive.data(), result.archive.size(), error) &&
           WriteManagedMetadata(folder, error);
}

bool WriteLooseDataFolder(const ContentBuildResult& result, const std::string& folder, std::string& error)
{
    if (!WriteFileReplacing(folder + "/boot.config", result.bootConfig.data(), result.bootConfig.size(), error))
        return false;
    // Writes the same files the archive would hold, one by one under their node names. A name with
    // slashes needs no extra step, as WriteFileReplacing creates the folders.
    for (const BuiltSerializedFile& file : result.files)
    {
        if (!WriteFileReplacing(folder + "/" + file.name, file.bytes.data(), file.bytes.size(), error))
            return false;
        // Resource data is written only where there is some, as in ArchiveNodes, so a file without
        // streamed data gets no empty companion.
        if (!file.resource.empty() && !WriteFileReplacing(folder + "/" + file.name + ".resS", file.resource.data(), file.resource.size(), error))
            return false;
    }
    return WriteManagedMetadata(folder, error);
}

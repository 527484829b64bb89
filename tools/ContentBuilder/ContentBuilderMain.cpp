// quarn-content <content folder> <Data folder> [--compression lz4hc|lzma|none] [--loose]:
// builds "boot.config" and "data.quarn3d" from the readable sources, and the
// bundle's Info.json, Settings and AssetCatalog beside the Data folder; with
// --loose the serialized files are written one by one instead of packed.
// The program links the player's managed code: it writes the runtime's
// metadata file into the Data folder and starts the scripting domain from it
// as the player does, so script components store their scripts' fields.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Misc/ObjectModelStart.h"
#include "PlatformDependent/iPhonePlayer/ScriptingStart.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingRoot_Kavex.h"
#include "Runtime/Serialize/TypeTreeCache.h"
#include "Runtime/Serialize/TypeTree.h"
#include "tools/ContentBuilder/BundleFiles.h"
#include "tools/ContentBuilder/ContentBuilder.h"

namespace
{
// The object model with every engine class registered, as the player has
// it, and the immediate-mode GUI module, whose managed style class the
// readers and writers of script fields store styles by.
void StartObjectModel()
{
    StartObjectModelClasses();
    IMGUIModuleStartup();
}

void StopObjectModel()
{
    IMGUIModuleShutdown();
    GetMessageHandler().Cleanup();
    TypeManager::Get()->CallCleanupClasses();
}

int Usage(const char* program)
{
    fprintf(stderr,
            "usage: %s <content folder> <Data folder> [--compression lz4hc|lzma|none] [--loose]\n"
            "       %s --describe <class>   prints the fields a source can set\n",
            program, program);
    return 2;
}

int Describe(const char* className)
{
    const Type* type = FindTypeByNameGlobal(className);
    if (!type || !type->factory || type->isAbstract)
    {
        fprintf(stderr, "quarn-content: no class '%s' can be created\n", className);
        return 1;
    }
    Object* object = Object::Produce(type, type, 0, kMemBaseObject, kCreateRegistered);
    TypeTree tree(kMemTypeTree);
    GenerateTypeTree(object, 0, tree);
    for (const TypeTreeNode& node : tree.GetNodes())
    {
        printf("%*s%s (%s) size %d flags 0x%x\n", node.m_Depth * 2, "", tree.GetData()->GetString(node.m_FieldNameOffset),
               tree.GetData()->GetString(node.m_TypeNameOffset), node.m_ByteSize, node.m_MetaFlag);
    }
    DestroySingleObject(object);
    return 0;
}

// The bundle's files beside the Data folder, with the notices the built
// files carry; the game's menus and the scenes' localized texts name the
// keys every language must hold.
bool WriteGameBundleFiles(const std::string& contentFolder, const std::string& dataFolder, const ContentBuildResult& result,
                          std::string& message)
{
    BundleTextRequirements texts = GameMenuTextRequirements();
    texts.keys.insert(texts.keys.end(), result.localizedTextKeys.begin(), result.localizedTextKeys.end());
    std::vector<BundleFile> files;
    ContentError error;
    if (!BuildBundleFiles(contentFolder, texts, files, error))
    {
        message = error.ToString();
        return false;
    }
    for (const BuiltSerializedFile& built : result.files)
        files.insert(files.end(), built.notices.begin(), built.notices.end());
    return WriteBundleFiles(files, BundleFolderOfDataFolder(dataFolder), message);
}
}

int main(int argc, char** argv)
{
    const char* program = argc > 0 ? argv[0] : "quarn-content";
    if (argc == 3 && strcmp(argv[1], "--describe") == 0)
    {
        RuntimeInitialize();
        StartObjectModel();
        const int status = Describe(argv[2]);
        StopObjectModel();
        RuntimeCleanup();
        return status;
    }
    ContentBuildOptions options;
    bool loose = false;
    std::string dataFolder;
    int positional = 0;
    for (int i = 1; i < argc; ++i)
    {
        if (strcmp(argv[i], "--compression") == 0 && i + 1 < argc)
        {
            const char* name = argv[++i];
            if (strcmp(name, "lz4hc") == 0)
                options.compression = 3;
            else if (strcmp(name, "lzma") == 0)
                options.compression = 1;
            else if (strcmp(name, "none") == 0)
                options.compression = 0;
            else
                return Usage(program);
        }
        else if (strcmp(argv[i], "--loose") == 0)
            loose = true;
        else if (positional == 0 && argv[i][0] != '-')
        {
            options.contentFolder = argv[i];
            ++positional;
        }
        else if (positional == 1 && argv[i][0] != '-')
        {
            dataFolder = argv[i];
            ++positional;
        }
        else
            return Usage(program);
    }
    if (positional != 2)
        return Usage(program);

    RuntimeInitialize();
    std::string message;
    // The metadata file first: the domain starts from it.
    bool ok = WriteManagedMetadata(dataFolder, message);
    const bool scripting = ok && StartScriptingRuntime(dataFolder.c_str());
    if (ok && !scripting)
    {
        ok = false;
        message = "the scripting runtime does not start from " + dataFolder;
    }
    if (ok)
    {
        StartObjectModel();
        ContentBuildResult result;
        ContentError error;
        ok = BuildContent(options, result, error);
        if (ok)
            ok = loose ? WriteLooseDataFolder(result, dataFolder, message) : WriteDataFolder(result, dataFolder, message);
        else
            message = error.ToString();
        if (ok)
            ok = WriteGameBundleFiles(options.contentFolder, dataFolder, result, message);
        StopObjectModel();
    }
    if (scripting)
    {
        // No cached layout may outlive the domain its script classes came from.
        GlobalCallbacks::Get().clearSerializationCaches.Invoke();
        ShutdownScriptingRoot();
    }
    RuntimeCleanup();
    if (!ok)
    {
        fprintf(stderr, "quarn-content: %s\n", message.c_str());
        return 1;
    }
    return 0;
}

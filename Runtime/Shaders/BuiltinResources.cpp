/*
 * Turns a constant table of asset names into a sorted array whose entries carry an instance id,
 * and resolves those ids to objects on demand. InitializeResources has to run before any lookup:
 * with an empty array, ids come back as 0 and GetResource logs an error. Lookups by name and class
 * use a binary search, while FindBuiltinShaderByName walks the entries and compares the names of
 * the shader objects themselves. Unloading destroys objects but leaves the entries, whereas Reset
 * drops the entries and leaves the objects.
 */
#include "Runtime/Shaders/BuiltinResources.h"
#include <algorithm>
#include <cstring>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Scripting/RegisterAllClasses.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
const char* const kSourceFile = "Runtime/Misc/BuiltinResources";

struct TableRow
{
    int64_t localID;
    // Not unique on its own: "Arial.ttf" stands for a Material, a Font and a Texture2D, so a
    // lookup needs the class too.
    const char* name;
    // Kept as text and turned into a Type when the row is registered.
    const char* className;
    int32_t flag;
};

// Registration order does not matter: the entries are sorted afterwards.
constexpr TableRow kBuiltinResourceTable[] = {
    {17, "Internal-ErrorShader.shader", "Shader", 0},
    {68, "Internal-Clear.shader", "Shader", 0},
    {69, "Internal-Colored.shader", "Shader", 0},
    {70, "Internal-StencilWrite.shader", "Shader", 0},
    {71, "Internal-BlitCopy.shader", "Shader", 0},
    {72, "Internal-ConvertTexture.shader", "Shader", 0},
    {73, "Internal-CubeBlend.shader", "Shader", 0},
    {74, "Internal-CubeCopy.shader", "Shader", 0},
    {75, "Internal-CubeBlur.shader", "Shader", 0},
    {76, "Internal-ODSWorldTexture.shader", "Shader", 0},
    {77, "Internal-BlitCopyDepth.shader", "Shader", 0},
    {78, "Internal-BlitToDepth.shader", "Shader", 0},
    {79, "Internal-GUITexture.shader", "Shader", 0},
    {80, "Internal-GUIRoundedRect.shader", "Shader", 0},
    {81, "Sprites-Default.shader", "Shader", 0},
    {82, "Internal-MotionVectors.shader", "Shader", 0},
    {83, "Internal-ScreenSpaceShadows.shader", "Shader", 0},
    {84, "Internal-BlitCopyWithDepth.shader", "Shader", 0},
    {85, "Internal-DeferredShading.shader", "Shader", 0},
    {86, "Internal-PrePassLighting.shader", "Shader", 0},
    {87, "Internal-CombineDepthNormals.shader", "Shader", 0},
    {88, "Internal-DepthNormalsTexture.shader", "Shader", 0},
    {89, "Internal-DeferredReflections.shader", "Shader", 0},
    {90, "UI-Default.shader", "Shader", 0},
    {91, "UI-DefaultETC1.shader", "Shader", 0},
    {92, "Internal-GUITextureBlit.shader", "Shader", 0},
    {93, "Internal-GUITextureClip.shader", "Shader", 0},
    {94, "Internal-GUITextureClipText.shader", "Shader", 0},
    {95, "Internal-BlitToDepth_MSAA.shader", "Shader", 0},
    {120, "Internal-GIDebugTextureUV.shader", "Shader", 0},
    {121, "Internal-GIDebugUV1sAsPositions.shader", "Shader", 0},
    {122, "Unlit-Color.shader", "Shader", 0},
    {300, "Internal-Skinning.compute", "ComputeShader", 0},
    {301, "Internal-BlendShape.compute", "ComputeShader", 0},
    {10001, "Soft.psd", "Texture2D", 0},
    {10100, "Arial.ttf", "Material", 0},
    {10101, "Font.shader", "Shader", 1},
    {10102, "Arial.ttf", "Font", 1},
    {10103, "Arial.ttf", "Texture2D", 0},
    {10202, "Cube.fbx", "Mesh", 1},
    {10206, "New-Cylinder.fbx", "Mesh", 1},
    {10207, "New-Sphere.fbx", "Mesh", 1},
    {10208, "New-Capsule.fbx", "Mesh", 1},
    {10209, "New-Plane.fbx", "Mesh", 1},
    {10210, "Quad.fbx", "Mesh", 1},
    {10211, "icosphere.fbx", "Mesh", 0},
    {10212, "icosahedron.fbx", "Mesh", 0},
    {10213, "pyramid.fbx", "Mesh", 0},
    {10200, "Sphere.fbx", "Mesh", 0},
    {10203, "Cylinder.fbx", "Mesh", 0},
    {10204, "Plane.fbx", "Mesh", 0},
    {10205, "Capsule.fbx", "Mesh", 0},
    {10401, "EscToExit_back.png", "Texture2D", 0},
    {10402, "EscToExit_text.png", "Texture2D", 0},
    {10411, "WarningSign.psd", "Texture2D", 0},
    {10403, "QuarnSplash-cube.png", "Texture2D", 0},
    {10404, "QuarnSplash-cube.png", "Sprite", 0},
    {11000, "GameSkin/GameSkin.guiskin", "KavexBehaviour", 0},
    {11001, "GameSkin/box.png", "Texture2D", 0},
    {11002, "GameSkin/button active.png", "Texture2D", 0},
    {11003, "GameSkin/button hover.png", "Texture2D", 0},
    {11004, "GameSkin/button on hover.png", "Texture2D", 0},
    {11005, "GameSkin/button on.png", "Texture2D", 0},
    {11006, "GameSkin/button.png", "Texture2D", 0},
    {11007, "GameSkin/horizontal scrollbar thumb.png", "Texture2D", 0},
    {11008, "GameSkin/horizontal scrollbar.png", "Texture2D", 0},
    {11009, "GameSkin/horizontalslider.png", "Texture2D", 0},
    {11010, "GameSkin/slider thumb active.png", "Texture2D", 0},
    {11011, "GameSkin/slider thumb.png", "Texture2D", 0},
    {11012, "GameSkin/slidert humb hover.png", "Texture2D", 0},
    {11013, "GameSkin/toggle active.png", "Texture2D", 0},
    {11014, "GameSkin/toggle hover.png", "Texture2D", 0},
    {11015, "GameSkin/toggle on hover.png", "Texture2D", 0},
    {11016, "GameSkin/toggle on.png", "Texture2D", 0},
    {11017, "GameSkin/toggle on active.png", "Texture2D", 0},
    {11018, "GameSkin/toggle.png", "Texture2D", 0},
    {11019, "GameSkin/vertical scrollbar thumb.png", "Texture2D", 0},
    {11020, "GameSkin/vertical scrollbar.png", "Texture2D", 0},
    {11021, "GameSkin/verticalslider.png", "Texture2D", 0},
    {11022, "GameSkin/window on.png", "Texture2D", 0},
    {11023, "GameSkin/window.png", "Texture2D", 0},
    {11024, "GameSkin/textfield.png", "Texture2D", 0},
    {11025, "GameSkin/textfield on.png", "Texture2D", 0},
    {11026, "GameSkin/textfield hover.png", "Texture2D", 0},
    {11993, "TemplateAsset", "KavexScript", 0},
    {11995, "VisualTreeAsset", "KavexScript", 0},
    {11998, "StyleSheet", "KavexScript", 0},
    {12001, "GUISkin", "KavexScript", 0},
    {15000, "VR/QuarnSplash-HolographicTrackingLoss.png", "Texture2D", 0},
    {15001, "VR/Internal-VRDistortion.shader", "Shader", 0},
    {15002, "VR/Internal-BlitTexArraySliceToDepth.shader", "Shader", 0},
    {15003, "VR/Internal-BlitTexArraySliceToDepth_MSAA.shader", "Shader", 0},
    {15004, "VR/Internal-BlitTexArraySlice.shader", "Shader", 0},
    {15005, "VR/Internal-BlitFromTex2DToTexArraySlice.shader", "Shader", 0},
    {13312, "Tile", "KavexScript", 0},
    {13313, "TileBase", "KavexScript", 0},
    {19000, "TextSettings", "KavexScript", 0},
    {19001, "FontAsset", "KavexScript", 0},
    {19002, "TextSpriteAsset", "KavexScript", 0},
    {19003, "TextGradientPreset", "KavexScript", 0},
    {19004, "TextStyleSheet", "KavexScript", 0},
};

// Gives 0 for a missing type, so callers need no null test of their own.
int32_t ClassIDOf(const Type* type)
{
    return type ? type->GetPersistentTypeID() : 0;
}

// By name (bytes), then by class id, an entry without class first.
bool ResourceLess(const BuiltinResourceManager::Resource& a, const BuiltinResourceManager::Resource& b)
{
    // The comparison is case-sensitive, so "cube.fbx" does not find "Cube.fbx".
    const int order = std::strcmp(a.name, b.name);
    if (order != 0)
        return order < 0;
    // Two entries without a class count as equal here, which keeps this a valid strict ordering
    // for std::sort and std::lower_bound.
    if (!a.type || !b.type)
        return !a.type && b.type;
    // Comparing class ids rather than Type addresses keeps the order the same from run to run.
    return ClassIDOf(a.type) < ClassIDOf(b.type);
}

// A class of the build, else the record of one that is not built yet (it keeps its class id).
const Type* FindClassOfTable(const char* className)
{
    // The fallback record still supplies a class id, so a row whose class is not built sorts and
    // matches like the others.
    if (const Type* type = FindTypeByNameGlobal(className, 0))
        return type;
    return FindNotBuiltClassRecord(className);
}

void LogNotLoaded(const char* name)
{
    core::string message("The resource ", kMemTempAlloc);
    // A null name is logged as an empty one.
    message += name ? name : "";
    message += " could not be loaded from the resource file!";
    SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeError, kSourceFile, __LINE__));
}

RuntimeStatic<BuiltinResourceManager> gBuiltinResourceManager(kMemResource, "Resources", "BuiltinResourceManager");
} // namespace

BuiltinResourceManager::BuiltinResourceManager() : m_Resources(kMemResource), m_Initialized(false) {}

void BuiltinResourceManager::RegisterResource(int64_t localID, const char* name, const char* className, int32_t flag)
{
    const int32_t instanceID = GetPersistentManager().GetInstanceIDFromPathAndLocalID(kResourceFile, localID);
    // The entry stores the name pointer, not a copy, so the string must outlive the manager's
    // entries; the table passes string literals. Appending breaks the sort order until
    // InitializeResources sorts again.
    m_Resources.push_back(Resource{name, FindClassOfTable(className), localID, instanceID, flag});
}

void BuiltinResourceManager::InitializeResources()
{
    // Later calls return here, so the ids are requested once and the array is not sorted again
    // until Reset clears the flag.
    if (m_Initialized)
        return;
    m_Resources.clear();
    for (const TableRow& row : kBuiltinResourceTable)
        RegisterResource(row.localID, row.name, row.className, row.flag);
    // Find searches with this same predicate; an array left unsorted, or sorted by another rule,
    // would make it miss entries that exist.
    std::sort(m_Resources.begin(), m_Resources.end(), &ResourceLess);
    m_Initialized = true;
}

// Matches the registered class exactly, so asking with a base class finds nothing. A null type
// matches only an entry whose class could not be resolved. The returned pointer refers into the
// array and is no longer valid after Reset.
const BuiltinResourceManager::Resource* BuiltinResourceManager::Find(const Type* type, const char* name) const
{
    if (!name)
        return nullptr;
    // Only name and type take part in the comparison, so the remaining fields can stay zero.
    const Resource key{name, type, 0, 0, 0};
    const Resource* it = std::lower_bound(m_Resources.begin(), m_Resources.end(), key, &ResourceLess);
    // Name and class must both be equal.
    return it != m_Resources.end() && !ResourceLess(key, *it) ? it : nullptr;
}

int32_t BuiltinResourceManager::GetResourceInstanceID(const Type* type, const char* name) const
{
    const Resource* resource = Find(type, name);
    return resource ? resource->instanceID : 0;
}

// Looks up the id, resolves it and checks the class of the result. For "Arial.ttf" with the Font
// type the search lands on the row with local id 10102, not on the Material or Texture2D of the
// same name.
Object* BuiltinResourceManager::GetResource(const Type* type, const char* name)
{
    const int32_t instanceID = GetResourceInstanceID(type, name);
    // An id of 0 means there is no entry, so nothing is resolved and the call ends in the same log
    // message as a failed load.
    Object* object = instanceID != 0 ? ResolvePPtrInstanceID(instanceID) : nullptr;
    // With a null type this test fails for every object, so callers must pass a class to get a
    // result.
    if (object && type && object->IsDerivedFrom(type))
        return object;
    LogNotLoaded(name);
    return nullptr;
}

// Goes through IDToPointer instead of resolving the id, so an asset is not loaded merely to be
// destroyed. Pointers obtained earlier from GetResource must not be used afterwards.
void BuiltinResourceManager::UnloadResource(const Type* type, const char* name)
{
    // The persistent manager keeps the id's place in the file, so it loads again.
    if (Object* object = Object::IDToPointer(GetResourceInstanceID(type, name)))
        DestroySingleObjectNoPersistent(object);
}

void BuiltinResourceManager::DestroyAllResources()
{
    for (const Resource& resource : m_Resources)
    {
        // Entries that got no instance id are passed over.
        if (Object* object = resource.instanceID != 0 ? Object::IDToPointer(resource.instanceID) : nullptr)
            DestroySingleObjectNoPersistent(object);
    }
}

// Objects already loaded are left alone. To destroy them as well, call DestroyAllResources first,
// since it finds them through the entries dropped here.
void BuiltinResourceManager::Reset()
{
    m_Resources.clear_dealloc();
    m_Initialized = false;
}

BuiltinResourceManager& GetBuiltinResourceManager()
{
    return *gBuiltinResourceManager;
}

void InitializeBuiltinResources()
{
    GetBuiltinResourceManager().InitializeResources();
}

void ResetBuiltinResourcesForTests()
{
    GetBuiltinResourceManager().Reset();
}

// The array holds file names such as "Internal-BlitCopy.shader", not the names shaders give
// themselves, so the sorted search is no help and each shader is asked in turn. The order is that
// of the sorted array, and the first match wins. A name that nothing matches causes every
// available built-in shader to be loaded.
Shader* FindBuiltinShaderByName(const char* name)
{
    if (!name)
        return nullptr;
    const Type* shaderType = Shader::GetClassType();
    BuiltinResourceManager& manager = GetBuiltinResourceManager();
    for (uint64_t i = 0; i < manager.GetResourceCount(); ++i)
    {
        const BuiltinResourceManager::Resource& resource = manager.GetResourceAt(i);
        // This exact type test also passes over the ComputeShader rows.
        if (resource.type != shaderType || resource.instanceID == 0)
            continue;
        // Only what the file holds is loaded: a missing entry is no error here.
        Object* object = Object::IDToPointer(resource.instanceID);
        // Availability is asked only when the object is not in memory yet, so a loaded shader
        // skips the file check.
        if (!object && GetPersistentManager().IsObjectAvailable(resource.instanceID))
            object = ResolvePPtrInstanceID(resource.instanceID);
        // The class test comes first because it is what makes the static_cast below valid.
        if (object && object->IsDerivedFrom(shaderType) && std::strcmp(object->GetName(), name) == 0)
            return static_cast<Shader*>(object);
    }
    return nullptr;
}

ScriptingObjectPtr GetBuiltinResourceForScripts(ScriptingObjectPtr systemType, const char* path, ScriptingExceptionPtr* exception)
{
    if (!path || !*path)
    {
        // The caller may pass no exception slot; the result is then just null.
        if (exception)
            *exception = Scripting::CreateArgumentException("Invalid path");
        return nullptr;
    }
    const ScriptingClassPtr klass = systemType ? Scripting::ClassFromSystemType(systemType) : nullptr;
    // Without a managed class the type stays null, GetResource logs the failure, and the function
    // returns null without an exception.
    const Type* type = klass ? static_cast<const Type*>(Scripting::GetClassUserData(klass)) : nullptr;
    Object* object = GetBuiltinResourceManager().GetResource(type, path);
    const ScriptingObjectPtr wrapper = object ? Scripting::ScriptingWrapperFor(object) : nullptr;
    if (!wrapper)
        return nullptr;
    const ScriptingClassPtr wrapperClass = Scripting::GetObjectClass(wrapper);
    // GetResource has checked only the native type. Managed classes that share one native type
    // differ only in the wrapper, so its class must equal the requested one or derive from it; a
    // mismatch gives null without a log entry.
    return wrapperClass == klass || Scripting::ClassIsSubclassOf(wrapperClass, klass) ? wrapper : nullptr;
}

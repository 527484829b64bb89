// The class list expanded: one registration per built class, one static,
// unregistered Type record per class not in the build yet.
#include "Runtime/Scripting/RegisterAllClasses.h"
#include <cstring>
#include "Modules/Animation/Animation.h"
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/Animator.h"
#include "Modules/Animation/AnimatorController.h"
#include "Modules/Animation/AnimatorOverrideController.h"
#include "Modules/Animation/Avatar.h"
#include "Modules/Animation/Constraints.h"
#include "Modules/Animation/Motion.h"
#include "Modules/Animation/RuntimeAnimatorController.h"
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Audio/Public/mixer/AudioMixer.h"
#include "Modules/Audio/Public/mixer/AudioMixerGroup.h"
#include "Modules/Audio/Public/mixer/AudioMixerSnapshot.h"
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemRenderer.h"
#include "Modules/Physics/CharacterController.h"
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/Rigidbody.h"
#include "Modules/Physics2D/Collider2D.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/GUIText.h"
#include "Modules/UI/Canvas.h"
#include "Modules/UI/CanvasGroup.h"
#include "Modules/UI/CanvasRenderer.h"
#include "Runtime/2D/Renderer/SpriteRenderer.h"
#include "Runtime/2D/Sprite.h"
#include "Runtime/2D/SpriteAtlas.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/BuildSettings.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageParameterTypes.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Type.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/FlareLayer.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/ReflectionProbe.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/QualitySettings.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/CubemapArray.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Graphics/LOD/LODGroup.h"
#include "Runtime/Graphics/LineRenderer.h"
#include "Runtime/Graphics/LowerResBlitTexture.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Graphics/TrailRenderer.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Kavex/KavexScript.h"
#include "Runtime/Kavex/TextAsset.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QuarnConnectSettings.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Misc/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Scripting/DelayedCallManager.h"
#include "Runtime/Scripting/KavexManager.h"
#include "Runtime/Serialize/PreloadData.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"

// The list names classes without their namespaces.
using TextRendering::Font;
using TextRenderingPrivate::GUIText;
using UI::Canvas;
using UI::CanvasGroup;
using UI::CanvasRenderer;

namespace
{
// Each include of the list needs both row macros defined, and they are undefined afterwards so
// that the next expansion can give them another meaning. Here every row yields an element, with
// the last member telling built from not built: a row (Foo, Bar, 7) under the first macro becomes
// {"Foo", "Bar", 7, true}.
#define QUARN_CLASS(module, name, id) {#module, #name, id, true},
#define QUARN_CLASS_NOT_BUILT(module, name, id) {#module, #name, id, false},
constexpr ClassListRow kClassList[] = {
#include "Runtime/Scripting/ClassList.def"
};
#undef QUARN_CLASS_NOT_BUILT
#undef QUARN_CLASS

// Signed 32-bit to match the index that GetClassListRow compares it with.
constexpr int32_t kClassListCount = static_cast<int32_t>(sizeof(kClassList) / sizeof(kClassList[0]));
// Adding or removing a row stops the build until this number is changed with it, so a row cannot
// get lost unnoticed. Moving a class from one macro to the other leaves the count as it is.
static_assert(kClassListCount == 101);

// Builds a record for a class that has no code to describe itself, from nothing but its list row.
// Fields not set here keep the values of an empty Type.
constexpr Type MakeNotBuiltRecord(const char* moduleName, const char* className, int32_t persistentTypeID)
{
    Type record{};
    record.className = className;
    // The list rows carry no namespace, so the record has an empty string here, not null.
    record.classNamespace = "";
    record.moduleName = moduleName;
    record.persistentTypeID = persistentTypeID;
    // Marks the record as standing outside the registered types, as RegisterAllClasses skips these
    // rows.
    record.runtimeTypeIndex = kRuntimeTypeIndexUnassigned;
    return record;
}

// Built rows expand to nothing this time, so the array holds the other rows alone and its
// positions do not match those of kClassList.
#define QUARN_CLASS(module, name, id)
#define QUARN_CLASS_NOT_BUILT(module, name, id) MakeNotBuiltRecord(#module, #name, id),
// Not const, because FindNotBuiltClassRecord hands out mutable pointers into it. The static
// storage keeps those pointers valid and gives each row one lasting address.
Type gNotBuiltClassRecords[] = {
#include "Runtime/Scripting/ClassList.def"
    // Keeps the array well formed when every row is built; it has no name.
    Type{},
};
#undef QUARN_CLASS_NOT_BUILT
#undef QUARN_CLASS
} // namespace

void RegisterAllClasses()
{
    // Runs before any class registers; the classes then follow in list order.
    RegisterMessageParameterTypes();
// The name is used as a qualifier, so a class listed as built must be declared above and have a
// RegisterClass that takes the module name. Changing a row to built without its header fails to
// compile here, while a row not built needs no declaration.
#define QUARN_CLASS(module, name, id) name::RegisterClass(#module);
#define QUARN_CLASS_NOT_BUILT(module, name, id)
#include "Runtime/Scripting/ClassList.def"
#undef QUARN_CLASS_NOT_BUILT
#undef QUARN_CLASS
}

int32_t GetClassListCount()
{
    // Counts both kinds of rows, so it can be larger than the number of registered classes.
    return kClassListCount;
}

const ClassListRow* GetClassListRow(int32_t index)
{
    // With 101 rows the valid indices are 0 to 100; -1 and 101 both give null.
    return index >= 0 && index < kClassListCount ? &kClassList[index] : nullptr;
}

Type* FindNotBuiltClassRecord(const char* className)
{
    // strcmp must not be given null, so a null name is answered as not found.
    if (!className)
        return nullptr;
    for (Type& record : gNotBuiltClassRecords)
    {
        // The test of the record's own name passes over the nameless closing element before strcmp
        // could read it. The comparison is exact, including case, and the first match wins.
        if (record.className && strcmp(record.className, className) == 0)
            return &record;
    }
    // Null does not mean that the class is unknown: a built class ends here as well, since it has
    // no record in this array.
    return nullptr;
}

/*
 * Writes a lit test scene as the JSON source files that the content builder reads. Small helpers
 * turn numbers, vectors and references into text, entry helpers wrap them into objects, and
 * LevelSource joins those into one array. The lit shader and the default resources are read from
 * the game's own content and passed along. WriteLitSceneContent runs the whole path: read the
 * game's files, pair each file name with its text, write the pairs under a folder. Text is joined
 * without escaping, so names put into it must hold no quotes or backslashes.
 */
#include "tests/Support/LitSceneContent.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include "tests/Support/SourceTree.h"
#include "tools/ContentBuilder/JsonSource.h"

namespace
{
constexpr float kLitSceneDegreesToRadians = 3.14159265358979f / 180.0f;
// Path ids of the level's shared objects; each cube takes kCubeIDStride ids from kFirstCubeID.
constexpr int64_t kLitShaderID = 20;
// Above every fixed id in LevelSource, the highest being 43 for the ground's renderer, so any
// number of cubes can follow without a clash.
constexpr int64_t kFirstCubeID = 100;
// One id each for the object, transform, filter and renderer: the cube at index 2 takes 108 to
// 111.
constexpr int64_t kCubeIDStride = 4;

// Enough digits that the builder reads back the very float the CPU lights with.
std::string Number(float value)
{
    char text[32];
    // Nine significant digits tell any two floats apart; 0.1f becomes 0.100000001. The value must
    // be finite, as JSON has no text for infinity or NaN.
    std::snprintf(text, sizeof(text), "%.9g", static_cast<double>(value));
    return text;
}

std::string Vector(const Vector3f& v)
{
    return R"({"x": )" + Number(v.x) + R"(, "y": )" + Number(v.y) + R"(, "z": )" + Number(v.z) + "}";
}

std::string Rotation(const Quaternionf& q)
{
    return R"({"x": )" + Number(q.x) + R"(, "y": )" + Number(q.y) + R"(, "z": )" + Number(q.z) + R"(, "w": )" + Number(q.w) + "}";
}

// The vector's x, y and z serve as red, green and blue, and alpha is fixed at 1.
std::string Color(const Vector3f& c)
{
    return R"({"r": )" + Number(c.x) + R"(, "g": )" + Number(c.y) + R"(, "b": )" + Number(c.z) + R"(, "a": 1})";
}

std::string Id(int64_t id)
{
    return std::to_string(id);
}

// Names no file, so the target must be in the same file as the entry that holds the reference.
std::string Ref(int64_t id)
{
    return R"({"ref": )" + Id(id) + "}";
}

// A game object with its components, in order.
std::string GameObjectEntry(int64_t id, const char* name, std::initializer_list<int64_t> components)
{
    std::string list;
    for (int64_t component : components)
        list += std::string(list.empty() ? "" : ", ") + R"({"component": )" + Ref(component) + "}";
    // Each entry helper ends its text with a comma and a newline. LevelSource counts on exactly
    // these two characters when it removes the last comma.
    return R"(    {"id": )" + Id(id) + R"(, "class": "GameObject", "fields": {"m_Name": ")" + name + R"(", "m_IsActive": 1, "m_Component": [)" + list +
           "]}},\n";
}

// No parent is written, so the local pose given here is also the world pose. The one scale applies
// to all three axes.
std::string TransformEntry(int64_t id, int64_t gameObject, const Vector3f& position, const Quaternionf& rotation, float scale)
{
    return R"(    {"id": )" + Id(id) + R"(, "class": "Transform", "fields": {"m_GameObject": )" + Ref(gameObject) + R"(, "m_LocalPosition": )" +
           Vector(position) + R"(, "m_LocalRotation": )" + Rotation(rotation) + R"(, "m_LocalScale": )" + Vector(Vector3f(scale, scale, scale)) +
           "}},\n";
}

// A mesh renderer's object: transform, filter and renderer at id + 1 .. id + 3.
std::string DrawnObject(int64_t id, const char* name, const Vector3f& position, float scale, int64_t mesh, int64_t material, bool castsShadows)
{
    // The object lists its components and each component points back at the object; both
    // directions are derived from the one id, so they cannot drift apart.
    return GameObjectEntry(id, name, {id + 1, id + 2, id + 3}) + TransformEntry(id + 1, id, position, Quaternionf::identity, scale) +
           R"(    {"id": )" + Id(id + 2) + R"(, "class": "MeshFilter", "fields": {"m_GameObject": )" + Ref(id) + R"(, "m_Mesh": )" + Ref(mesh) +
           "}},\n" + R"(    {"id": )" + Id(id + 3) + R"(, "class": "MeshRenderer", "fields": {"m_GameObject": )" + Ref(id) +
           R"(, "m_CastShadows": )" + (castsShadows ? "1" : "0") + R"(, "m_ReceiveShadows": 1, "m_Materials": [)" + Ref(material) + "]}},\n";
}

// The shader is in another file, so its reference carries a file name. That is also why its id 20
// does not collide with object 20 of the level, the sun.
std::string MaterialEntry(int64_t id, const char* name, const Vector3f& albedo, const Vector3f& ambient)
{
    return R"(    {"id": )" + Id(id) + R"(, "class": "Material", "fields": {"m_Name": ")" + name +
           R"(", "m_Shader": {"file": "globalgamemanagers.assets", "ref": )" + Id(kLitShaderID) +
           R"(}, "m_SavedProperties": {"m_Colors": [{"first": "_Color", "second": )" + Color(albedo) +
           R"(}, {"first": "_Ambient", "second": )" + Color(ambient) + "}]}}},\n";
}

std::string Point(const Vector3f& p)
{
    return "[" + Number(p.x) + ", " + Number(p.y) + ", " + Number(p.z) + "]";
}

// A square in the y = 0 plane facing up.
std::string GroundMesh(int64_t id, float half)
{
    // The winding 0, 2, 1 faces up: with half = 1 the edges from corner 0 are (2, 0, 2) and (2, 0,
    // 0), and their cross product is (0, 4, 0). The cube's faces follow the same rule, so a change
    // here has to be made there too.
    return R"(    {"id": )" + Id(id) + R"(, "class": "Mesh", "fields": {"m_Name": "Ground"}, "mesh": {"positions": [)" +
           Point(Vector3f(-half, 0.0f, -half)) + ", " + Point(Vector3f(half, 0.0f, -half)) + ", " + Point(Vector3f(half, 0.0f, half)) + ", " +
           Point(Vector3f(-half, 0.0f, half)) +
           R"(], "normals": [[0, 1, 0], [0, 1, 0], [0, 1, 0], [0, 1, 0]], "subMeshes": [{"topology": "triangles", "indices": [0, 2, 1, 0, 3, 2]}]}},)" +
           "\n";
}

// A unit cube around the origin: four corners and two triangles per face,
// each face's triangles wound as the ground's are seen from above.
std::string CubeMesh(int64_t id)
{
    // Corners are not shared between faces, because each face needs its own flat normal; that
    // makes 24 vertices and 36 indices.
    struct Face
    {
        Vector3f normal, u, v;
    };
    // u x v = normal for every face.
    const Face faces[6] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
    };
    std::string positions, normals, indices;
    for (int32_t f = 0; f < 6; ++f)
    {
        const Face& face = faces[f];
        // Steps along u and v, going round the face in order so that neighbours in the list share
        // an edge.
        const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
        for (const auto& corner : corners)
        {
            // Starts at the face's centre, half a unit along the normal, and moves along u and v.
            // For the first face, corner (-0.5, -0.5) gives (0.5, -0.5, -0.5).
            const Vector3f p(face.normal.x * 0.5f + face.u.x * corner[0] + face.v.x * corner[1],
                             face.normal.y * 0.5f + face.u.y * corner[0] + face.v.y * corner[1],
                             face.normal.z * 0.5f + face.u.z * corner[0] + face.v.z * corner[1]);
            positions += std::string(positions.empty() ? "" : ", ") + Point(p);
            normals += std::string(normals.empty() ? "" : ", ") + Point(face.normal);
        }
        // (b - a) x (c - a) along the normal, as for the ground's 0, 2, 1.
        const int32_t base = 4 * f;
        // Splits the face along the diagonal from corner 0 to corner 2. The third face has base 8
        // and gives 8, 9, 10 and 8, 10, 11.
        for (int32_t corner : {0, 1, 2, 0, 2, 3})
            indices += std::string(indices.empty() ? "" : ", ") + std::to_string(base + corner);
    }
    return R"(    {"id": )" + Id(id) + R"(, "class": "Mesh", "fields": {"m_Name": "Cube"}, "mesh": {"positions": [)" + positions + R"(], "normals": [)" +
           normals + R"(], "subMeshes": [{"topology": "triangles", "indices": [)" + indices + "]}]}},\n";
}

std::string LevelSource(const LitScene& scene)
{
    // Ids must be unique within the level: 1 to 3 are the camera's, 10 to 13 these shared assets,
    // 20 to 22 the sun, 30 to 32 the lamp and 40 to 43 the ground.
    constexpr int64_t kGroundMesh = 10, kCubeMesh = 11, kGroundMaterial = 12, kCubeMaterial = 13;
    std::string level = "[\n";
    level += GameObjectEntry(1, "Main Camera", {2, 3}) + TransformEntry(2, 1, scene.cameraPosition, scene.cameraRotation, 1.0f);
    level += R"(    {"id": 3, "class": "Camera", "fields": {"m_GameObject": {"ref": 1}, "m_ClearFlags": 2, "m_BackGroundColor": )" +
             Color(scene.clearColor) + R"(, "near clip plane": )" + Number(scene.nearClip) + R"(, "far clip plane": )" + Number(scene.farClip) +
             R"(, "field of view": )" + Number(scene.fieldOfView) + "}},\n";
    level += GroundMesh(kGroundMesh, scene.groundHalfSize) + CubeMesh(kCubeMesh);
    level += MaterialEntry(kGroundMaterial, "Ground", scene.groundAlbedo, scene.ambient);
    level += MaterialEntry(kCubeMaterial, "Cube", scene.cubeAlbedo, scene.ambient);

    Quaternionf sun = Quaternionf::identity;
    // The up hint is z rather than y, so that a sun pointing straight down is not parallel to it.
    LookRotationToQuaternion(scene.sunDirection, Vector3f(0.0f, 0.0f, 1.0f), sun);
    level += GameObjectEntry(20, "Sun", {21, 22}) + TransformEntry(21, 20, Vector3f(0.0f, 10.0f, 0.0f), sun, 1.0f);
    level += R"(    {"id": 22, "class": "Light", "fields": {"m_GameObject": {"ref": 20}, "m_Type": 1, "m_Color": )" + Color(scene.sunColor) +
             R"(, "m_Intensity": )" + Number(scene.sunIntensity) + R"(, "m_Shadows": {"m_Type": 1}}},)" + "\n";
    level += GameObjectEntry(30, "Lamp", {31, 32}) + TransformEntry(31, 30, scene.pointPosition, Quaternionf::identity, 1.0f);
    // A lamp that is switched off is still written, only disabled, so the level holds the same
    // objects either way.
    level += R"(    {"id": 32, "class": "Light", "fields": {"m_GameObject": {"ref": 30}, "m_Enabled": )" + std::string(scene.pointEnabled ? "true" : "false") +
             R"(, "m_Type": 2, "m_Color": )" + Color(scene.pointColor) +
             R"(, "m_Intensity": )" + Number(scene.pointIntensity) + R"(, "m_Range": )" + Number(scene.pointRange) +
             R"(, "m_Shadows": {"m_Type": 0}}},)" + "\n";

    // The ground receives shadows but casts none, while the cubes below do both.
    level += DrawnObject(40, "Ground", Vector3f(0.0f, 0.0f, 0.0f), 1.0f, kGroundMesh, kGroundMaterial, false);
    for (size_t i = 0; i < scene.cubes.size(); ++i)
    {
        const LitSceneCube& cube = scene.cubes[i];
        // The cubes share one mesh and one material and differ only in their transforms. The mesh
        // has edges of length 1, so the scale is the edge length in the world.
        level += DrawnObject(kFirstCubeID + int64_t(i) * kCubeIDStride, "Cube", cube.center, cube.size, kCubeMesh, kCubeMaterial, true);
    }
    // The last entry takes no comma.
    level.erase(level.size() - 2, 1);
    return level + "]\n";
}

// The scene's files, then the game's default resources.
std::string ManifestSource(const std::string& defaultResourcesEntry)
{
    // The source names must match the file names in MakeLitSceneSources, and the shader's id 20
    // must equal kLitShaderID, which the materials refer to.
    return R"({
    "files": [
        {"name": "globalgamemanagers", "source": "globalgamemanagers.json", "globalManagers": true},
        {"name": "globalgamemanagers.assets", "source": "globalgamemanagers.assets.json", "shaders": [{"id": 20, "source": "shaders/Lit-Diffuse.shader.json"}]},
        {"name": "level0", "source": "level0.json"},
        )" + defaultResourcesEntry + R"(
    ]
})";
}

// ManagersSource spells this name out again in its reference to the shadow shader, so the two have
// to agree.
constexpr const char* kLitSceneDefaultResourcesName = "quarn default resources";

std::string ReadLitSceneSourceFile(const std::filesystem::path& path)
{
    // A file that cannot be opened gives an empty string, which ReadLitSceneGameSources reports as
    // missing; an empty file counts the same. Binary mode keeps the bytes as they are.
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Every "image" file an object of the source names.
void CollectLitSceneImages(const JsonValue& value, std::vector<std::string>& images)
{
    // Walks array items and object members alike without asking for the kind, as a value without
    // any leaves that loop with nothing to do.
    for (const JsonValue& item : value.items)
        CollectLitSceneImages(item, images);
    for (const JsonMember& member : value.members)
    {
        // Only text counts as a file name; an "image" of another kind is searched like any other
        // member.
        if (member.name == "image" && member.value.kind == JsonValue::kString)
            images.push_back(member.value.text);
        else
            CollectLitSceneImages(member.value, images);
    }
}

// Forward rendering and cascaded shadow maps on every tier, the sun's
// shadows gathered by the built-in screen-space mask shader.
std::string ManagersSource(const LitScene& scene)
{
    const std::string tier = R"({"renderingPath": 1, "useCascadedShadowMaps": true})";
    // Only the shadow distance comes from the scene; the other settings are fixed. The mask shader
    // is found by file name and id 83, so the game's default resources have to carry it under that
    // id.
    return R"([
    {"id": 1, "class": "PlayerSettings", "fields": {"m_ShowQuarnSplashScreen": false}},
    {"id": 7, "class": "GraphicsSettings", "fields": {
        "m_ScreenSpaceShadows": {"m_Mode": 1, "m_Shader": {"file": "quarn default resources", "ref": 83}}, "m_TierSettings_Tier1": )" +
           tier + R"(, "m_TierSettings_Tier2": )" + tier + R"(, "m_TierSettings_Tier3": )" + tier + R"(}},
    {"id": 11, "class": "BuildSettings", "fields": {"scenes": ["Assets/Scenes/level0.quarn"], "m_GraphicsAPIs": [11, 8]}},
    {"id": 12, "class": "QualitySettings", "fields": {"m_QualitySettings": [{"name": "Lit", "pixelLightCount": 4, "shadows": 1,
        "shadowResolution": 0, "shadowProjection": 1, "shadowCascades": 1, "shadowDistance": )" +
           Number(scene.shadowDistance) + R"(, "shadowNearPlaneOffset": 3.0, "shadowCascade2Split": 0.33333334,
        "shadowCascade4Split": {"x": 0.06666667, "y": 0.2, "z": 0.46666667}, "shadowmaskMode": 1, "skinWeights": 4, "anisotropicTextures": 1,
        "softParticles": true, "softVegetation": true, "realtimeReflectionProbes": true, "vSyncCount": 1, "lodBias": 1.0,
        "streamingMipmapsAddAllCameras": true, "streamingMipmapsMemoryBudget": 512.0, "streamingMipmapsRenderersPerFrame": 512,
        "streamingMipmapsMaxLevelReduction": 2, "streamingMipmapsMaxFileIORequests": 1024, "particleRaycastBudget": 4096,
        "asyncUploadTimeSlice": 2, "asyncUploadBufferSize": 4, "asyncUploadPersistentBuffer": true, "resolutionScalingFixedDPIFactor": 1.0}]}}
])";
}

// The assets file holds no object but this empty preload list; its shader is added through the
// manifest.
const char kLitScenePreload[] = R"([{"id": 1, "class": "PreloadData", "fields": {"m_Assets": []}}])";

Quaternionf PitchedDown(float degrees)
{
    // A quaternion takes half the angle. For 32 degrees the half is 16, giving x = 0.276 and w =
    // 0.961, which turns the forward z axis to about (0, -0.53, 0.85), towards the ground.
    const float half = degrees * 0.5f * kLitSceneDegreesToRadians;
    return Quaternionf(std::sin(half), 0.0f, 0.0f, std::cos(half));
}

// The vector must not be zero, since its length is the divisor. (1, -1, 0.25) has length 1.436 and
// becomes about (0.696, -0.696, 0.174).
Vector3f Normalized(const Vector3f& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return Vector3f(v.x / length, v.y / length, v.z / length);
}
} // namespace

LitScene MakeLitTestScene()
{
    // Fields not set below keep the defaults that LitScene declares.
    LitScene scene;
    scene.cameraRotation = PitchedDown(32.0f);
    scene.sunDirection = Normalized(Vector3f(1.0f, -1.0f, 0.25f));
    // Each cube has size 1 and its centre at y = 0.5, so it stands on the ground.
    scene.cubes = {{{-2.5f, 0.5f, 1.0f}, 1.0f}, {{0.5f, 0.5f, 3.5f}, 1.0f}, {{2.5f, 0.5f, -0.5f}, 1.0f}, {{-0.5f, 0.5f, 6.5f}, 1.0f}};
    return scene;
}

LitScene MakeLitSceneGrid(int32_t count)
{
    // Starts from the test scene, so that camera and lights stay the same and only the cubes
    // differ.
    LitScene scene = MakeLitTestScene();
    scene.cubes.clear();
    // The smallest square that holds the count: 10 cubes need a side of 4 and fill rows of 4, 4
    // and 2. The lower bound of 1 keeps the division below valid for a count of 0.
    const int32_t side = std::max(1, static_cast<int32_t>(std::ceil(std::sqrt(float(count)))));
    const float spacing = 2.0f * scene.groundHalfSize / float(side);
    // Less than half the spacing, so neighbours keep a gap wider than a cube.
    const float size = spacing * 0.45f;
    for (int32_t i = 0; i < count; ++i)
    {
        // The added 0.5 puts the cube in the middle of its cell. With a half size of 10 and a side
        // of 4 the spacing is 5, and x runs from -7.5 to 7.5; z moves on after each full row.
        const float x = -scene.groundHalfSize + spacing * (float(i % side) + 0.5f);
        const float z = -scene.groundHalfSize + spacing * (float(i / side) + 0.5f);
        scene.cubes.push_back({{x, size * 0.5f, z}, size});
    }
    return scene;
}

bool ReadLitSceneGameSources(LitSceneGameSources& out, std::string& error)
{
    const std::filesystem::path content = SourceFolder() / "game" / "content";
    // Clears what an earlier call left. After a failure the result may be partly filled, so it is
    // for use only when the function returns true.
    out = LitSceneGameSources();
    out.litShader = ReadLitSceneSourceFile(content / "shaders" / "Lit-Diffuse.shader.json");
    JsonValue manifest;
    ContentError parseError;
    // The comma expression sets the message and yields false in one return, the form the failures
    // below use as well.
    if (out.litShader.empty() || !ReadJsonSource((content / "manifest.json").string(), "manifest.json", manifest, parseError))
        return (error = "the game's content is not in the source tree (" + content.string() + ")"), false;
    const JsonValue* files = manifest.Find("files");
    // A manifest without "files" skips the loop and ends in the error at the bottom.
    for (size_t i = 0; files && i < files->items.size(); ++i)
    {
        const JsonValue& entry = files->items[i];
        const JsonValue* name = entry.Find("name");
        const JsonValue* source = entry.Find("source");
        if (!name || name->text != kLitSceneDefaultResourcesName || !source)
            continue;
        // The list starts with the resources file itself, so it is copied together with the
        // shaders and images it needs.
        std::vector<std::string> names = {source->text};
        std::string shaders;
        if (const JsonValue* list = entry.Find("shaders"))
            for (const JsonValue& shader : list->items)
            {
                const JsonValue* id = shader.Find("id");
                const JsonValue* file = shader.Find("source");
                if (!id || !file || !id->isInteger)
                    return (error = "a default-resources shader of the game's manifest has no id or source"), false;
                // The shader list is rebuilt from id and source alone; other keys of the game's
                // entry are not carried over.
                shaders += std::string(shaders.empty() ? "" : ", ") + R"({"id": )" + std::to_string(id->signedValue) + R"(, "source": ")" +
                           file->text + R"("})";
                names.push_back(file->text);
            }
        JsonValue resources;
        // The resources are parsed only to find the images they name. Their text is copied
        // unchanged further down.
        if (!ReadJsonSource((content / source->text).string(), source->text, resources, parseError))
            return (error = parseError.ToString()), false;
        CollectLitSceneImages(resources, names);
        // Has no trailing comma, because ManifestSource places it last in its list.
        out.defaultResourcesEntry = R"({"name": ")" + std::string(kLitSceneDefaultResourcesName) + R"(", "source": ")" + source->text +
                                    R"(", "shaders": [)" + shaders + "]}";
        for (const std::string& file : names)
        {
            // Names stay relative to the content folder, so the references between the copied
            // files still hold in the folder they are written to.
            out.defaultResourcesFiles.emplace_back(file, ReadLitSceneSourceFile(content / file));
            if (out.defaultResourcesFiles.back().second.empty())
                return (error = "the game's content has no " + file), false;
        }
        // The first entry with the right name and a source settles the result; later ones are not
        // looked at.
        return true;
    }
    return (error = std::string("the game's manifest has no \"") + kLitSceneDefaultResourcesName + "\""), false;
}

std::vector<std::pair<std::string, std::string>> MakeLitSceneSources(const LitScene& scene, const LitSceneGameSources& game)
{
    // The first of each pair is a path relative to the output folder, with forward slashes, and
    // the second is the whole text of the file.
    std::vector<std::pair<std::string, std::string>> files = {{"manifest.json", ManifestSource(game.defaultResourcesEntry)},
                                                              {"globalgamemanagers.json", ManagersSource(scene)},
                                                              {"globalgamemanagers.assets.json", kLitScenePreload},
                                                              {"level0.json", LevelSource(scene)},
                                                              {"shaders/Lit-Diffuse.shader.json", game.litShader}};
    files.insert(files.end(), game.defaultResourcesFiles.begin(), game.defaultResourcesFiles.end());
    return files;
}

// Stops at the first file that fails, so the files written before it stay in the folder.
bool WriteLitSceneContent(const std::string& folder, const LitScene& scene, std::string& error)
{
    LitSceneGameSources game;
    if (!ReadLitSceneGameSources(game, error))
        return false;
    for (const auto& [name, text] : MakeLitSceneSources(scene, game))
    {
        const std::filesystem::path path = std::filesystem::path(folder) / name;
        std::error_code made;
        // Some names have a subfolder, such as shaders/. The error code overload does not throw on
        // a file system error; if the folder is missing, the stream does not open and the write
        // below reports it.
        std::filesystem::create_directories(path.parent_path(), made);
        std::ofstream file(path, std::ios::binary);
        if (!file.write(text.data(), std::streamsize(text.size())))
            return (error = "cannot write " + path.string()), false;
    }
    return true;
}

#pragma once
// A scene for the planet's tests: the touch scene with the null device, the
// global pass context and the generator's nine shaders (one pass each, found
// by name, declaring the properties the planet's table gives them), planets on objects of their own, and a recorder of the
// generator's quads as the device logged them.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>
#include "tests/game/TouchSceneSupport.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/Support/SourceTree.h"

class Material;
class Shader;
struct ShaderSource;
class Transform;
struct GfxDeviceCall;
namespace QuarnEngine
{
struct Object;
}
namespace Game
{
struct PlanetBody;
struct PlanetChunk;
} // namespace Game
class ScopedLogCapture;

namespace Game
{
enum class PlanetPropertyType : uint8_t;
}

namespace TouchSceneTests
{
// The stored shader property type a table row declares.
int32_t PlanetStoredPropertyType(Game::PlanetPropertyType type);
using ::SourceFolder;
// The content's source file of the shader of a role.
std::filesystem::path PlanetShaderSourcePath(const std::filesystem::path& sourceFolder, int32_t role);
// That file read and parsed; false with the reason when it cannot be.
bool ReadPlanetShaderSource(const std::filesystem::path& sourceFolder, int32_t role, ShaderSource& read, std::string& error);

// One immediate-mode draw: the shader whose pass was set, the render texture
// active while it drew (instance id, 0 for none), the viewport set before it,
// and its texture-coordinate and vertex lines.
struct PlanetDraw
{
    std::string shader;
    int32_t target = 0;
    std::string viewport;
    std::vector<std::string> lines;
    // What the test's snapshot read at the draw.
    std::vector<float> values;
};

class PlanetSceneTest : public TouchSceneTest
{
protected:
    void SetUp() override;
    void TearDown() override;
    // The shader of a role that Shader.Find gives the generator: by default
    // one pass without a program, declaring the table's properties for it.
    virtual Shader* MakePlanetShader(int32_t role);

    static Transform* TransformOfObject(GameObject* object);
    template <class T>
    static T* NativeOf(const QuarnEngine::Object* wrapper)
    {
        return wrapper ? static_cast<T*>(static_cast<::Object*>(wrapper->m_CachedPtr)) : nullptr;
    }
    // A planet on an inactive object at that position, its settings the
    // constructor's until the test changes them; Build makes its tree.
    Game::PlanetBody* NewPlanet(GameObject** object = nullptr, Vector3f position = Vector3f(0.0f, 0.0f, 0.0f));
    static void Build(Game::PlanetBody* planet);
    // What the tree and its meshes need of a build, without the band texture
    // and the shells: the configuration, the index lists, the generator's
    // resources and the six linked faces.
    static void BuildTree(Game::PlanetBody* planet);
    // A leaf that needs maps gets them, and nothing else happens.
    static void GenerateOne(Game::PlanetChunk* chunk);
    static size_t CountContaining(const ScopedLogCapture& capture, const char* text);

    // Draws recorded from now until StopRecording; the snapshot runs at each
    // draw's begin and fills its values.
    void StartRecording(std::function<void(PlanetDraw&)> snapshot = {});
    std::vector<PlanetDraw> StopRecording();
    // How many colour clears the device logged while recording.
    int32_t RecordedClears() const { return m_Clears; }

    ScopedNullGfxDevice m_Gfx;

private:
    static void OnCall(const GfxDeviceCall& call);
    std::vector<PlanetDraw> m_Draws;
    std::function<void(PlanetDraw&)> m_Snapshot;
    std::string m_Viewport;
    int32_t m_Clears = 0;
};
} // namespace TouchSceneTests

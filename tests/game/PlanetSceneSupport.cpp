/*
 * Builds the scene the planet's tests run in and records what the null device is told to draw.
 * SetUp registers a script mapper filled with one placeholder shader per role, so it must run
 * before a test makes a planet or its materials, and TearDown undoes it in reverse order.
 * Recording works through a static device listener that finds its fixture by a file-level pointer:
 * viewport calls are remembered, an immediate begin opens a new draw, and the coordinate and
 * vertex calls after it are appended to that draw. The shader source helpers stand apart from the
 * scene and read the content files from disk.
 */
#include "tests/game/PlanetSceneSupport.h"
#include <fstream>
#include <sstream>
#include "game/ChunkEdgeIndexTable.h"
#include "game/PlanetBody.h"
#include "game/PlanetChunk.h"
#include "game/PlanetGenerator.h"
#include "game/PlanetMeshConfig.h"
#include "game/PlanetShaderTable.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Support/LogCapture.h"
#include "tools/ContentBuilder/JsonSource.h"
#include "tools/ContentBuilder/ShaderSource.h"

namespace TouchSceneTests
{
namespace
{
// The device's listener is a plain static function that receives nothing but the call, so it
// reaches the fixture through this pointer. Only one fixture can record at a time; null means no
// recording is running.
PlanetSceneTest* gRecording = nullptr;
} // namespace

int32_t PlanetStoredPropertyType(Game::PlanetPropertyType type)
{
    switch (type)
    {
        case Game::PlanetPropertyType::kTexture: return kSerializedPropertyTexture;
        case Game::PlanetPropertyType::kFloat: return kSerializedPropertyFloat;
        case Game::PlanetPropertyType::kVector: return kSerializedPropertyVector;
        case Game::PlanetPropertyType::kColour: return kSerializedPropertyColor;
    }
    // Reached only by a value outside the four enumerators, since the switch has no default.
    return -1;
}

std::filesystem::path PlanetShaderSourcePath(const std::filesystem::path& sourceFolder, int32_t role)
{
    std::string file = Game::kPlanetShaderNames[role];
    // Shader names contain a slash, which a file name cannot: a name A/B becomes A-B.shader.json.
    // Only the first slash is replaced, and a name without one would make replace throw, because
    // find then returns npos.
    file.replace(file.find('/'), 1, "-");
    return sourceFolder / "game" / "content" / "shaders" / (file + ".shader.json");
}

bool ReadPlanetShaderSource(const std::filesystem::path& sourceFolder, int32_t role, ShaderSource& read, std::string& error)
{
    const std::filesystem::path path = PlanetShaderSourcePath(sourceFolder, role);
    std::ifstream in(path);
    if (!in)
    {
        error = "cannot open " + path.string();
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    ContentError parse;
    if (ParseShaderSource(path.string(), text.str(), read, parse))
        return true;
    error = parse.message;
    return false;
}

void PlanetSceneTest::SetUp()
{
    TouchSceneTest::SetUp();
    // The pass context is made before the shaders and destroyed last in TearDown, so it outlives
    // everything in the scene.
    CreateShaderPassContext();
    ScriptMapper* mapper = NewRegisteredObject<ScriptMapper>();
    SetManagerAtIndex(kManagerScriptMapper, mapper);
    for (int32_t role = 0; role < Game::kPlanetShaderCount; ++role)
    {
        Shader* shader = MakePlanetShader(role);
        ASSERT_NE(shader, nullptr) << Game::kPlanetShaderNames[role];
        mapper->AddShader(*shader);
    }
}

Shader* PlanetSceneTest::MakePlanetShader(int32_t role)
{
    // It declares the table's properties that name it, as the content's do.
    SerializedShader stored;
    MakePlaceholderStoredShader(stored, Game::kPlanetShaderNames[role], 1);
    for (const Game::PlanetPropertyRow& row : Game::kPlanetProperties)
    {
        // The mask has one bit per role: role 2 takes the rows whose mask contains 4.
        if (!(row.shaders & (1u << role)))
            continue;
        SerializedProperty& property = stored.m_PropInfo.m_Props.emplace_back();
        property.m_Name = row.name;
        property.m_Type = PlanetStoredPropertyType(row.type);
    }
    return CreateShaderFromStoredForm(stored);
}

void PlanetSceneTest::TearDown()
{
    // A test that ends early, for example on a failed ASSERT, may still be recording. Without this
    // the pointer would go on naming a fixture that is about to be destroyed.
    if (gRecording == this)
        StopRecording();
    SetManagerAtIndex(kManagerScriptMapper, nullptr);
    TouchSceneTest::TearDown();
    DestroyShaderPassContext();
}

Transform* PlanetSceneTest::TransformOfObject(GameObject* object)
{
    return static_cast<Transform*>(object->QueryComponentByType(TypeOf<Transform>()));
}

Game::PlanetBody* PlanetSceneTest::NewPlanet(GameObject** object, Vector3f position)
{
    GameObject* made = nullptr;
    Game::PlanetBody* planet = Add<Game::PlanetBody>("PlanetBody", &made, false);
    TransformOfObject(made)->SetPosition(position);
    if (object)
        *object = made;
    return planet;
}

void PlanetSceneTest::Build(Game::PlanetBody* planet)
{
    planet->Rebuild();
}

void PlanetSceneTest::BuildTree(Game::PlanetBody* planet)
{
    // The configuration comes first because the edge index table is made from it. Both are
    // references held by a collected object, so they are stored through the write barrier instead
    // of by plain assignment.
    KavexGCWriteBarrier(&planet->meshConfig, Game::ChunkMeshConfig::New(planet->meshPreset, planet->textureKind,
                                                                         static_cast<bool>(planet->smoothMaps)));
    KavexGCWriteBarrier(&planet->edgeIndexTable, Game::ChunkEdgeIndexTable::New(planet->meshConfig));
    Game::PlanetGpu::get_Instance()->CreateMaterials();
    // A base radius of 10 with a height scale of 2 and a factor of 0.5 gives a radius of 11. It is
    // set before the faces are built.
    planet->radius = planet->baseRadius + planet->heightScale * planet->heightFactor;
    planet->BuildFaces();
}

void PlanetSceneTest::GenerateOne(Game::PlanetChunk* chunk)
{
    chunk->GenerateMaps();
}

size_t PlanetSceneTest::CountContaining(const ScopedLogCapture& capture, const char* text)
{
    size_t count = 0;
    // Counts log entries, not occurrences: an entry that has the text twice adds 1.
    for (size_t i = 0; i < capture.Count(); ++i)
        count += capture.Entry(i).message.find(text) != std::string::npos ? 1 : 0;
    return count;
}

void PlanetSceneTest::StartRecording(std::function<void(PlanetDraw&)> snapshot)
{
    m_Draws.clear();
    m_Snapshot = std::move(snapshot);
    m_Viewport.clear();
    m_Clears = 0;
    // Set before the listener is installed, so the first reported call already finds its fixture.
    gRecording = this;
    m_Gfx.Device().SetCallListener(&PlanetSceneTest::OnCall);
}

std::vector<PlanetDraw> PlanetSceneTest::StopRecording()
{
    m_Gfx.Device().SetCallListener(nullptr);
    gRecording = nullptr;
    // Moves the draws out to the caller. The clear count stays, so it can still be read after
    // recording has stopped.
    return std::move(m_Draws);
}

void PlanetSceneTest::OnCall(const GfxDeviceCall& call)
{
    PlanetSceneTest* self = gRecording;
    if (!self)
        return;
    switch (call.op)
    {
        case GfxDeviceOp::kSetViewport:
            // Kept until the next viewport call, so several draws in a row can share one viewport;
            // it is empty if none was set since recording began.
            self->m_Viewport = call.line.c_str();
            break;
        case GfxDeviceOp::kClear:
            ++self->m_Clears;
            break;
        case GfxDeviceOp::kImmediateBegin:
        {
            PlanetDraw& draw = self->m_Draws.emplace_back();
            // The shader is looked up by the id of the last pass set, so a draw gets an empty name
            // when no object has that id.
            const ::Object* shader = ::Object::IDToPointer(GetLastSetPassShaderID());
            draw.shader = shader ? shader->GetName() : "";
            draw.target = RenderTexture::GetActiveInstanceID();
            draw.viewport = self->m_Viewport;
            // Runs once the shader, target and viewport are filled in but before any vertex
            // arrives, so a snapshot sees no lines yet.
            if (self->m_Snapshot)
                self->m_Snapshot(draw);
            break;
        }
        case GfxDeviceOp::kImmediateTexCoord:
        case GfxDeviceOp::kImmediateVertex:
            // Coordinates that arrive before the first recorded begin have no draw to belong to
            // and are dropped.
            if (!self->m_Draws.empty())
                self->m_Draws.back().lines.push_back(call.line.c_str());
            break;
        default:
            break;
    }
}
} // namespace TouchSceneTests

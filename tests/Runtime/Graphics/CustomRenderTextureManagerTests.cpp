// The custom render texture manager on the null device: once per frame unless
// forced, the queues and their modes, the update period, cube faces, volume
// slices from zones (held to the volume), the three initialisations, the
// dependency order, zone groups, change handling and the rebuild.
#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/GraphicsResourceReload.h"
#include "Runtime/Graphics/CustomRenderTexture.h"
#include "Runtime/Graphics/CustomRenderTextureManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "tests/Runtime/Graphics/CustomRenderTextureTestSupport.h"
#include "tests/Support/BuiltinShaderFiles.h"

namespace CustomRenderTextureTesting
{
namespace
{
// The texture's steps as a test double: what the manager asked of them, and
// the changes and dependencies a test gives it.
class CustomRenderTextureDouble final : public CustomRenderTexture
{
public:
    using CustomRenderTexture::CustomRenderTexture;

    // The time alone: the manager's tests set the prepared zones and the
    // second buffer themselves.
    void UpdateTime(float deltaTime) override
    {
        // The base version is not called, so no zones are prepared and no second buffer is made
        // behind a test's back.
        m_TimeSinceLastUpdate += deltaTime;
        ++timeUpdates;
        // The flag is cleared before queueing, so one change asks for one update. The request
        // arrives while the manager steps the times, and the same Update call is expected to draw
        // it.
        if (materialsChanged)
        {
            materialsChanged = false;
            CustomRenderTextureManager::Get()->QueueUpdate(*this, 1);
        }
    }
    void HandleChange() override
    {
        // Dependants are queued while the manager is still running its list of changes, which is
        // how a test gives it work that arrives halfway through.
        ++changesHandled;
        for (CustomRenderTexture* dependant : dependants)
            CustomRenderTextureManager::Get()->QueueChange(*dependant);
    }
    void SyncDoubleBuffer() override
    {
        // Counts the call and then lets the base do the real work, because the double buffer test
        // also looks for the resulting CopyTexture calls in the device log.
        ++syncs;
        CustomRenderTexture::SyncDoubleBuffer();
    }
    // Opens AddUsedTexture to the tests, so they can wire up dependencies directly, without
    // materials that read the textures.
    void Use(CustomRenderTexture* other) { AddUsedTexture(*other); }

    int32_t timeUpdates = 0;
    int32_t changesHandled = 0;
    int32_t syncs = 0;
    bool materialsChanged = false;
    std::vector<CustomRenderTexture*> dependants;
};

// One draw as the device saw it: the face and slice of the target then
// active, and the vertex count.
struct Draw
{
    // The face is -1 for a target that is not a cube. Draws() reports -2 for both face and slice
    // if no target was set before the draw in the log.
    int32_t face;
    int32_t slice;
    int32_t vertices;
    bool operator==(const Draw&) const = default;
};

// Picks the whole-number words out of a log line and drops the rest. "Clear 1 0.25 0.5 0.75 1 1 0"
// gives 1, 1, 1, 0: the fractions go, and so does the call's name.
std::vector<int32_t> Ints(const std::string& line)
{
    std::istringstream words(line);
    std::vector<int32_t> values;
    for (std::string word; words >> word;)
    {
        // std::stoi throws on a word with no leading digits, such as the call's name, and on a
        // number too large for int; both are skipped. For "0.25" it stops after the 0, having used
        // one character of four, so the size check rejects the word.
        try
        {
            size_t used = 0;
            const int32_t value = std::stoi(word, &used);
            if (used == word.size())
                values.push_back(value);
        }
        catch (const std::exception&)
        {
        }
    }
    return values;
}

// Fixture for the manager's tests: it adds volume support to the device, makers for textures in
// known states, and Draws(), which turns the device log into comparable values.
class CustomRenderTextureManagerTest : public CustomRenderTextureTestBase
{
protected:
    void SetUp() override
    {
        // The base goes first, so nothing it does to the capabilities can undo the volume settings
        // below. Tests with kTexDim3D textures depend on them.
        CustomRenderTextureTestBase::SetUp();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.has3DTexture = caps.renderTo3DTextures = caps.renderTo3DTexturesWithoutRandomWrite = true;
    }

    static CustomRenderTextureManager& Manager() { return *CustomRenderTextureManager::Get(); }

    // The defaults give an 8 by 8 2D texture of one slice. No zones and no update material are
    // set, so a test that expects update draws must add them or use MakeDrawn().
    CustomRenderTextureDouble* MakeCustom(uint32_t dimension = kTexDim2D, int32_t depth = 1, int32_t side = 8)
    {
        auto* texture = static_cast<CustomRenderTextureDouble*>(ProduceObjectOfClass<CustomRenderTextureDouble>(kMemBaseObject, kCreateRegistered));
        texture->AllocateAndAssignInstanceID();
        // Dimension and depth have to be in the description before it is handed over, since the
        // texture is awakened with that shape.
        RenderTextureDesc desc = Desc(side, side, 1, 0);
        desc.dimension = dimension;
        desc.volumeDepth = depth;
        texture->SetRenderTextureDesc(desc);
        texture->AwakeFromLoad(4);
        return texture;
    }
    // A material of a shader with that many passes.
    static Material* MakeMaterial(int32_t passes = 1)
    {
        // The pass count matters to callers: a pass index used by a zone group or by m_ShaderPass
        // has to lie below it.
        return Material::CreateMaterial(CreateRuntimeShader("Test/CustomUpdate", passes), 0);
    }
    // A texture whose update material draws one zone of the whole texture.
    CustomRenderTextureDouble* MakeDrawn(uint32_t dimension = kTexDim2D, int32_t depth = 1)
    {
        // The prepared arrays are filled by hand because the double's UpdateTime leaves them
        // alone. Centres, sizes and IDs run in parallel, one entry for each zone, and the group's
        // count of 1 covers that entry. Pass -1 means the texture's own m_ShaderPass. One zone
        // draws as 6 vertices.
        CustomRenderTextureDouble* texture = MakeCustom(dimension, depth);
        texture->m_Material = PPtr<Material>(MakeMaterial());
        texture->m_ZoneGroups.push_back({-1, 1, false});
        texture->m_ZoneCenters.push_back(Vector4f{0.5f, 0.5f, 0.5f, 0.0f});
        texture->m_ZoneSizesAndRotations.push_back(Vector4f{1.0f, 1.0f, 1.0f, 0.0f});
        texture->m_ZonePrimitiveIDs.push_back(0.0f);
        return texture;
    }

    // The manager skips a frame count it has already worked, so a test that calls Update(false) a
    // second time and expects work must step the frame first.
    void NextFrame() { m_Time->SetFrameCount(m_Time->GetFrameCount() + 1); }

    // A blit draws its quad from the dynamic vertex buffer.
    static constexpr int32_t kBlitQuadVertices = 4;
    // The draws since the log was cleared, with the target each one went to.
    std::vector<Draw> Draws()
    {
        // The log holds targets and draws as separate calls, so the walk remembers the latest
        // target and stamps it on the draws that follow.
        std::vector<Draw> draws;
        // -2 cannot be confused with -1, which the log itself uses for "no face".
        int32_t face = -2, slice = -2;
        for (const GfxDeviceCall& call : Device().GetLoggedCalls())
        {
            const std::string line = call.line.c_str();
            const std::vector<int32_t> values = Ints(line);
            // Face and slice are the last two integers of the line, so they are read from its end,
            // whatever comes before them. The size check keeps that indexing within the vector.
            if (line.rfind("SetRenderTargetsImpl", 0) == 0 && values.size() >= 2)
            {
                face = values[values.size() - 2];
                slice = values.back();
            }
            else if (line.rfind("DrawNullGeometry ", 0) == 0 && values.size() == 3)
                draws.push_back({face, slice, values[1]});
            else if (line.rfind("DrawBuffers ", 0) == 0)
                draws.push_back({face, slice, kBlitQuadVertices});
        }
        return draws;
    }

};

TEST_F(CustomRenderTextureManagerTest, AFrameIsWorkedOnceUnlessForced)
{
    // The count of drawn updates and the count of time steps are followed side by side, since a
    // skipped frame must leave both alone.
    CustomRenderTextureDouble* texture = MakeDrawn();
    Manager().Register(*texture);
    Manager().QueueUpdate(*texture, 1);
    Manager().Update(false);
    EXPECT_EQ(texture->m_UpdateCount, 1);
    EXPECT_EQ(texture->timeUpdates, 1);

    // This request is not lost when the next call is skipped. It stays in the queue, and the
    // forced call below draws it, which takes the count from 1 to 2.
    Manager().QueueUpdate(*texture, 1);
    Manager().Update(false);
    EXPECT_EQ(texture->m_UpdateCount, 1) << "the same frame again does nothing";
    EXPECT_EQ(texture->timeUpdates, 1);
    Manager().Update(true);
    EXPECT_EQ(texture->m_UpdateCount, 2);
    // A forced call with an empty queue still steps the time. That makes three steps in all: the
    // first frame and the two forced calls.
    Manager().Update(true);
    EXPECT_EQ(texture->m_UpdateCount, 2) << "the queue was emptied";
    EXPECT_EQ(texture->timeUpdates, 3);

    NextFrame();
    // Nothing is queued here by the test itself. The double queues the update from its time step,
    // so the count reaches 3 in this call only if times are stepped before the update queue is
    // worked.
    texture->materialsChanged = true;
    Manager().Update(false);
    EXPECT_EQ(texture->m_UpdateCount, 3) << "a change of its materials queues one update";
}

TEST_F(CustomRenderTextureManagerTest, QueuesRepeatUpdatesInitialiseOnceAndRefuseMode1)
{
    CustomRenderTextureDouble* texture = MakeDrawn();
    // The number is a repeat count: 3 gives three draws and raises m_UpdateCount by 3.
    // Initialisation has no count, so queueing it twice still leaves a single clear.
    Manager().QueueUpdate(*texture, 3);
    Manager().QueueInitialize(*texture);
    Manager().QueueInitialize(*texture);
    Device().ClearLog();
    Manager().Update(false);
    EXPECT_EQ(texture->m_UpdateCount, 3);
    EXPECT_EQ(Draws().size(), 3u);
    EXPECT_EQ(Lines("Clear ").size(), 1u) << "initialised once, with its colour";

    CustomRenderTextureDouble* realtime = MakeDrawn();
    // In realtime mode the manager does the work by itself, so requests from outside are turned
    // away at the door. The queues are read without an Update in between, which shows that the
    // entries never went in.
    realtime->m_UpdateMode = CustomRenderTexture::kModeRealtime;
    realtime->m_InitMode = CustomRenderTexture::kModeRealtime;
    Manager().QueueUpdate(*realtime, 2);
    Manager().QueueInitialize(*realtime);
    EXPECT_TRUE(Manager().GetUpdateQueue().empty());
    EXPECT_TRUE(Manager().GetInitializeQueue().empty());
}

TEST_F(CustomRenderTextureManagerTest, APeriodicTextureWaitsForTheSummedDeltaTime)
{
    CustomRenderTextureDouble* texture = MakeDrawn();
    texture->m_UpdateMode = CustomRenderTexture::kModeRealtime;
    // With frames of 0.2 s the sums are 0.2, 0.4 and 0.6, so the third frame is the first to reach
    // 0.5 and the counts read 0, 0, 1, 1.
    texture->m_UpdatePeriod = 0.5f;
    Manager().Register(*texture);
    Manager().KeepUpdating(*texture);
    // Frames of 0.2 s each: the first frame of a time manager measures nothing.
    m_Time->SetTimeScale(10.0f);
    m_Time->Update();
    std::vector<int32_t> counts;
    for (int32_t frame = 0; frame < 4; ++frame)
    {
        // Marked again before each Update, so that the real time between calls stays out of the
        // sum. The delta of 0.2 s checked below is a step of 0.02 s at a time scale of 10.
        m_Time->MarkFixedNextDelta();
        m_Time->Update();
        ASSERT_NEAR(m_Time->GetDeltaTime(), 0.2f, 1e-6f);
        Manager().Update(false);
        counts.push_back(texture->m_UpdateCount);
    }
    EXPECT_EQ(counts, (std::vector<int32_t>{0, 0, 1, 1}));
    // The sum starts from zero after an update and the excess is not carried over. Carrying it
    // would leave 0.6 - 0.5 + 0.2 = 0.3 here.
    EXPECT_NEAR(texture->m_TimeSinceLastUpdate, 0.2f, 1e-6f) << "counted again from the update";
}

TEST_F(CustomRenderTextureManagerTest, CubesUpdateTheFacesOfTheirMaskAndInitialiseAll)
{
    CustomRenderTextureDouble* cube = MakeDrawn(kTexDimCube);
    // Bit n stands for face n, so bits 0 and 2 select faces 0 and 2. Each gets one draw of the
    // single zone, 6 vertices.
    cube->m_CubeFaceMask = 0b000101;
    Manager().QueueUpdate(*cube, 1);
    Device().ClearLog();
    Manager().Update(false);
    EXPECT_EQ(Draws(), (std::vector<Draw>{{0, 0, 6}, {2, 0, 6}}));

    NextFrame();
    // The mask is still set to two faces, yet initialisation clears all six: the mask limits
    // updates alone.
    Manager().QueueInitialize(*cube);
    Device().ClearLog();
    Manager().Update(false);
    EXPECT_EQ(Lines("Clear ").size(), 6u);
}

TEST_F(CustomRenderTextureManagerTest, ZonesPickTheSlicesTheyReachHeldToTheVolume)
{
    struct Case
    {
        // A zone covers centre plus and minus half its size, in slices after scaling by the depth
        // of 16 when normalized. Centre 0.5 with size 0.25 runs from 6 to 10, giving slices 6 to
        // 9, as both ends of the result are inclusive. Two zones give one range from the lowest to
        // the highest, including the gap between them: 1 to 12.
        int32_t zoneSpace;
        std::vector<std::pair<float, float>> zones; // centre z, size z
        int32_t first, last;
    } cases[] = {
        {CustomRenderTexture::kZoneSpaceNormalized, {}, 0, 15},
        {CustomRenderTexture::kZoneSpaceNormalized, {{0.5f, 0.25f}}, 6, 9},
        {CustomRenderTexture::kZoneSpaceNormalized, {{1.0f, 0.5f}}, 12, 15},
        {CustomRenderTexture::kZoneSpaceNormalized, {{0.0f, 0.5f}}, 0, 3},
        {CustomRenderTexture::kZoneSpaceNormalized, {{0.125f, 0.125f}, {0.75f, 0.125f}}, 1, 12},
        {CustomRenderTexture::kZoneSpacePixel, {{3.0f, 2.0f}}, 2, 3},
        {CustomRenderTexture::kZoneSpaceNormalized, {{2.0f, 0.25f}}, 30, 15},
    };
    // The volume is shared by the cases, so each one must set the zone space and empty the zones
    // left by the one before.
    CustomRenderTextureDouble* volume = MakeCustom(kTexDim3D, 16);
    for (const Case& c : cases)
    {
        volume->m_ZoneSpace = c.zoneSpace;
        volume->m_Zones.clear();
        for (const auto& [center, size] : c.zones)
        {
            CustomRenderTextureZone zone;
            zone.center.z = center;
            zone.size.z = size;
            volume->m_Zones.push_back(zone);
        }
        // -1 is not an expected value in any case, so an output that was left unwritten shows up
        // as a failure.
        int32_t first = -1, last = -1;
        CustomRenderTextureManager::GetUpdateSlices(*volume, first, last);
        EXPECT_EQ(first, c.first) << c.zones.size() << " zones, first at " << (c.zones.empty() ? 0.0f : c.zones[0].first);
        EXPECT_EQ(last, c.last) << c.zones.size() << " zones, first at " << (c.zones.empty() ? 0.0f : c.zones[0].first);
    }

    CustomRenderTextureDouble* drawn = MakeDrawn(kTexDim3D, 16);
    // Two sets of zones are in play. This one, in m_Zones, picks the slices, while the prepared
    // arrays from MakeDrawn() supply the geometry. Depth 16 again gives 6 to 9, and each slice
    // gets its own draw of 6 vertices.
    drawn->m_Zones.push_back({{0.5f, 0.5f, 0.5f}, {1.0f, 1.0f, 0.25f}, 0.0f, -1, false});
    Manager().QueueUpdate(*drawn, 1);
    Device().ClearLog();
    Manager().Update(false);
    EXPECT_EQ(Draws(), (std::vector<Draw>{{-1, 6, 6}, {-1, 7, 6}, {-1, 8, 6}, {-1, 9, 6}}));

    // Reaching past the volume: only the slices it has; entirely past it, none.
    NextFrame();
    // Same depth range as the last case above: first is 30 and last is held to 15, so the range is
    // empty and no slice is drawn.
    drawn->m_Zones[0] = {{0.5f, 0.5f, 2.0f}, {1.0f, 1.0f, 0.25f}, 0.0f, -1, false};
    Manager().QueueUpdate(*drawn, 1);
    Device().ClearLog();
    Manager().Update(false);
    EXPECT_TRUE(Draws().empty());
    EXPECT_EQ(drawn->m_UpdateCount, 2) << "an empty range counts as updated";
}

TEST_F(CustomRenderTextureManagerTest, InitialisationComesFromAMaterialAColourOrATexture)
{
    const ShaderPropertyID kInfo = PropertyIDFromName("_CustomRenderTextureInfo");
    const ShaderPropertyID kParameters = PropertyIDFromName("CustomRenderTextureParameters");
    CustomRenderTextureDouble* fromMaterial = MakeCustom(kTexDim3D, 4);
    Material* init = MakeMaterial(2);
    fromMaterial->m_InitSource = CustomRenderTexture::kInitSourceMaterial;
    fromMaterial->m_InitMaterial = PPtr<Material>(init);
    // Pixel space is chosen so that the x of the parameters below has something to show.
    fromMaterial->m_ZoneSpace = CustomRenderTexture::kZoneSpacePixel;
    Manager().QueueInitialize(*fromMaterial);
    Device().ClearLog();
    Manager().Update(false);
    // Both passes of the material into each of the four slices.
    const std::vector<Draw> draws = Draws();
    // Two passes times four slices make eight draws. They are blits of a 4-vertex quad, unlike
    // updates, which draw 6 vertices for each zone.
    ASSERT_EQ(draws.size(), 8u);
    EXPECT_EQ(draws.back(), (Draw{-1, 3, kBlitQuadVertices}));
    EXPECT_TRUE(Lines("Clear ").empty());
    // The sheet keeps what the last draw was given, so the values belong to slice 3. Info holds
    // width, height, depth and slice; the y of the parameters is the slice over the depth, 3 / 4 =
    // 0.75.
    const Vector4f* info = init->GetProperties().FindVector(kInfo);
    const Vector4f* parameters = init->GetProperties().FindVector(kParameters);
    ASSERT_NE(info, nullptr);
    ASSERT_NE(parameters, nullptr);
    EXPECT_EQ(info->x, 8.0f);
    EXPECT_EQ(info->y, 8.0f);
    EXPECT_EQ(info->z, 4.0f);
    EXPECT_EQ(info->w, 3.0f);
    EXPECT_EQ(parameters->x, 1.0f) << "pixel zones";
    EXPECT_EQ(parameters->y, 0.75f);
    EXPECT_EQ(parameters->z, 1.0f) << "a volume";

    // A colour clears the colour alone, with depth 1 and stencil 0.
    NextFrame();
    // The initialisation source is left at its default and no texture is set, so there is nothing
    // to blit and the colour alone is used, as a clear.
    CustomRenderTextureDouble* fromColour = MakeCustom();
    fromColour->m_InitColor = ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f);
    Manager().QueueInitialize(*fromColour);
    Device().ClearLog();
    Manager().Update(false);
    const std::vector<std::string> clears = Lines("Clear ");
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_EQ(clears[0], "Clear 1 0.25 0.5 0.75 1 1 0");
    EXPECT_TRUE(Draws().empty());

    // A texture is drawn with the built-in copy material, tinted by the colour.
    ScopedBuiltinShaders shaders({{71, "Internal-BlitCopy"}});
    ASSERT_TRUE(shaders.IsReady()) << shaders.Error();
    // The manager is made anew now that the built-in shader is present, so nothing it set up
    // earlier in this test carries over.
    CustomRenderTextureManager::Destroy();
    CustomRenderTextureManager::Create();
    NextFrame();
    Texture2D* source = NewRegisteredObject<Texture2D>();
    ASSERT_TRUE(source->InitializeStorageFromGraphicsFormat(4, 4, kGraphicsFormatRGBA8UNorm, 0, 1, 1));
    CustomRenderTextureDouble* fromTexture = MakeCustom();
    fromTexture->m_InitTexture = PPtr<Texture>(source);
    // Red and a half alpha differ from plain white, so the checks of x and w at the end show that
    // the colour reaches the material, alpha included.
    fromTexture->m_InitColor = ColorRGBAf(1.0f, 0.0f, 0.0f, 0.5f);
    Manager().QueueInitialize(*fromTexture);
    Device().ClearLog();
    Manager().Update(false);
    EXPECT_EQ(Draws().size(), 1u);
    Material* blit = Manager().GetBlitMaterial();
    ASSERT_NE(blit, nullptr);
    EXPECT_STREQ(blit->GetShader()->GetName(), "Hidden/BlitCopy");
    EXPECT_EQ(blit->GetHideFlags(), 61u);
    EXPECT_EQ(blit->GetTexture(PropertyIDFromName("_MainTex")), source);
    const Vector4f tint = blit->GetColor(PropertyIDFromName("_Color"));
    EXPECT_EQ(tint.x, 1.0f);
    EXPECT_EQ(tint.w, 0.5f);
}

TEST_F(CustomRenderTextureManagerTest, DoubleBuffersInitialiseBothBuffersAndDrawIntoTheSecond)
{
    CustomRenderTextureDouble* texture = MakeDrawn();
    // The buffer is supplied by hand, in the texture's own shape, because the double's time step
    // does not make one.
    RenderTexture* second = Make(Desc(8, 8, 1, 0));
    RenderTexture* previous = Make(Desc(8, 8, 1, 0));
    texture->m_DoubleBuffered = true;
    texture->m_SecondBuffer = PPtr<RenderTexture>(second);
    // A group with no zones but with the swap flag set: it adds no geometry and is there to bring
    // about the second sync.
    texture->m_ZoneGroups.push_back({-1, 0, true});
    // Made active beforehand so the last check can tell whether Update puts the caller's target
    // back after drawing to its own.
    RenderTexture::SetActive(previous, 0, -1, 0, 0);
    Manager().QueueInitialize(*texture);
    Manager().QueueUpdate(*texture, 1);
    ScopedLogCapture capture;
    Manager().Update(false);
    EXPECT_EQ(Lines("Clear ").size(), 2u) << "the second buffer, then the texture";
    EXPECT_EQ(texture->syncs, 2) << "before the update and before the group that swaps";
    // The double passes each sync on to the base, so two syncs must show up as two copies on the
    // device.
    EXPECT_EQ(Lines("CopyTexture ").size(), 2u);
    // Draws go into the second buffer while the shader samples the texture. Binding the second
    // buffer here instead would have the shader read the target it is writing.
    const int32_t* self = texture->m_Material.Resolve()->GetProperties().FindTexture(PropertyIDFromName("_SelfTexture2D"));
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(uint32_t(*self), texture->GetTextureID()) << "the shader reads the texture itself";
    EXPECT_EQ(RenderTexture::GetActiveTargetOwner(0), previous) << "the target active before comes back";
}

TEST_F(CustomRenderTextureManagerTest, ZoneGroupsDrawTheirRunsWithTheirPasses)
{
    CustomRenderTextureDouble* texture = MakeCustom();
    texture->m_Material = PPtr<Material>(MakeMaterial(3));
    // Groups with pass -1 fall back to this index. It is the last of the material's three passes,
    // so it is valid.
    texture->m_ShaderPass = 2;
    // The groups take consecutive runs of the prepared zones: the first starts at 0, the second at
    // 2, the third at 3, which is already the end of the three zones.
    texture->m_ZoneGroups.push_back({-1, 2, false});
    texture->m_ZoneGroups.push_back({1, 1, false});
    texture->m_ZoneGroups.push_back({0, 4, false}); // past the prepared zones
    for (int32_t i = 0; i < 3; ++i)
    {
        texture->m_ZoneCenters.push_back(Vector4f{float(i), 0.0f, 0.0f, 0.0f});
        texture->m_ZoneSizesAndRotations.push_back(Vector4f{1.0f, 1.0f, 1.0f, float(i)});
        texture->m_ZonePrimitiveIDs.push_back(float(i));
    }
    Manager().QueueUpdate(*texture, 1);
    Device().ClearLog();
    Manager().Update(false);
    // At 6 vertices a zone, the runs give 12 and 6. The third group asks for four zones where none
    // are left; its count is cut to zero, and the draw is still issued with 0 vertices.
    EXPECT_EQ(Draws(), (std::vector<Draw>{{-1, 0, 12}, {-1, 0, 6}, {-1, 0, 0}}));
    const std::vector<std::string> viewports = Lines("SetViewport");
    // The viewport has to cover the whole 8 by 8 texture, since zones are placed by the shader
    // data. Other viewports may be in the log too, hence any_of.
    EXPECT_TRUE(std::any_of(viewports.begin(), viewports.end(),
                            [](const std::string& line) { return Ints(line) == std::vector<int32_t>{0, 0, 8, 8}; }));
    // The depth state is set once for the texture, not again for each of its three groups.
    EXPECT_EQ(Lines("SetDepthState").size(), 1u);
}

TEST_F(CustomRenderTextureManagerTest, TheDependencyOrderPutsUsedTexturesFirst)
{
    // Names stand for textures; "b<a" is b using a.
    struct Case
    {
        // In "xz" the used y is not in the list, yet x still moves behind z, which uses nothing.
        // In "dcba" b and a use nothing and keep their order, then d follows, then c. A circle or
        // a self-use must end and keeps the given order, and a texture listed twice comes out
        // twice.
        const char* list;
        const char* uses;
        const char* sorted;
    } cases[] = {
        {"cba", "c<b b<a", "abc"},
        {"xz", "x<y", "zx"},
        {"pq", "p<q q<p", "pq"},
        {"bab", "b<a", "abb"},
        {"dcba", "d<a c<d", "badc"},
        {"aa", "a<a", "aa"},
    };
    for (const Case& c : cases)
    {
        // New textures for each case, because uses pile up on a texture and those of one case
        // would alter the order of the next.
        std::map<char, CustomRenderTextureDouble*> textures;
        for (char name : std::string("abcdpqxyz"))
            textures[name] = MakeCustom();
        std::istringstream uses(c.uses);
        // In "b<a" the first character is the user and the third the one it uses.
        for (std::string use; uses >> use;)
            textures[use[0]]->Use(textures[use[2]]);
        dynamic_array<CustomRenderTexture*> list;
        for (char name : std::string(c.list))
            list.push_back(textures[name]);
        std::string sorted;
        // The result holds pointers, so each is looked up in the map to get its letter back.
        // Duplicates add their letter again.
        for (CustomRenderTexture* texture : CustomRenderTextureManager::SortByDependency(list))
            for (auto& [name, known] : textures)
                if (known == texture)
                    sorted += name;
        EXPECT_EQ(sorted, c.sorted) << c.list << " with " << c.uses;
    }
}

TEST_F(CustomRenderTextureManagerTest, ChangeHandlingRunsUntilNoListHoldsAny)
{
    CustomRenderTextureDouble* first = MakeCustom();
    CustomRenderTextureDouble* second = MakeCustom();
    // Handling the first change queues the second texture, so a manager that ran just the list it
    // started with would leave that change behind.
    first->dependants = {second};
    Manager().QueueChange(*first);
    Manager().Update(false);
    EXPECT_EQ(first->changesHandled, 1);
    EXPECT_EQ(second->changesHandled, 1) << "queued while the first list ran";
    // A further frame shows that both changes were taken off their lists: neither is handled
    // again.
    NextFrame();
    Manager().Update(false);
    EXPECT_EQ(first->changesHandled, 1);
    EXPECT_EQ(second->changesHandled, 1);
}

TEST_F(CustomRenderTextureManagerTest, ARebuildZeroesTheZoneArraysAndQueuesOneOfEach)
{
    CustomRenderTextureDouble* texture = MakeDrawn();
    Material* material = texture->m_Material.Resolve();
    const ShaderPropertyID kCenters = PropertyIDFromName("CustomRenderTextureCenters");
    const ShaderPropertyID kSizes = PropertyIDFromName("CustomRenderTextureSizesAndRotations");
    const ShaderPropertyID kIDs = PropertyIDFromName("CustomRenderTexturePrimitiveIDs");
    Manager().Register(*texture);
    Manager().QueueUpdate(*texture, 1);
    // This update writes the zone arrays to the material. The size of 1 checked below proves they
    // were filled, so a zero later on must come from the rebuild.
    Manager().Update(false);
    ASSERT_NE(material->GetProperties().FindVector(kCenters), nullptr);
    EXPECT_EQ(material->GetProperties().FindVector(kSizes)->x, 1.0f);

    // The device losing its content runs the rebuild. Arrays that exist keep
    // their length (the sheet says so).
    ScopedLogCapture capture;
    ReloadGraphicsResources(kReloadRenderTextures);
    ClearRecordedGraphicsResourceReloadCalls();
    EXPECT_EQ(material->GetProperties().FindVector(kCenters)->x, 0.0f);
    EXPECT_EQ(material->GetProperties().FindVector(kSizes)->x, 0.0f);
    EXPECT_EQ(*material->GetProperties().FindFloat(kIDs), 0.0f);
    // No Update follows the reload, so the entries are still waiting and can be counted: one of
    // each for the registered texture.
    EXPECT_EQ(Manager().GetInitializeQueue().size(), 1u);
    EXPECT_EQ(Manager().GetUpdateQueue().size(), 1u);
}

TEST_F(CustomRenderTextureManagerTest, ADestroyedTextureLeavesEveryList)
{
    CustomRenderTextureDouble* texture = MakeDrawn();
    Manager().Register(*texture);
    // The texture is put into every list the manager offers, including the kept updates and the
    // changes, before it goes.
    Manager().QueueUpdate(*texture, 2);
    Manager().QueueInitialize(*texture);
    Manager().KeepUpdating(*texture);
    Manager().QueueChange(*texture);
    DestroySingleObject(texture);
    EXPECT_TRUE(Manager().GetRegistered().empty());
    EXPECT_TRUE(Manager().GetUpdateQueue().empty());
    EXPECT_TRUE(Manager().GetInitializeQueue().empty());
    // The kept updates and the changes are not read directly here, so a full pass is run over
    // them: a pointer left in either would now be followed to a destroyed object.
    Manager().Update(false);
}
} // namespace
} // namespace CustomRenderTextureTesting

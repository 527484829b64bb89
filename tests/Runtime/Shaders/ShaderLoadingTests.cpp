// A shader from its stored bytes to its runtime form: the default form of a
// shader that cannot draw, clones, the stored dependencies, textures and
// baked flag, the tolerant reader, reference remapping, parsing on first
// reference, the re-check and the level-of-detail start.
#include <gtest/gtest.h>
#include <climits>
#include <string>
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/ShaderBuild.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/Serialize/TransferFunctions/PPtrRemapTransfer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "tests/Runtime/Serialize/TransferFunctions/StoredLayout.h"
#include "tests/Runtime/Shaders/ShaderTestSupport.h"
#include "tests/Support/LogCapture.h"
#include "tools/ContentBuilder/JsonSource.h"
#include "tools/ContentBuilder/ShaderAssetWriter.h"
#include "tools/ContentBuilder/ShaderSource.h"

namespace ShaderLoadingTests
{
// Takes shaders through their stored bytes and checks the runtime form they end on. StoredBytesOf
// writes a shader whose form is still whole, ReadBack turns bytes into a second registered shader,
// and AwakeFromLoad then parses what was read, unless a reference by name has done so earlier.
// Several tests stop between those steps to look at the unparsed shader, splice other bytes in or
// write it again. The default form, the re-check queue and the level-of-detail limit are global,
// so tests that depend on them set them up first.
class ShaderLoadingTest : public ShaderObjectsTest
{
protected:
    // A shader as the persistent manager reads one: bytes in, then AfterDataRead.
    Shader* ReadBack(const dynamic_array<uint8_t>& bytes)
    {
        Shader* read = NewRegisteredObject<Shader>();
        // EXPECT is used because gtest's ASSERT macros return without a value and so don't compile
        // in a function that returns a pointer. A failed read is therefore recorded and the helper
        // carries on.
        EXPECT_TRUE(ReadObjectFromBytes(*read, bytes, 0));
        // Stops short of AwakeFromLoad on purpose: the caller gets a shader that still has its
        // stored form and no parsed one, and decides when parsing happens.
        read->AfterDataRead();
        return read;
    }
    // The stored bytes of a shader that was never parsed.
    static dynamic_array<uint8_t> StoredBytesOf(const SerializedShader& form, const dynamic_array<PPtr<Shader>>* dependencies = nullptr)
    {
        Shader* stored = NewRegisteredObject<Shader>();
        // The object's name is set apart from the form's m_Name, so both have to be given the same
        // text here.
        stored->SetName(form.m_Name.c_str());
        // Only the stored form is set and nothing parses it. That matters for the write below,
        // since writing a parsed shader gives an empty form instead.
        stored->SetStoredForm(form);
        if (dependencies)
            stored->SetDependencies(*dependencies);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        EXPECT_TRUE(WriteObjectToBytes(*stored, bytes, 0));
        return bytes;
    }
};

TEST_F(ShaderLoadingTest, AShaderThatCannotDrawEndsOnTheErrorShadersForm)
{
    // Must come first: the error shader's parsed form is the default form that the rest of the
    // test compares against by pointer.
    Shader* error = LoadErrorShader();
    ASSERT_NE(error, nullptr);
    const RuntimeShader* defaultForm = error->GetParsedForm();
    ASSERT_NE(defaultForm, nullptr);
    EXPECT_EQ(GetDefaultRuntimeShader(), defaultForm);
    EXPECT_FALSE(error->IsSupported()) << "the error shader draws with the default form itself";

    Shader* fresh = NewRegisteredObject<Shader>();
    EXPECT_EQ(fresh->GetParsedForm(), defaultForm) << "a new shader starts on the default form";

    // The form has a name but no subshaders, so parsing finds nothing that can draw.
    SerializedShader empty;
    empty.m_Name = "Empty/Shader";
    Shader* read = ReadBack(StoredBytesOf(empty));
    // Reading takes the shader off the default form it was constructed with: until it is parsed,
    // its parsed form is null, not the default.
    EXPECT_TRUE(read->NeedsParse());
    EXPECT_EQ(read->GetParsedForm(), nullptr);
    // Both captures have to exist before AwakeFromLoad, which does the reporting. The messages are
    // expected on the console and none in the log.
    ScopedConsoleCapture console;
    ScopedLogCapture log;
    read->AwakeFromLoad(0);
    EXPECT_EQ(console.Text(), "ERROR: Shader Shader is not supported on this GPU (none of subshaders/fallbacks are suitable)"
                              "WARNING: Shader Unsupported: 'Empty/Shader' - Setting to default shader.\n");
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_FALSE(read->IsSupported());
    EXPECT_EQ(read->GetParsedForm(), defaultForm);
    EXPECT_EQ(read->GetPassCount(), 1) << "it draws the error shader's pass";
    // Ending on the default form counts as parsed, so the failed parse is not left pending.
    EXPECT_FALSE(read->NeedsParse());
}

TEST_F(ShaderLoadingTest, ACloneOfAParsedShaderCarriesNothingAndSaysSoOnce)
{
    LoadErrorShader();
    Shader* original = CreateRuntimeShader("Cloned/Shader", 2);
    ASSERT_TRUE(original->IsSupported());
    ScopedLogCapture log;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // This write has a side effect on the shader being written: it logs the message and leaves an
    // empty stored form behind, which the second write below then finds.
    ASSERT_TRUE(WriteObjectToBytes(*original, bytes, 0));
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entry(0).message, "Trying to clone shader (Cloned/Shader) at runtime.\nAs we unload shader source data after loading "
                                    "it, we cannot create a copy, so error shader will be used instead.");
    EXPECT_EQ(log.Entry(0).instanceID, original->GetInstanceID());
    // The name, the empty form (4 · 6 + 1 + 3 bytes), five empty platform
    // lists, no dependencies, no textures, the baked flag.
    constexpr size_t kName = 4 + 13 + 3;
    // With the 13 letters of "Cloned/Shader" padded to 16 after a 4-byte length, the name takes 20
    // bytes and the whole object 20 + 28 + 20 + 12 = 80. The loop checks bytes 20 to 75 for zero,
    // and the flag is byte 76.
    ASSERT_EQ(bytes.size(), kName + 28 + 5 * 4 + 4 + 4 + 4);
    for (size_t i = kName; i < bytes.size() - 4; ++i)
        ASSERT_EQ(bytes[i], 0) << "byte " << i;
    EXPECT_EQ(bytes[bytes.size() - 4], 1);
    EXPECT_NE(original->GetStoredForm(), nullptr) << "the shader keeps the empty form";
    dynamic_array<uint8_t> again(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToBytes(*original, again, 0));
    EXPECT_EQ(log.Count(), 1u) << "the empty form written once stays";
    EXPECT_TRUE(original->IsSupported()) << "the original keeps drawing";

    ScopedConsoleCapture console;
    Shader* clone = ReadBack(bytes);
    // The clone read an empty form, so its awake follows the same route as a shader without
    // subshaders and ends on the default form.
    clone->AwakeFromLoad(0);
    EXPECT_FALSE(clone->IsSupported());
    EXPECT_EQ(clone->GetParsedForm(), GetDefaultRuntimeShader());
    EXPECT_TRUE(clone->IsBaked()) << "a run-time write stores the shader as baked";
}

TEST_F(ShaderLoadingTest, StoredDependenciesAreReadAndABakedShaderFindsItsFallbackThere)
{
    SerializedShader base;
    MakePlaceholderStoredShader(base, "Dep/Base", 1);
    Shader* fallback = CreateShaderFromStoredForm(base);
    SerializedShader stored;
    MakePlaceholderStoredShader(stored, "Dep/User", 1);
    // The fallback is stored as a name only. The dependency list below supplies the shader that
    // carries this name.
    stored.m_FallbackName = "Dep/Base";
    dynamic_array<PPtr<Shader>> dependencies(kMemTempAlloc);
    dependencies.push_back(PPtr<Shader>::FromInstanceID(fallback->GetInstanceID()));
    // The dependency is written as a reference and read back as the same instance ID, so the
    // fallback object has to stay registered until the awake below resolves it.
    Shader* read = ReadBack(StoredBytesOf(stored, &dependencies));
    ASSERT_EQ(read->GetDependencies().size(), 1u);
    EXPECT_EQ(read->GetDependencies()[0].GetInstanceID(), fallback->GetInstanceID());
    EXPECT_TRUE(read->IsBaked());
    read->AwakeFromLoad(0);
    ASSERT_TRUE(read->IsSupported());
    // One subshader is its own and one comes from "Dep/Base". The fallback's is appended after the
    // shader's own, hence index 1 below.
    ASSERT_EQ(read->GetParsedForm()->GetSubShaderCount(), 2);
    EXPECT_TRUE(read->GetParsedForm()->GetSubShader(1).fromFallback);
    EXPECT_EQ(read->GetDependencies().size(), 1u) << "a baked shader's list is only read";
}

TEST_F(ShaderLoadingTest, WritingRebuildsTheNameTablesFirstAndAReadKeepsTheShape)
{
    SerializedShader form;
    MakePlaceholderStoredShader(form, "RoundTrip/Shape", 2);
    form.m_PropInfo.m_Props.emplace_back().m_Name = "_Color";
    // The second subshader gets one pass where the first has two, so subshaders read in the wrong
    // order or with mixed-up counts would show in the checks below.
    SerializedSubShader& second = form.m_SubShaders.emplace_back();
    second.m_Passes.emplace_back();
    form.m_SubShaders[0].m_Passes[0].progVertex.m_SubPrograms[0].AddVectorParam("_Color", 0, 0, 0, 4);
    Shader* stored = NewRegisteredObject<Shader>();
    stored->SetName(form.m_Name.c_str());
    stored->SetStoredForm(form);
    // A text changed since the tables were last built reaches the written table.
    stored->GetStoredForm()->m_SubShaders[0].m_Passes[0].progVertex.m_SubPrograms[0].m_VectorParams[0].m_Name = "_Tint";
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToBytes(*stored, bytes, 0));

    Shader* read = ReadBack(bytes);
    const SerializedShader* shape = read->GetStoredForm();
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->m_PropInfo.m_Props.size(), 1u);
    ASSERT_EQ(shape->m_SubShaders.size(), 2u);
    ASSERT_EQ(shape->m_SubShaders[0].m_Passes.size(), 2u);
    EXPECT_EQ(shape->m_SubShaders[1].m_Passes.size(), 1u);
    const SerializedPass& pass = shape->m_SubShaders[0].m_Passes[0];
    EXPECT_EQ(pass.progVertex.m_SubPrograms.size(), 1u);
    EXPECT_EQ(pass.progFragment.m_SubPrograms.size(), 1u);
    EXPECT_NE(pass.m_NameIndices.Find("_Tint"), nullptr);
    // The property list still holds a "_Color", yet the pass table must not: the table is rebuilt
    // from the names the pass itself uses, and its only "_Color" was renamed.
    EXPECT_EQ(pass.m_NameIndices.Find("_Color"), nullptr);
    EXPECT_EQ(pass.progVertex.m_SubPrograms[0].m_VectorParams[0].m_Name, "_Tint") << "the read resolves the table";
    EXPECT_TRUE(read->IsBaked());
    EXPECT_TRUE(read->GetProgramBlob().empty()) << "a run-time write carries no programs";
}

// Records what a remap visits, answering id + 1000.
struct RecordingIDFunctor : GenerateIDFunctor
{
    // The answer always differs from the question, so a test can tell a reference that was written
    // back from one that was only visited. The order of the calls is kept in visited.
    int32_t MapInstanceID(int32_t instanceID, uint32_t) override
    {
        visited.push_back(instanceID);
        return instanceID + 1000;
    }
    std::vector<int32_t> visited;
};

TEST_F(ShaderLoadingTest, StoredTexturesKeepTheFirstOfANameAndRemappingVisitsOnlyTheReferences)
{
    Shader* first = NewRegisteredObject<Shader>();
    Shader* second = NewRegisteredObject<Shader>();
    dynamic_array<PPtr<Shader>> dependencies(kMemTempAlloc);
    dependencies.push_back(PPtr<Shader>::FromInstanceID(first->GetInstanceID()));
    dependencies.push_back(PPtr<Shader>::FromInstanceID(second->GetInstanceID()));
    SerializedShader form;
    MakePlaceholderStoredShader(form, "Remap/Shader", 1);
    dynamic_array<uint8_t> bytes = StoredBytesOf(form, &dependencies);
    // Replace the empty texture map and the flag: "_Zeta" twice, "_Alpha" between.
    const int32_t zeta = NewRegisteredObject<Texture2D>()->GetInstanceID();
    const int32_t alpha = NewRegisteredObject<Texture2D>()->GetInstanceID();
    const int32_t laterZeta = NewRegisteredObject<Texture2D>()->GetInstanceID();
    StoredBytes textures;
    // The bytes follow the stored map layout: a pair count, then for each pair a name, a 4-byte
    // file ID and an 8-byte path ID. The instance ID goes into the file ID slot, which is where
    // these reads take it from.
    textures.Put<int32_t>(3);
    for (const auto& [name, id] : {std::pair<const char*, int32_t>{"_Zeta", zeta}, {"_Alpha", alpha}, {"_Zeta", laterZeta}})
        textures.PutString(name).Put<int32_t>(id).Put<int64_t>(0);
    // Written as a 32-bit value, the 1 gives the flag byte followed by its three padding bytes on
    // a little-endian machine.
    textures.Put<int32_t>(1);
    // Cuts the empty map's 4-byte count and the 4 bytes of the padded flag, the last 8 bytes of
    // the object, so that the new map follows the dependencies directly.
    bytes.resize(bytes.size() - 8);
    for (uint8_t byte : textures.Bytes())
        bytes.push_back(byte);
    Shader* read = ReadBack(bytes);
    // A reference into the shader, not a copy: the checks after each remap below look at the
    // shader's current textures through it.
    const ShaderTextureMap& map = read->GetNonModifiableTextures();
    ASSERT_EQ(map.entries.size(), 2u);
    EXPECT_EQ(map.entries[0].first, "_Alpha");
    EXPECT_EQ(map.entries[0].second.GetInstanceID(), alpha);
    EXPECT_EQ(map.entries[1].second.GetInstanceID(), zeta) << "the first pair of a name wins";

    RecordingIDFunctor functor;
    // The second argument turns write-back off. The functor still answers id + 1000, but the
    // answers must be dropped.
    PPtrRemapTransfer look(0, false);
    look.SetGenerateIDFunctor(&functor);
    read->VirtualTransfer(look);
    EXPECT_EQ(functor.visited, (std::vector<int32_t>{first->GetInstanceID(), second->GetInstanceID(), alpha, zeta}))
        << "the dependencies, then the textures in name order";
    EXPECT_EQ(read->GetDependencies()[0].GetInstanceID(), first->GetInstanceID()) << "without write-back every id stays";
    EXPECT_EQ(map.entries[1].second.GetInstanceID(), zeta);

    PPtrRemapTransfer remap(0, true);
    remap.SetGenerateIDFunctor(&functor);
    // The same functor goes on recording, so visited now holds both passes. Only the written-back
    // ids are checked here.
    read->VirtualTransfer(remap);
    EXPECT_EQ(read->GetDependencies()[1].GetInstanceID(), second->GetInstanceID() + 1000);
    EXPECT_EQ(map.entries[0].second.GetInstanceID(), alpha + 1000);
}

TEST_F(ShaderLoadingTest, TheTolerantReaderKeepsAbsentListsAndTheFirstTextureOfAName)
{
    // A stored shader of the name, one dependency and three textures; no
    // parsed form, no platform lists, no baked flag.
    StoredTreeBuilder tree;
    StoredBytes bytes;
    tree.Open("Base", "Shader").String("m_Name");
    bytes.PutString("Tolerant/Shader");
    // Each reference is 12 bytes in the stored layout, a 4-byte file ID and an 8-byte path ID,
    // which the Put calls below have to match.
    auto pptr = [&](const char* name, const char* type) {
        tree.Open(name, type).Leaf("m_FileID", "int", 4).Leaf("m_PathID", "SInt64", 8).Close();
    };
    tree.Open("m_Dependencies", "vector").OpenArray();
    pptr("data", "PPtr<Shader>");
    tree.Close().Close().Align();
    Shader* dependency = NewRegisteredObject<Shader>();
    bytes.Put<int32_t>(1).Put<int32_t>(dependency->GetInstanceID()).Put<int64_t>(0);
    tree.Open("m_NonModifiableTextures", "map").OpenArray().Open("data", "pair").String("first");
    pptr("second", "PPtr<Texture>");
    // Closes the pair, the array and the map in turn. The Close further down ends the shader
    // itself.
    tree.Close().Close().Close();
    const int32_t kept = NewRegisteredObject<Texture2D>()->GetInstanceID();
    const int32_t dropped = NewRegisteredObject<Texture2D>()->GetInstanceID();
    bytes.Put<int32_t>(2).PutString("_MainTex").Put<int32_t>(kept).Put<int64_t>(0);
    bytes.PutString("_MainTex").Put<int32_t>(dropped).Put<int64_t>(0);
    tree.Close();

    Shader* read = NewRegisteredObject<Shader>();
    read->SetName("Tolerant/Shader");
    dynamic_array<PPtr<Shader>> preset(kMemTempAlloc);
    // Three entries stand against one stored. A read that appended would end on 4 and one that
    // kept the old length on 3, so a size of 1 proves the list was replaced.
    preset.resize(3);
    read->SetDependencies(preset);
    {
        StoredLayoutReader layout(tree, bytes);
        read->VirtualTransfer(layout.Reader());
        EXPECT_FALSE(layout.Reader().IsOutOfBounds());
    }
    ASSERT_EQ(read->GetDependencies().size(), 1u) << "the stored count";
    EXPECT_EQ(read->GetDependencies()[0].GetInstanceID(), dependency->GetInstanceID());
    ASSERT_EQ(read->GetNonModifiableTextures().entries.size(), 1u);
    EXPECT_EQ(read->GetNonModifiableTextures().entries[0].second.GetInstanceID(), kept);
    EXPECT_FALSE(read->IsBaked()) << "an absent flag keeps its value";

    // Stored without any list, the shader keeps the ones it has.
    StoredTreeBuilder bare;
    StoredBytes name;
    // The layout now has the name and nothing else. A field missing from the tree leaves the
    // member untouched, so the lists from the first read must survive this one.
    bare.Open("Base", "Shader").String("m_Name").Close();
    name.PutString("Tolerant/Shader");
    {
        StoredLayoutReader layout(bare, name);
        read->VirtualTransfer(layout.Reader());
    }
    EXPECT_EQ(read->GetDependencies().size(), 1u);
    EXPECT_EQ(read->GetNonModifiableTextures().entries.size(), 1u);
}

// A shader the content builder wrote, through every kind that runs at run time.
TEST_F(ShaderLoadingTest, ABuilderWrittenShaderIsReadClonedAndRemapped)
{
    // The two keyword sets, none and "FOG_LINEAR", make two variants of the one pass, which is why
    // two vertex subprograms are expected below.
    const char* const kSource = R"({
        "name": "Built/Shader",
        "properties": [{"name": "_Color", "type": "Color", "default": [1, 0, 0, 1]}],
        "subShaders": [{"tags": {"RenderType": "Opaque", "Queue": "Geometry"}, "passes": [
            {"name": "FORWARD", "tags": {"LightMode": "ForwardBase"}, "keywords": [[], ["FOG_LINEAR"]],
             "program": "#version 300 es\n#ifdef VERTEX\nvoid main() {}\n#endif\n#ifdef FRAGMENT\nvoid main() {}\n#endif\n"}]}]
    })";
    ShaderSource source;
    ContentError error;
    ASSERT_TRUE(ParseShaderSource("built.shader.json", kSource, source, error)) << error.ToString();
    std::vector<uint8_t> written;
    ASSERT_TRUE(WriteShaderAsset(source, written, error)) << error.ToString();
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.insert(bytes.end(), written.data(), written.size());

    Shader* read = ReadBack(bytes);
    ASSERT_NE(read->GetStoredForm(), nullptr);
    EXPECT_FALSE(read->GetProgramBlob().empty()) << "the null device takes the builder's one slice";
    const SerializedSubShader& subShader = read->GetStoredForm()->m_SubShaders[0];
    EXPECT_EQ(subShader.m_Tags.Find(gShaderTagQueue), ShaderTags::TagNameToId("Geometry"));
    ASSERT_EQ(subShader.m_Passes[0].progVertex.m_SubPrograms.size(), 2u);

    // Cloned before parsing: the whole stored form goes, the programs do not.
    ScopedLogCapture log;
    dynamic_array<uint8_t> copy(kMemTempAlloc);
    // The shader has not been awoken, so its stored form is still whole and can be written without
    // the clone message. After a parse the same call would log it and write an empty form.
    ASSERT_TRUE(WriteObjectToBytes(*read, copy, 0));
    EXPECT_EQ(log.Count(), 0u);
    Shader* clone = ReadBack(copy);
    ASSERT_NE(clone->GetStoredForm(), nullptr);
    EXPECT_STREQ(clone->GetName(), "Built/Shader");
    EXPECT_EQ(clone->GetStoredForm()->m_PropInfo.m_Props.size(), 1u);
    EXPECT_EQ(clone->GetStoredForm()->m_SubShaders[0].m_Passes[0].progVertex.m_SubPrograms.size(), 2u);
    EXPECT_EQ(clone->GetStoredForm()->m_SubShaders[0].m_Tags.Find(gShaderTagRenderType), ShaderTags::TagNameToId("Opaque"));
    EXPECT_TRUE(clone->GetProgramBlob().empty());

    RecordingIDFunctor functor;
    PPtrRemapTransfer remap(0, true);
    remap.SetGenerateIDFunctor(&functor);
    clone->VirtualTransfer(remap);
    EXPECT_TRUE(functor.visited.empty()) << "a shader without dependencies or textures holds no references";
}

TEST_F(ShaderLoadingTest, TheRecheckQueueIsFreedAtShutdown)
{
    // The queue takes bare instance IDs, so 7 needs no shader behind it as long as the queue is
    // never processed.
    QueueShaderRecheck(7);
    ASSERT_EQ(GetQueuedShaderRechecks().size(), 1u);
    FreeQueuedShaderRechecks();
    EXPECT_TRUE(GetQueuedShaderRechecks().empty());
    // A capacity of zero shows that the storage was released, not just that the ids were removed.
    EXPECT_EQ(GetQueuedShaderRechecks().capacity(), 0u);
    QueueShaderRecheck(8);
    EXPECT_EQ(GetQueuedShaderRechecks().size(), 1u) << "made again on next use";
    // The queue is global, so the made-up id 8 must not be left for a later test that processes
    // it.
    ClearQueuedShaderRechecks();
}

TEST_F(ShaderLoadingTest, AShaderReferencedBeforeItsAwakeIsParsedByTheReference)
{
    SerializedShader form;
    MakePlaceholderStoredShader(form, "Early/Parsed", 2);
    Shader* read = ReadBack(StoredBytesOf(form));
    // Registering the name is what makes the shader findable before its awake.
    m_Mapper->AddShader(*read);
    ASSERT_TRUE(read->NeedsParse());
    ShaderDependencyList dependencies(kMemTempAlloc);
    // The lookup has to return a shader that is ready to use, so finding one that still needs
    // parsing parses it on the spot.
    EXPECT_EQ(FindShaderForReference(core::string("Early/Parsed"), dependencies, false), read);
    EXPECT_FALSE(read->NeedsParse());
    EXPECT_TRUE(read->IsSupported());
    EXPECT_EQ(read->GetPassCount(), 2);
    // The pointer is kept because a second parse would replace the form. An unchanged pointer
    // after the awake shows that it found nothing left to do.
    const RuntimeShader* parsed = read->GetParsedForm();
    read->AwakeFromLoad(0);
    EXPECT_EQ(read->GetParsedForm(), parsed) << "not parsed twice";
}

TEST_F(ShaderLoadingTest, ARecheckedShaderWithNothingLeftFallsBackToTheDefaultForm)
{
    // The re-check puts a lost shader on the default form, so that form must exist before the
    // queue is processed.
    LoadErrorShader();
    Shader* kept = CreateRuntimeShader("Recheck/Kept", 2);
    Shader* lost = CreateRuntimeShader("Recheck/Lost", 1);
    // Marks every pass of the first subshader as having a program that cannot run, which leaves
    // the re-check nothing to draw with. The other shader is queued unchanged to show that it
    // keeps its form.
    for (Pass* pass : lost->GetParsedFormForChange()->GetSubShader(0).passes)
        pass->state.hasUnsupportedProgram = true;
    QueueShaderRecheck(kept->GetInstanceID());
    QueueShaderRecheck(lost->GetInstanceID());
    ScopedConsoleCapture console;
    ProcessShaderRechecks();
    EXPECT_TRUE(GetQueuedShaderRechecks().empty());
    EXPECT_TRUE(kept->IsSupported());
    EXPECT_EQ(kept->GetPassCount(), 2);
    EXPECT_FALSE(lost->IsSupported());
    EXPECT_EQ(lost->GetParsedForm(), GetDefaultRuntimeShader());
    int32_t index = -1;
    // The default form has no pass to offer for shadow casting, so null is the expected answer and
    // the index is not looked at.
    EXPECT_EQ(lost->GetShadowCasterPassToUse(0, index), nullptr);
}

TEST_F(ShaderLoadingTest, TheLevelOfDetailLimitStartsOnceBeforeTheFirstShader)
{
    // Drops whatever default form earlier tests left, so that the next shader created counts as
    // the first. The limit then goes from 100 to INT_MAX, stays at 150 once set by hand, and
    // returns to INT_MAX after the second cleanup.
    CleanupShaderDefaults();
    SetGlobalMaximumShaderLOD(100);
    // The object itself is not used. Constructing it is what starts the limit.
    NewRegisteredObject<Shader>();
    EXPECT_EQ(GetGlobalMaximumShaderLOD(), INT_MAX) << "the first shader without a default form starts the limit";
    SetGlobalMaximumShaderLOD(150);
    NewRegisteredObject<Shader>();
    EXPECT_EQ(GetGlobalMaximumShaderLOD(), 150) << "started once";
    CleanupShaderDefaults();
    NewRegisteredObject<Shader>();
    EXPECT_EQ(GetGlobalMaximumShaderLOD(), INT_MAX) << "graphics shutdown lets the next start set it again";
}
} // namespace ShaderLoadingTests

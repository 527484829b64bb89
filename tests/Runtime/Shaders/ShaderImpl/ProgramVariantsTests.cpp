// Program variants on the null device: the best match for the enabled
// keywords, cached choices, lazy device programs, variants the device
// cannot run and the pass's retries across its stages.
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/ShaderImpl/Program.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/Support/LogCapture.h"

namespace ProgramVariantsTesting
{
// Two keyword bits that variants are built from. Tests that need a keyword unknown to the variants
// use other bits, such as 40 or 200.
constexpr int32_t kKeywordA = 10;
constexpr int32_t kKeywordB = 11;
// A program type that the null device can create. The test of repeated failure uses type 0
// instead, which it cannot.
constexpr int32_t kNullDeviceProgramType = 4;

ShaderKeywordSet Keys(std::initializer_list<int32_t> bits)
{
    ShaderKeywordSet set;
    for (int32_t bit : bits)
        set.Enable(bit);
    return set;
}

SubProgram* MakeVariant(const ShaderKeywordSet& keys, int32_t programType = kNullDeviceProgramType)
{
    static const uint8_t kCode[] = {'m', 'a', 'i', 'n'};
    return SubProgram::Create("Test/Variants", programType, kCode, sizeof(kCode), nullptr, keys);
}

// Variants are added in the order of the list, so GetVariant(i) matches the i-th key; the expected
// indexes below depend on that. The caller owns the returned reference and has to release it.
Program* MakeProgram(int32_t stage, std::initializer_list<ShaderKeywordSet> keys, int32_t programType = kNullDeviceProgramType)
{
    Program* program = Program::Create(stage, static_cast<int32_t>(keys.size()));
    for (const ShaderKeywordSet& key : keys)
        program->AddVariant(MakeVariant(key, programType));
    return program;
}

size_t CountCalls(GfxDeviceNull& device, const char* op)
{
    size_t count = 0;
    // Searching backward from position 0 can match only at the start of the line, so this is a
    // prefix test and ignores the name further along.
    for (const GfxDeviceCall& call : device.GetLoggedCalls())
        count += std::string(call.line.c_str()).rfind(op, 0) == 0 ? 1 : 0;
    return count;
}

// A keyword that both sets share adds 1, one that only the variant has costs 16, and one that only
// the request has costs nothing. For the request {A} the three variants score 1, 1 - 16 = -15 and
// 0, so {A} wins. For {B, 200} they score -16, -15 and 0, so the variant without keywords wins.
TEST(ProgramVariantScores, BestMatchAsOneTable)
{
    Program* program = MakeProgram(kShaderStageVertex, {Keys({kKeywordA}), Keys({kKeywordA, kKeywordB}), Keys({})});
    // For an empty request both variants score -16, which leaves the order of adding to decide.
    Program* tie = MakeProgram(kShaderStageVertex, {Keys({kKeywordA}), Keys({kKeywordB})});
    struct Case
    {
        const char* what;
        Program* program;
        ShaderKeywordSet request;
        int32_t expected;
    };
    const Case cases[] = {
        {"{A} scores 1", program, Keys({kKeywordA}), 0},
        {"{A, B} scores 2", program, Keys({kKeywordA, kKeywordB}), 1},
        {"{} scores 0, {A} -16", program, Keys({}), 2},
        {"unknown keywords score nothing", program, Keys({kKeywordB, 200}), 2},
        {"a tie goes to the first added", tie, Keys({}), 0},
    };
    for (const Case& c : cases)
    {
        // Starts at a value that is neither an index nor the -1 for "none", so a call that forgot
        // to write the index would show.
        int32_t index = -2;
        EXPECT_EQ(c.program->FindBestVariant(c.request, &index), c.program->GetVariant(c.expected)) << c.what;
        EXPECT_EQ(index, c.expected) << c.what;
    }
    program->AddRemovedKey(Keys({}));
    // With {} removed, the empty request scores -16 for {A} and -32 for {A, B}, so index 0 is the
    // best that is left even though its score is negative.
    int32_t index = -2;
    program->FindBestVariant(Keys({}), &index);
    EXPECT_EQ(index, 0) << "a removed key is skipped";
    Program* empty = Program::Create(kShaderStageVertex);
    EXPECT_EQ(empty->FindBestVariant(Keys({}), &index), nullptr);
    EXPECT_EQ(index, -1);
    program->Release();
    tie->Release();
    empty->Release();
}

// Device programs are created when a variant is first selected, not when it is added, and a
// repeated request is answered from the cache.
TEST_F(GfxDeviceTest, AVariantGetsItsDeviceProgramOnFirstUseAndIsCached)
{
    device().SetLogging(true);
    Program* program = MakeProgram(kShaderStageVertex, {Keys({kKeywordA}), Keys({})});
    SubProgram* first = program->GetVariant(0);
    EXPECT_EQ(first->GetGpuProgram(), nullptr);
    int32_t status = -1;
    EXPECT_EQ(program->SelectVariant(Keys({kKeywordA}), nullptr, status), first);
    EXPECT_EQ(status, kProgramSelectUsable);
    ASSERT_NE(first->GetGpuProgram(), nullptr);
    EXPECT_EQ(first->GetGpuProgram()->GetProgramType(), kNullDeviceProgramType);
    EXPECT_EQ(first->GetCodeSize(), 0u) << "the code goes once the program exists";
    // Selecting one variant must not create programs for the others.
    EXPECT_EQ(program->GetVariant(1)->GetGpuProgram(), nullptr);
    EXPECT_EQ(CountCalls(device(), "CreateGpuProgram"), 1u);

    // A cached choice is returned without scoring, even once its key is removed.
    program->AddRemovedKey(Keys({kKeywordA}));
    EXPECT_EQ(program->SelectVariant(Keys({kKeywordA}), nullptr, status), first);
    EXPECT_EQ(program->GetCachedChoiceCount(), 1u);
    EXPECT_EQ(CountCalls(device(), "CreateGpuProgram"), 1u);

    // Without variants and without a program id there is nothing to choose, and that is fine.
    Program* none = Program::Create(kShaderStageFragment);
    EXPECT_EQ(none->SelectVariant(Keys({}), nullptr, status), nullptr);
    EXPECT_EQ(status, kProgramSelectUsable);
    // A program id without variants means that the stage does expect a program. The same empty
    // selection is therefore reported as unusable this time.
    none->SetGpuProgramID(3);
    EXPECT_EQ(none->SelectVariant(Keys({}), nullptr, status), nullptr);
    EXPECT_EQ(status, kProgramSelectUnusable);

    // Drops the creation lines, so the count below covers just what the two releases destroy. The
    // second variant was never selected and has no device program to destroy.
    device().ClearLog();
    program->Release();
    none->Release();
    EXPECT_EQ(CountCalls(device(), "DestroyGpuProgram"), 1u) << "the one device program goes through the device";
}

TEST_F(GfxDeviceTest, SiblingVariantsShareTheirCodeAndParametersUntilEachIsDone)
{
    static const uint8_t kSiblingCode[] = {'s', 'i', 'b'};
    SubProgram* first = SubProgram::Create("Sibling", 4, kSiblingCode, sizeof(kSiblingCode), nullptr, Keys({kKeywordA}));
    int32_t slots[SubProgram::kInputSlotCount];
    // One slot differs from the rest, so the check on slot 2 can tell copied slots from untouched
    // ones.
    for (int32_t i = 0; i < SubProgram::kInputSlotCount; ++i)
        slots[i] = i == 2 ? 5 : -1;
    first->SetInputSlots(slots);
    first->SetSourceMask(0x5);
    GpuProgramParameters parameters;
    parameters.AddVectorParam("_SiblingTint", 0, 0, GpuProgramParameters::kValueFloat, 4, -1, -1, nullptr);
    parameters.MakeReady();
    first->SetParameters(parameters);
    // The sibling has to be made while the first variant still holds its code. Once the first has
    // its device program the code is gone, and CreateSibling returns null.
    SubProgram* second = first->CreateSibling();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetKeywords(), first->GetKeywords());
    EXPECT_EQ(second->GetInputSlot(2), 5);
    EXPECT_EQ(second->GetSourceMask(), 0x5u);
    EXPECT_STREQ(second->GetShaderName(), "Sibling");

    // Creating the program ends the first variant's use of the shared code but must leave the
    // bytes in place for the sibling, which still has to build its own program.
    first->CreateGpuProgram();
    ASSERT_NE(first->GetGpuProgram(), nullptr);
    EXPECT_EQ(first->GetCodeSize(), 0u);
    EXPECT_EQ(second->GetCodeSize(), sizeof(kSiblingCode)) << "the other keeps the shared code";
    EXPECT_EQ(first->CreateSibling(), nullptr) << "its code is gone";
    EXPECT_EQ(second->GetParameters(), first->GetParameters()) << "one parameter list for both";
    // The first variant goes away while the sibling still uses the parameter list, so the list may
    // be freed only with its last user.
    SubProgram::Destroy(first);
    ASSERT_NE(second->GetParameters(), nullptr);
    EXPECT_EQ(second->GetParameters()->GetValueParams().size(), 1u) << "kept by the one still using it";
    second->CreateGpuProgram();
    EXPECT_NE(second->GetGpuProgram(), nullptr);
    SubProgram::Destroy(second);
}

// A failed creation removes the variant's key, so later selections skip it, also for requests that
// were not made before.
TEST_F(GfxDeviceTest, AVariantTheDeviceCannotMakeIsNeverChosenAgain)
{
    Program* program = MakeProgram(kShaderStageVertex, {Keys({kKeywordA}), Keys({kKeywordA, kKeywordB}), Keys({})});
    // The first program creation after this call fails. It is the one for {A}, the best match of
    // the first request.
    device().FailNthCreation(GfxNullObjectKind::kProgram, 1);
    ShaderKeywordSet failedKey;
    int32_t status = -1;
    EXPECT_EQ(program->SelectVariant(Keys({kKeywordA}), &failedKey, status), nullptr);
    EXPECT_EQ(status, kProgramSelectUnusable);
    EXPECT_EQ(failedKey, Keys({kKeywordA}));
    dynamic_array<ShaderKeywordSet> removed(kMemTempAlloc);
    program->CopyRemovedKeys(removed);
    // A failed selection records both the requested set and the key of the variant that failed.
    // They are equal here, so just one entry may be added.
    EXPECT_EQ(removed.size(), 1u) << "the request and the failed key are the same set";

    // The failure was not cached as a choice, so the same request is scored again. {A} is skipped,
    // {A, B} scores -15 and {} scores 0, which makes index 2 the answer.
    EXPECT_EQ(program->SelectVariant(Keys({kKeywordA}), &failedKey, status), program->GetVariant(2)) << "the next best";
    EXPECT_EQ(status, kProgramSelectUsable);
    // Removal goes by the exact set: {A, B} shares a keyword with the removed {A} and stays
    // available.
    EXPECT_EQ(program->SelectVariant(Keys({kKeywordA, kKeywordB}), nullptr, status), program->GetVariant(1));
    // This request is new, so no cached choice can answer it. Without the removal {A} would win
    // with a score of 1.
    EXPECT_NE(program->SelectVariant(Keys({kKeywordA, 40}), nullptr, status), program->GetVariant(0));
    program->Release();
}

TEST_F(GfxDeviceTest, TwoCreatorsOfOneVariantKeepOneDeviceProgram)
{
    Program* program = MakeProgram(kShaderStageVertex, {Keys({})});
    SubProgram* variant = program->GetVariant(0);
    // Both programs are built before either is installed. This reproduces, on one thread, two
    // creators that each found the variant without a program.
    GpuProgram* made[2] = {variant->BuildGpuProgram(), variant->BuildGpuProgram()};
    ASSERT_NE(made[0], nullptr);
    ASSERT_NE(made[1], nullptr);
    device().SetLogging(true);
    // The second one built is installed first, which shows that the order of installing decides
    // and not the order of building.
    EXPECT_TRUE(variant->InstallGpuProgram(made[1]));
    // On false the variant has already destroyed the losing program, so the caller must not use or
    // destroy it again.
    EXPECT_FALSE(variant->InstallGpuProgram(made[0]));
    EXPECT_EQ(variant->GetGpuProgram(), made[1]);
    EXPECT_EQ(CountCalls(device(), "DestroyGpuProgram"), 1u) << "the slower one is destroyed through the device";
    EXPECT_EQ(variant->BuildGpuProgram(), nullptr) << "nothing more to build";
    program->Release();
}

TEST_F(GfxDeviceTest, ThreadsSelectingAtOnceShareOneCacheOfChoices)
{
    constexpr int kVariantCount = 64;
    Program* program = Program::Create(kShaderStageVertex, kVariantCount);
    for (int i = 0; i < kVariantCount; ++i)
        program->AddVariant(MakeVariant(Keys({i})));
    int32_t status = 0;
    // All device programs are made up front on this thread, so the two threads compete only over
    // scoring and the cache of choices.
    for (int i = 0; i < kVariantCount; ++i)
        program->GetVariant(i)->CreateGpuProgram();

    // Both threads miss, choose and insert, then hit each other's entries.
    std::vector<SubProgram*> chosen[2];
    // Each thread fills a vector of its own, so the program is the one object they share.
    auto select = [program](std::vector<SubProgram*>& out) {
        for (int round = 0; round < 4; ++round)
        {
            for (int i = 0; i < kVariantCount; ++i)
            {
                int32_t threadStatus = 0;
                // Bits 100 to 103 belong to no variant and score nothing, but they make the
                // requests of each round new to the cache. For {5, 100} variant 5 scores 1 and the
                // others score -16.
                out.push_back(program->SelectVariant(Keys({i, 100 + round}), nullptr, threadStatus));
            }
        }
    };
    // std::thread copies its arguments, and the lambda takes a non-const reference, so the vector
    // has to be wrapped in std::ref.
    std::thread other(select, std::ref(chosen[1]));
    select(chosen[0]);
    // The results of the other thread may be read only after the join.
    other.join();
    EXPECT_EQ(chosen[0], chosen[1]);
    EXPECT_EQ(chosen[0][5], program->GetVariant(5));
    // Four rounds of 64 requests give 256 entries. Both threads ask for the same sets, so a count
    // above that would mean that one request was cached twice.
    EXPECT_EQ(program->GetCachedChoiceCount(), static_cast<size_t>(4 * kVariantCount));
    EXPECT_EQ(program->SelectVariant(Keys({7, 101}), nullptr, status), program->GetVariant(7));
    program->Release();
}

TEST_F(GfxDeviceTest, APassSettlesOnVariantsOrGivesUp)
{
    // The queue of rechecks is shared between tests, so it is emptied before and after this one.
    ClearQueuedShaderRechecks();
    const ShaderOwner owner{"Test/Variants", 77};
    SubProgram* variants[ShaderState::kStageCount];
    {
        Pass* pass = Pass::Create(kPassKindNormal);
        Program* vertex = MakeProgram(kShaderStageVertex, {Keys({kKeywordA}), Keys({})});
        Program* fragment = MakeProgram(kShaderStageFragment, {Keys({kKeywordA}), Keys({})});
        pass->state.AddProgram(kShaderStageVertex, vertex);
        pass->state.AddProgram(kShaderStageFragment, fragment);
        // The state keeps its own reference from AddProgram, so the one from creation is given up
        // here. The program stays reachable through pass->state.programs.
        vertex->Release();
        fragment->Release();
        // The fragment stage's best variant cannot be made: both stages fall back to {}.
        device().FailNthCreation(GfxNullObjectKind::kProgram, 2);
        // The vertex program for {A} is the first creation and succeeds; the fragment program for
        // {A} is the second and fails. The key is then dropped in both stages, so the stages do
        // not end up with variants of different keywords.
        EXPECT_EQ(pass->state.SelectVariants(&owner, variants, Keys({kKeywordA})), ShaderState::kSelectUseVariants);
        EXPECT_EQ(variants[kShaderStageVertex]->GetKeywords(), Keys({}));
        EXPECT_EQ(variants[kShaderStageFragment]->GetKeywords(), Keys({}));
        EXPECT_EQ(pass->state.programs[kShaderStageVertex]->GetVariantCount(), 1) << "the removed key is purged in every stage";
        // Falling back to another variant counts as success, so the shader is not queued.
        EXPECT_TRUE(GetQueuedShaderRechecks().empty());
        pass->Release();
    }
    {
        // Every variant fails: after nine retries the pass gives up and the shader is re-checked.
        Pass* pass = Pass::Create(kPassKindNormal);
        Program* vertex = Program::Create(kShaderStageVertex);
        // Twelve variants of a type that cannot be created. The first try and nine retries use up
        // at most ten of them, so the pass stops at its retry limit and not because it ran out of
        // variants.
        for (int i = 0; i < 12; ++i)
            vertex->AddVariant(MakeVariant(Keys({i}), 0));
        pass->state.AddProgram(kShaderStageVertex, vertex);
        vertex->Release();
        ScopedLogCapture quiet;
        EXPECT_EQ(pass->state.SelectVariants(&owner, variants, Keys({1})), ShaderState::kSelectGiveUp);
        ASSERT_EQ(GetQueuedShaderRechecks().size(), 1u);
        // The queue holds the id from the owner passed to SelectVariants.
        EXPECT_EQ(GetQueuedShaderRechecks()[0], 77);
        pass->Release();
    }
    {
        // No vertex variant beside a complete GLSL fragment program: the error shader draws.
        Pass* pass = Pass::Create(kPassKindNormal);
        Program* vertex = Program::Create(kShaderStageVertex);
        vertex->AddVariant(MakeVariant(Keys({kKeywordB})));
        Program* fragment = MakeProgram(kShaderStageFragment, {Keys({})}, 6);
        pass->state.AddProgram(kShaderStageVertex, vertex);
        pass->state.AddProgram(kShaderStageFragment, fragment);
        vertex->Release();
        fragment->Release();
        // Removes the only vertex variant directly, without a failed creation. The vertex program
        // stays in the pass but is empty, and no retry can bring a variant back.
        pass->state.programs[kShaderStageVertex]->PurgeRemovedVariants(dynamic_array<ShaderKeywordSet>(1, Keys({kKeywordB}), kMemTempAlloc));
        EXPECT_EQ(pass->state.SelectVariants(&owner, variants, Keys({})), ShaderState::kSelectUseErrorShader);
        pass->Release();
    }
    ClearQueuedShaderRechecks();
}
} // namespace ProgramVariantsTesting

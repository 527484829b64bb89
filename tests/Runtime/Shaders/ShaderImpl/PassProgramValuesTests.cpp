// The per-stage value streams of a pass's programs in one buffer: each
// stage's stream where its offset says, values from the material before the
// context, and nothing for stages without parameters.
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/ShaderImpl/PassProgramValues.h"
#include "Runtime/Shaders/ShaderImpl/Program.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "tests/Support/GfxDeviceTestFixture.h"

namespace
{
float StageValueX(const dynamic_array<uint8_t>& buffer, size_t offset)
{
    // Header word, then the vector's x.
    float x = 0.0f;
    // Copied byte by byte because an offset into a byte buffer need not be aligned for a float.
    std::memcpy(&x, buffer.data() + offset + 4, 4);
    return x;
}

// With a null name the variant never receives a parameter list, which is a different case from one
// that has an empty list.
SubProgram* MakeStageVariant(const char* vectorName)
{
    static const uint8_t kStageCode[] = {'c'};
    SubProgram* variant = SubProgram::Create("Values", 4, kStageCode, sizeof(kStageCode), nullptr, ShaderKeywordSet());
    if (vectorName)
    {
        GpuProgramParameters params;
        params.AddVectorParam(vectorName, 0, 0, GpuProgramParameters::kValueFloat, 4, -1, -1, nullptr);
        params.MakeReady();
        variant->SetParameters(params);
    }
    return variant;
}
} // namespace

TEST_F(GfxDeviceTest, EachStagesValuesFollowTheOneBeforeInTheBuffer)
{
    BuiltinShaderParamNames::Initialize();
    ShaderPropertySheet material;
    ShaderPropertySheet context;
    material.SetVector(PropertyIDFromName("_PassTint"), Vector4f(1.0f, 0.0f, 0.0f, 0.0f));
    context.SetVector(PropertyIDFromName("_PassTint"), Vector4f(9.0f, 0.0f, 0.0f, 0.0f));
    context.SetVector(PropertyIDFromName("_PassFog"), Vector4f(2.0f, 0.0f, 0.0f, 0.0f));

    // The stages cover four cases: a value from the material, a value from the context alone, no
    // variant at all, and a variant without parameters.
    SubProgram* variants[kPassProgramStageCount] = {MakeStageVariant("_PassTint"), MakeStageVariant("_PassFog"), nullptr,
                                                    MakeStageVariant(nullptr)};
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    // Eight bytes are already in use, so the offsets must count from the start of the buffer and
    // not from where the writing began.
    buffer.resize_zeroed(8);
    PassProgramStages stages;
    WriteGpuProgramParameters(variants, &material, &context, buffer, stages);

    EXPECT_EQ(stages.valueOffsets[0], 8u) << "appended after what the buffer held";
    EXPECT_FLOAT_EQ(StageValueX(buffer, stages.valueOffsets[0]), 1.0f) << "the material wins over the context";
    EXPECT_FLOAT_EQ(StageValueX(buffer, stages.valueOffsets[1]), 2.0f) << "the context fills what the material lacks";
    dynamic_array<uint8_t> alone(kMemTempAlloc);
    // Packs the first stage by itself to learn the length of its stream. The second stage must
    // then start at 8 plus that length, with no gap between them.
    variants[0]->GetParameters()->PrepareValues(&material, &context, alone, 0, nullptr, nullptr);
    EXPECT_EQ(stages.valueOffsets[1], 8u + alone.size());
    EXPECT_EQ(stages.parameters[0], variants[0]->GetParameters());
    // A stage without a variant and one whose variant lacks parameters must look the same to the
    // caller: null entries, and an offset equal to the end of the buffer, since the second stage
    // was the last to write.
    for (int stage = 2; stage < kPassProgramStageCount; ++stage)
    {
        EXPECT_EQ(stages.parameters[stage], nullptr) << stage;
        EXPECT_EQ(stages.programs[stage], nullptr) << stage;
        EXPECT_EQ(stages.valueOffsets[stage], buffer.size()) << "stage " << stage << " adds nothing";
    }
    // The array has null entries, so Destroy is called with null here too.
    for (SubProgram* variant : variants)
        SubProgram::Destroy(variant);
}

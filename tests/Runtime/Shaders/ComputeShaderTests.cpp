#include <gtest/gtest.h>
#include "Runtime/Shaders/ComputeShader.h"
#include "tests/Runtime/Shaders/ShaderTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace
{
TEST_F(ShaderObjectsTest, ComputeShaderRecordsItsCallsInOrderAndRefusesKernelsOutOfRange)
{
    ComputeShader* compute = NewRegisteredObject<ComputeShader>();
    compute->AddKernel("CSMain");
    compute->SetInt(Id("g_Count"), 3);
    compute->SetFloat(Id("g_Scale"), 0.5f);
    compute->SetBuffer(0, Id("data"), 17);
    compute->Dispatch(0, 4, 2, 1);
    ScopedLogCapture capture;
    compute->SetBuffer(1, Id("data"), 17);
    compute->Dispatch(-1, 1, 1, 1);
    ASSERT_EQ(capture.Count(), 2u);
    EXPECT_EQ(capture.Entry(0).message, "Kernel index (1) out of range");
    EXPECT_EQ(capture.Entry(1).message, "Kernel index (-1) out of range");
    EXPECT_EQ(capture.Entry(0).instanceID, compute->GetInstanceID());

    const auto& calls = compute->GetRecordedCalls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].kind, ComputeShader::CallKind::kSetInt);
    EXPECT_EQ(calls[0].kernel, -1);
    EXPECT_EQ(calls[0].intValue, 3);
    EXPECT_EQ(calls[1].kind, ComputeShader::CallKind::kSetFloat);
    EXPECT_EQ(calls[1].floatValue, 0.5f);
    EXPECT_EQ(calls[2].kind, ComputeShader::CallKind::kSetBuffer);
    EXPECT_EQ(calls[2].name, Id("data"));
    EXPECT_EQ(calls[2].bufferID, 17u);
    EXPECT_EQ(calls[3].kind, ComputeShader::CallKind::kDispatch);
    EXPECT_EQ(calls[3].groups[0], 4);
    EXPECT_EQ(calls[3].groups[1], 2);
    compute->ClearRecordedCalls();
    EXPECT_TRUE(compute->GetRecordedCalls().empty());
}
} // namespace

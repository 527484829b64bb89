#pragma once
// Transforms and rect transforms in a scene with a scripting manager over the
// core module and this folder's test image, reached through their managed
// wrappers the way script code reaches them.
#include <cmath>
#include <cstring>
#include "Platform/Kavex/KavexApi.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "managed/CoreModule/CoreTransform.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Runtime/Transform/RectTransformTestSupport.h"
#include "tests/Support/KavexManagerTestSupport.h"
#include "tests/Support/ManagedCallTestSupport.h"

namespace TransformScriptingTests
{
inline constexpr const char kImage[] = "TransformScriptingTests.dll";

// What the listener class of the test image saw: the calls and the last argument.
struct ReapplyListenerLog
{
    int32_t calls = 0;
    QuarnEngine::RectTransform* last = nullptr;
};
ReapplyListenerLog& GetReapplyListenerLog();

inline KavexClass* CoreClass(const char* name)
{
    return KavexClassFromName(KavexFindImage("QuarnEngine.CoreModule.dll"), "QuarnEngine", name);
}

inline QuarnEngine::Vector3 ToManaged(const Vector3f& v)
{
    return QuarnEngine::Vector3{v.x, v.y, v.z};
}
inline Vector3f ToNative(const QuarnEngine::Vector3& v)
{
    return Vector3f(v.x, v.y, v.z);
}
inline Quaternionf ToNative(const QuarnEngine::Quaternion& q)
{
    return Quaternionf(q.x, q.y, q.z, q.w);
}
inline QuarnEngine::Quaternion ToManaged(const Quaternionf& q)
{
    return QuarnEngine::Quaternion{q.x, q.y, q.z, q.w};
}

inline void ExpectNearQuaternion(const Quaternionf& a, const Quaternionf& b, float tolerance = 1e-5f)
{
    // q and -q are the same turn.
    const float sign = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(a.x, sign * b.x, tolerance);
    EXPECT_NEAR(a.y, sign * b.y, tolerance);
    EXPECT_NEAR(a.z, sign * b.z, tolerance);
    EXPECT_NEAR(a.w, sign * b.w, tolerance);
}

class TransformScriptingTest : public RectTransformTest
{
protected:
    void SetUp() override
    {
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        RectTransformTest::SetUp();
        ResetScriptingClassesTablesForTests();
        StartKavexManagerForTests({{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}, {kImage, 0}});
        GetReapplyListenerLog() = ReapplyListenerLog{};
    }
    void TearDown() override
    {
        RectTransformTest::TearDown();
        ResetScriptingClassesTablesForTests();
    }

    static QuarnEngine::TransformApi* Script(Transform* transform)
    {
        return QuarnEngine::Api(static_cast<QuarnEngine::Transform*>(Scripting::ScriptingWrapperFor(transform)));
    }
    static QuarnEngine::RectTransformApi* Script(RectTransform* transform)
    {
        return QuarnEngine::Api(static_cast<QuarnEngine::RectTransform*>(Scripting::ScriptingWrapperFor(transform)));
    }
};
} // namespace TransformScriptingTests

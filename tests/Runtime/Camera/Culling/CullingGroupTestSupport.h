/*
 * Gives culling-group tests a world in which the event calls to scripts can be watched. MakeGroup
 * puts a managed sphere array into a group, Cull runs one manager pass over the groups, and the
 * resulting calls pass through the installed scripting invoker to the recorder, whose list the
 * tests compare. SetUp swaps the global invoker and core class table, so it has to run before a
 * group is made, and TearDown destroys the remaining groups before putting both back. The
 * operators at the end let Google Test compare and print events.
 */
#pragma once
// Culling groups over sphere arrays of the test domain, their "SendEvents"
// calls taken by a recording stand-in behind the fake invoker (every other
// call and every handle goes to the runtime), and a box frustum
// |x|, |y|, |z| <= 10.
#include <gtest/gtest.h>
#include <functional>
#include <initializer_list>
#include <vector>
#include "Platform/Kavex/KavexApi.h"
#include "Runtime/Camera/Culling/CullingGroupManager.h"
#include "Runtime/Graphics/SceneCullingTypes.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingInvoker.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingInvoker_Kavex.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingNativeApi_Kavex.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Runtime/Graphics/RendererTestSupport.h"

// One "SendEvents" call as the stand-in saw it.
struct SentCullingEvents
{
    ScriptingObjectPtr group = nullptr;
    std::vector<CullingGroupEvent> events;
};

class CullingGroupEventRecorder : public ScriptingInvoker
{
public:
    // The address of a static variable serves as the method's identity. It is unique and not null,
    // but it is no real method: it may be compared, never invoked by the runtime.
    static ScriptingMethodPtr SendEventsMethod()
    {
        static int standIn;
        return reinterpret_cast<ScriptingMethodPtr>(&standIn);
    }

    ScriptingObjectPtr Invoke(const ScriptingInvocation& invocation, uint32_t flags, ScriptingExceptionPtr* exception) override
    {
        if (invocation.GetMethod() != SendEventsMethod())
            return GetKavexScriptingInvoker().Invoke(invocation, flags, exception);
        const ScriptingArguments& arguments = invocation.Arguments();
        EXPECT_EQ(arguments.GetCount(), 3);
        EXPECT_EQ(arguments.GetKind(0), ScriptingArguments::kObject);
        EXPECT_EQ(arguments.GetKind(1), ScriptingArguments::kPointer);
        EXPECT_EQ(arguments.GetKind(2), ScriptingArguments::kInt);
        SentCullingEvents call;
        call.group = static_cast<ScriptingObjectPtr>(arguments.GetArgument(0));
        // Pointer and integer arguments are handed over by address, hence the extra dereference
        // here and for the count, while the object argument is the reference itself.
        const auto* events = *static_cast<const CullingGroupEvent* const*>(arguments.GetArgument(1));
        const int32_t count = *static_cast<const int32_t*>(arguments.GetArgument(2));
        // The events are copied before onCall runs, because onCall may destroy the group that is
        // sending them.
        call.events.assign(events, events + count);
        calls.push_back(call);
        if (onCall)
            onCall();
        // The exception argument is left untouched, so the call reports no exception of its own.
        return nullptr;
    }
    void LogException(ScriptingExceptionPtr exception) override { GetKavexScriptingInvoker().LogException(exception); }
    void AttachThread(int32_t attachValue) override { GetKavexScriptingInvoker().AttachThread(attachValue); }
    int64_t NewGCHandle(ScriptingObjectPtr object, bool weak) override { return GetKavexScriptingInvoker().NewGCHandle(object, weak); }
    void FreeGCHandle(int64_t handle) override { GetKavexScriptingInvoker().FreeGCHandle(handle); }
    ScriptingObjectPtr GetGCHandleTarget(int64_t handle) override { return GetKavexScriptingInvoker().GetGCHandleTarget(handle); }

    // In the order of sending. The list grows over several passes until a test clears it.
    std::vector<SentCullingEvents> calls;
    // Runs after each recorded call (what the script does meanwhile).
    std::function<void()> onCall;
};

class CullingGroupTest : public RendererWorldTest
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // the scripting domain.
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        RendererWorldTest::SetUp();
        m_SavedCore = gCoreScriptingClasses;
        // The table starts from its defaults and gets only the SendEvents entry, which is all that
        // these tests fill in.
        m_Core = CoreScriptingClasses{};
        m_Core.CullingGroup_SendEvents = CullingGroupEventRecorder::SendEventsMethod();
        gCoreScriptingClasses = &m_Core;
        SetScriptingInvoker(&m_Recorder);
        // The manager is shared by all tests in the process, and the expected slots and call
        // counts hold only if it starts empty.
        ASSERT_TRUE(GetCullingGroupManager().GetGroups().empty());
    }
    void TearDown() override
    {
        // The list is read again on each turn because every destruction shrinks it.
        while (!GetCullingGroupManager().GetGroups().empty())
            DestroyCullingGroup(GetCullingGroupManager().GetGroups().back());
        // The recorder is a member of the fixture, so the global invoker must stop pointing to it
        // before the fixture is destroyed.
        ResetScriptingInvoker();
        gCoreScriptingClasses = m_SavedCore;
        RendererWorldTest::TearDown();
    }

    static KavexClass* CoreClass(const char* name)
    {
        return KavexClassFromName(KavexFindImage("QuarnEngine.CoreModule.dll"), "QuarnEngine", name);
    }
    // A managed array of (centre, radius) spheres.
    static ScriptingArrayPtr Spheres(std::initializer_list<Vector4f> spheres)
    {
        // The array is filled with unit spheres first, and then each element is overwritten from
        // the list.
        ScriptingArrayPtr array = Spheres(static_cast<uint32_t>(spheres.size()));
        Vector4f* elements = Scripting::GetScriptingArrayStart<Vector4f>(array);
        for (const Vector4f& sphere : spheres)
            *elements++ = sphere;
        return array;
    }
    // count unit spheres at the origin.
    static ScriptingArrayPtr Spheres(uint32_t count)
    {
        // The element size must be that of four floats, or SetBoundingSpheres refuses the array.
        ScriptingArrayPtr array = Scripting::NewScriptingArray(CoreClass("Vector4"), sizeof(Vector4f), count);
        Vector4f* elements = Scripting::GetScriptingArrayStart<Vector4f>(array);
        for (uint32_t i = 0; i < count; ++i)
            elements[i] = Vector4f(0.0f, 0.0f, 0.0f, 1.0f);
        return array;
    }
    // A group with a managed wrapper, targeting the camera, over all of the spheres.
    static CullingGroup* MakeGroup(int32_t camera, ScriptingArrayPtr spheres, ScriptingObjectPtr* wrapper = nullptr)
    {
        ScriptingObjectPtr managed = reinterpret_cast<ScriptingObjectPtr>(KavexObjectNew(CoreClass("CullingGroup")));
        if (wrapper)
            *wrapper = managed;
        CullingGroup* group = CreateCullingGroup(managed);
        group->SetTargetCamera(camera);
        // With a null array nothing is set, and the group stays without spheres.
        if (spheres)
            group->SetBoundingSpheres(spheres, static_cast<int32_t>(Scripting::GetScriptingArrayLength(spheres)));
        return group;
    }
    // The six planes of the box |x|, |y|, |z| <= 10.
    static SceneCullingParameters BoxFrustum()
    {
        SceneCullingParameters parameters;
        // The normals point into the box, so a sphere counts as inside until it lies wholly behind
        // a plane. At x = 11 with radius 1 the distance to the plane facing -x is -11 + 10 = -1,
        // just touching.
        const Vector3f normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
        for (int i = 0; i < 6; ++i)
            parameters.cullingPlanes[i] = Plane(normals[i], 10.0f);
        parameters.cullingPlaneCount = 6;
        return parameters;
    }
    // One pass of the camera, the culling on this thread.
    void Cull(int32_t camera, const SceneCullingParameters& parameters)
    {
        CullingOutput output;
        // The null queue keeps the work on the calling thread, and a default fence gives nothing
        // to wait for. The states are therefore final when this returns.
        GetCullingGroupManager().CullAndSendEventsOnQueue(nullptr, parameters, camera, output, JobFence());
    }
    void Cull(int32_t camera) { Cull(camera, BoxFrustum()); }

    CullingGroupEventRecorder m_Recorder;
    CoreScriptingClasses m_Core{};
    CoreScriptingClasses* m_SavedCore = nullptr;
};

// This stands in the same namespace as CullingGroupEvent so that the comparison of std::vector can
// find it by argument-dependent lookup.
inline bool operator==(const CullingGroupEvent& a, const CullingGroupEvent& b)
{
    return a.index == b.index && a.previousState == b.previousState && a.currentState == b.currentState;
}

inline std::ostream& operator<<(std::ostream& out, const CullingGroupEvent& e)
{
    // The casts print the states as numbers; a uint8_t would be written as a character.
    return out << "{" << e.index << ", " << int(e.previousState) << ", " << int(e.currentState) << "}";
}

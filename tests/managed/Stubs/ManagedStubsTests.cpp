// Every class and method of the stub list is found through the scripting
// manager's lookups, nested paths included, and quietly.
#include <gtest/gtest.h>
#include <string>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/KavexManager.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/KavexManagerTestSupport.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
// One line of the stub list, used for both kinds. In a class row path holds the outer classes and
// may be empty, and name is the class; in a method row path is the full class path and name is the
// method.
struct Row
{
    const char* assembly;
    const char* nameSpace;
    const char* path;
    const char* name;
};

// The list file is a run of macro calls, included once per table. For this first pass a class line
// expands to an initialiser and a method line to nothing, so the table holds classes alone.
#define QUARN_STUB_CLASS(assembly, nameSpace, outerPath, name) {assembly, nameSpace, outerPath, name},
#define QUARN_STUB_METHOD(assembly, nameSpace, classPath, name)
const Row kClasses[] = {
#include "managed/Stubs/ManagedStubList.def"
};
#undef QUARN_STUB_METHOD
#undef QUARN_STUB_CLASS

// The second pass swaps the two roles to collect the methods. The #undef lines before it are
// needed because a macro may not be defined again with a different body.
#define QUARN_STUB_CLASS(assembly, nameSpace, outerPath, name)
#define QUARN_STUB_METHOD(assembly, nameSpace, classPath, name) {assembly, nameSpace, classPath, name},
const Row kMethods[] = {
#include "managed/Stubs/ManagedStubList.def"
};
#undef QUARN_STUB_METHOD
#undef QUARN_STUB_CLASS

// The player's module set: the façade, then every module flagged for the
// class lookups' fallback.
const KavexManagerTestAssembly kModuleAssemblies[] = {
    {"QuarnEngine.dll", 0},
    {"QuarnEngine.CoreModule.dll", 2},
    {"QuarnEngine.AudioModule.dll", 2},
    {"QuarnEngine.UIModule.dll", 2},
    {"QuarnEngine.VRModule.dll", 2},
    {"QuarnEngine.IMGUIModule.dll", 2},
    {"QuarnEngine.PhysicsModule.dll", 2},
    {"QuarnEngine.TextRenderingModule.dll", 2},
    {"QuarnEngine.QuarnWebRequestModule.dll", 2},
    {"QuarnEngine.GameCenterModule.dll", 2},
    {"QuarnEngine.Physics2DModule.dll", 2},
    {"QuarnEngine.InputModule.dll", 2},
    {"QuarnEngine.InputLegacyModule.dll", 2},
    {"QuarnEngine.QuarnAnalyticsModule.dll", 2},
    {"QuarnEngine.AnimationModule.dll", 2},
    {"QuarnEngine.XRModule.dll", 2},
};

class ManagedStubsTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        // The domain comes first, since the manager started at the end of this function works on
        // it. If it is missing, the assertion returns before the rest of the setup and the test
        // body is skipped.
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        ObjectModelTest::SetUp();
        StartKavexManagerForTests(kModuleAssemblies);
    }
};

TEST_F(ManagedStubsTest, EveryRowIsFoundQuietly)
{
    // The player loop's markers alone are well over a hundred rows.
    ASSERT_GT(sizeof(kClasses) / sizeof(kClasses[0]), 120u);
    // Opened before the first lookup, so that whatever the OrError lookups log about a row is
    // counted. A row that is found but leaves a message on the way therefore still fails the test.
    ScopedLogCapture capture;
    for (const Row& row : kClasses)
    {
        // A nested class is looked up as outer path, slash, name: path "A" with name "B" gives
        // "A/B". With an empty path the name stands alone, without a leading slash.
        const std::string path = row.path[0] ? std::string(row.path) + "/" + row.name : std::string(row.name);
        ScriptingClassPtr klass = CommonScriptingClasses::GetClassOrError(row.assembly, row.nameSpace, path.c_str());
        ASSERT_NE(klass, nullptr) << row.assembly << " " << row.nameSpace << "." << path;
        // The class reports its innermost name only, so it is compared with the row's name and not
        // with the joined path.
        EXPECT_STREQ(Scripting::GetClassName(klass), row.name);
    }
    for (const Row& row : kMethods)
    {
        // The row's path already names the whole class, so nothing is joined here. EXPECT lets the
        // loop go on, and one run lists all the missing methods.
        EXPECT_NE(CommonScriptingClasses::GetMethodOrError(row.assembly, row.nameSpace, row.path, row.name), nullptr)
            << row.nameSpace << "." << row.path << "." << row.name;
    }
    // Read at this point, the count covers the two loops and not the lookups further down.
    EXPECT_EQ(capture.Count(), 0u);

    // Stub methods run and return nothing.
    ScriptingMethodPtr method =
        CommonScriptingClasses::GetMethod("QuarnEngine.CoreModule.dll", "QuarnEngine", "Display", "FireDisplaysUpdated");
    ASSERT_NE(method, nullptr);
    ScriptingExceptionPtr exception = nullptr;
    // The method is static and takes nothing, hence the null target and the zero count. A null
    // result could also come from a throw, so the exception is checked separately.
    EXPECT_EQ(Scripting::InvokeMethod(method, nullptr, nullptr, 0, &exception, 0), nullptr);
    EXPECT_EQ(exception, nullptr);
    // Built classes are kept, not shadowed by stubs.
    EXPECT_EQ(CommonScriptingClasses::GetClass("QuarnEngine.CoreModule.dll", "QuarnEngine", "Object"),
              Scripting::GetClassFromName(KavexFindImage("QuarnEngine.CoreModule.dll"), "QuarnEngine", "Object"));
}

// Checks both sides of a class's move out of the list: no stub row may carry its name any longer,
// and its module must hold a class that has a real member. Either check alone would let a
// half-done move pass.
TEST_F(ManagedStubsTest, TheClassesThatLeftTheListAreTheirModulesOwnWithTheirMembers)
{
    const struct
    {
        const char* assembly;
        const char* nameSpace;
        const char* name;
        const char* member; // a method or field the class has of its own
    } classes[] = {
        {"QuarnEngine.AnimationModule.dll", "QuarnEngine.Animations", "AnimationClipPlayable", "get_Null"},
        {"QuarnEngine.AnimationModule.dll", "QuarnEngine.Animations", "AnimationLayerMixerPlayable", "get_Null"},
        {"QuarnEngine.AnimationModule.dll", "QuarnEngine.Animations", "AnimationMixerPlayable", "get_Null"},
        {"QuarnEngine.AnimationModule.dll", "QuarnEngine.Animations", "AnimationMotionXToDeltaPlayable", "get_Null"},
        {"QuarnEngine.AnimationModule.dll", "QuarnEngine.Animations", "AnimationOffsetPlayable", "get_Null"},
        {"QuarnEngine.AnimationModule.dll", "QuarnEngine.Animations", "AnimationPosePlayable", "get_Null"},
        {"QuarnEngine.AnimationModule.dll", "QuarnEngine.Animations", "AnimationRemoveScalePlayable", "get_Null"},
        {"QuarnEngine.AnimationModule.dll", "QuarnEngine.Animations", "AnimatorControllerPlayable", "SetHandle"},
        {"QuarnEngine.AnimationModule.dll", "QuarnEngine.Animations", "AnimationPlayableOutput", "GetHandle"},
        {"QuarnEngine.AnimationModule.dll", "QuarnEngine", "AnimatorOverrideController", "OnInvalidateOverrideController"},
        {"QuarnEngine.AnimationModule.dll", "QuarnEngine", "HumanBone", "m_BodyPartName"},
        {"QuarnEngine.AnimationModule.dll", "QuarnEngine", "SkeletonBone", "m_ParentTransformName"},
        {"QuarnEngine.CoreModule.dll", "QuarnEngine.Playables", "ScriptPlayableOutput", "GetHandle"},
        {"QuarnEngine.CoreModule.dll", "QuarnEngine.Playables", "INotificationReceiver", "OnNotify"},
        {"QuarnEngine.CoreModule.dll", "QuarnEngine.Experimental.Playables", "TexturePlayableOutput", "GetHandle"},
        {"QuarnEngine.CoreModule.dll", "QuarnEngine", "PreloadData", "PreloadDataDontStripMe"},
        {"QuarnEngine.CoreModule.dll", "QuarnEngine", "LowerResBlitTexture", "LowerResBlitTextureDontStripMe"},
        {"QuarnEngine.CoreModule.dll", "QuarnEngine", "Resolution", "get_refreshRate"},
        {"QuarnEngine.CoreModule.dll", "QuarnEngine.Experimental.U2D", "SpriteBone", "m_ParentId"},
        {"QuarnEngine.AudioModule.dll", "QuarnEngine.Audio", "AudioPlayableOutput", "GetHandle"},
    };
    for (const auto& c : classes)
    {
        // The message of the row check below does not say which class it is about; the trace adds
        // the name.
        SCOPED_TRACE(c.name);
        // Assembly and outer path are left out of the comparison, so a row for the same class
        // under another assembly counts as well. The std::string conversions make it compare text
        // and not pointers.
        for (const Row& row : kClasses)
            EXPECT_FALSE(std::string(row.name) == c.name && std::string(row.nameSpace) == c.nameSpace) << "still a stub row";
        // Searches the named image directly and not through the manager, so a class that lives in
        // another module is not accepted in its place.
        ScriptingClassPtr klass = Scripting::GetClassFromName(KavexFindImage(c.assembly), c.nameSpace, c.name);
        ASSERT_NE(klass, nullptr);
        // The member is tried as a method first and then as a field, so one table can hold both a
        // getter such as get_refreshRate and a field such as m_ParentId.
        EXPECT_TRUE(Scripting::GetMethod(klass, c.member) || KavexClassGetFieldFromName(klass, c.member)) << c.member;
    }
}
} // namespace

// StackTraceUtility over the runtime's method stack and its exception objects.
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "managed/corlib/CorlibTypes.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"

namespace StackTraceUtilityTests
{
// Runs the managed StackTraceUtility class by name and compares the text it makes from live
// stacks, exception chains and raw traces. Probe builds a known two-frame stack, Outer calling
// Inner, and Inner leaves its findings in two globals for the test to read afterwards. The other
// tests feed tables of inputs through ScriptingInvocation and turn results or raised exceptions
// into strings, so that one comparison covers both. The project folder is set on the utility class
// and outlasts a call, so the test that sets it also clears it.
ScriptingClassPtr Utility()
{
    return Scripting::GetClassFromName(KavexFindImage("QuarnEngine.CoreModule.dll"), "QuarnEngine", "StackTraceUtility");
}

// Null becomes "(null)", which keeps a missing string apart from an empty one in the comparisons.
std::string Text(KavexObject* string)
{
    return string ? Scripting::ScriptingStringToCoreString(static_cast<KavexString*>(string)).c_str() : "(null)";
}

std::string ClassOf(KavexObject* object)
{
    return object ? KavexClassGetName(KavexObjectGetClass(object)) : "(none)";
}

// What the innermost probe frame saw of the stack.
std::string gFormattedInInner;
// Filled in the same Inner call as the formatted text, so both describe the same stack and can be
// held against one expected value.
std::string gExtractedInInner;

struct Probe : KavexObject
{
    static void Inner()
    {
        KavexObject* thrown = nullptr;
        // The trace is captured inside Inner, while the Inner and Outer frames are both still on
        // the stack.
        void* formatArguments[] = {CorlibCaptureStackTrace(0)};
        gFormattedInInner = Text(KavexRuntimeInvoke(FindKavexMethod(Utility(), "FormatStackTrace"), nullptr,
                                                    formatArguments, &thrown));
        gExtractedInInner =
            Text(KavexRuntimeInvoke(FindKavexMethod(Utility(), "ExtractStackTrace"), nullptr, nullptr, &thrown));
    }
    // The parameters go unused; they are there so that the formatted frame has a parameter list to
    // show, "(Int32, String)".
    static void Outer(int32_t, KavexString*)
    {
        KavexObject* thrown = nullptr;
        // Inner is entered through the runtime rather than by a plain C++ call, so that the
        // runtime has a frame for it to report.
        KavexRuntimeInvoke(FindKavexMethod(gKavexClassSlot<Probe>, "Inner"), nullptr, nullptr, &thrown);
    }
};

class StackTraceUtilityTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NE(EnsureKavexTestDomain(), nullptr); }
};

TEST_F(StackTraceUtilityTest, FormatsOneLinePerFrameInnermostFirst)
{
    int32_t number = 3;
    // The integer is passed by address and the string as the object itself, which is how
    // KavexRuntimeInvoke takes value and reference arguments.
    void* arguments[] = {&number, KavexStringNew("x")};
    KavexObject* thrown = nullptr;
    KavexRuntimeInvoke(FindKavexMethod(gKavexClassSlot<Probe>, "Outer"), nullptr, arguments, &thrown);
    ASSERT_EQ(thrown, nullptr);
    // Each frame reads namespace, class, colon, method and short parameter type names, and ends in
    // a newline, the last one included. A method without parameters still gets "()".
    const std::string expected = "StackTraceUtilityTests.Probe:Inner ()\n"
                                 "StackTraceUtilityTests.Probe:Outer (Int32, String)\n";
    EXPECT_EQ(gFormattedInInner, expected);
    // ExtractStackTrace leaves its own frame out.
    EXPECT_EQ(gExtractedInInner, expected);

    ScriptingInvocation format(Utility(), "FormatStackTrace");
    // The exception is expected, so it is collected through the pointer given to InvokeChecked
    // instead of being logged.
    format.logException = false;
    format.Arguments().AddObject(nullptr);
    ScriptingExceptionPtr refused = nullptr;
    format.InvokeChecked(&refused);
    EXPECT_EQ(ClassOf(refused), "ArgumentNullException");
}

TEST_F(StackTraceUtilityTest, RuntimeFramesAreTheRuntimesAndTheEnginesNamespaces)
{
    const int32_t boxedNumber = 7;
    // Each argument is paired with "true", "false" or the class of the exception it raises.
    // "Systemic.Thing" starts with the letters of "System" yet is no runtime frame, so the match
    // has to take in the whole namespace name. An empty or null line answers false, while an
    // object that is not a string raises.
    const std::pair<KavexObject*, const char*> cases[] = {
        {KavexStringNew("System.String:Concat (String, String)"), "true"},
        {KavexStringNew("QuarnEngine.Debug:Log (Object)"), "true"},
        {KavexStringNew("QuarnEngineInternal.Input:Poll ()"), "true"},
        {KavexStringNew("Kavex.Runtime:Invoke ()"), "true"},
        {KavexStringNew("Microsoft.Win32:Call ()"), "true"},
        {KavexStringNew("Game.Player:Update ()"), "false"},
        {KavexStringNew("Systemic.Thing:Run ()"), "false"},
        {KavexStringNew(""), "false"},
        {nullptr, "false"},
        {KavexValueBox(gKavexClassSlot<int32_t>, &boxedNumber), "InvalidCastException"},
    };
    for (const auto& [line, expected] : cases)
    {
        ScriptingInvocation isRuntime(Utility(), "IsRuntimeFrame");
        isRuntime.logException = false;
        isRuntime.Arguments().AddObject(line);
        ScriptingExceptionPtr thrown = nullptr;
        KavexObject* result = isRuntime.InvokeChecked(&thrown);
        // The result is unboxed only when nothing was thrown, since a failed call leaves no boxed
        // bool to read.
        const std::string answer =
            thrown ? ClassOf(thrown) : (*static_cast<bool*>(KavexObjectUnbox(result)) ? "true" : "false");
        // The line is printed only if the call succeeded, because Text casts to a string and the
        // boxed integer is not one.
        EXPECT_EQ(answer, expected) << (line && !thrown ? Text(line) : "");
    }
}

// Builds an exception that was never thrown, so its trace and inner exception are written straight
// into the fields. Both may be null, and the name is looked up in corlib's System namespace.
KavexException* MakeException(const char* name, const char* message, const char* trace, KavexException* inner)
{
    auto* exception =
        static_cast<KavexException*>(KavexExceptionFromNameMessage(KavexGetCorlib(), "System", name, message));
    exception->m_StackTrace = trace ? KavexStringNew(trace) : nullptr;
    exception->m_InnerException = inner;
    return exception;
}

TEST_F(StackTraceUtilityTest, ExceptionChainGivesTheInnermostDescriptionAndRethrowLines)
{
    struct Case
    {
        KavexObject* exception;
        const char* message; // or the class of what the extraction throws
        // Null marks a case that must be refused; message then holds the class of the exception
        // instead of a text.
        const char* stackTrace;
    };
    KavexException* inner = MakeException("ArgumentException", "bad argument", "Game.Inner:Run ()", nullptr);
    // In the first case the description comes from the inner exception. The trace starts with the
    // inner frames, then names the outer exception on a "Rethrow as" line, then gives the outer
    // frames, each part ending in a newline.
    const Case cases[] = {
        {MakeException("InvalidOperationException", "outer", "Game.Outer:Call ()", inner), "ArgumentException: bad argument",
         "Game.Inner:Run ()\nRethrow as InvalidOperationException: outer\nGame.Outer:Call ()\n"},
        // A blank message leaves the type name alone; no own trace accumulates nothing.
        {MakeException("NullReferenceException", " \t", nullptr, nullptr), "NullReferenceException", "\n"},
        {nullptr, "ArgumentException", nullptr},
        {KavexStringNew("not an exception"), "ArgumentException", nullptr},
    };
    // Collects the messages of the two refused cases, the null argument and the object of the
    // wrong type, for the comparison after the loop.
    std::string refusalMessages[2];
    int refusals = 0;
    for (const Case& test : cases)
    {
        ScriptingStringPtr message = nullptr;
        ScriptingStringPtr stackTrace = nullptr;
        ScriptingInvocation extract(Utility(), "ExtractStringFromExceptionInternal");
        extract.logException = false;
        extract.Arguments().AddObject(test.exception);
        // The call writes its two results through these addresses, so both variables must live
        // until it returns.
        extract.Arguments().AddOutArgument(&message);
        extract.Arguments().AddOutArgument(&stackTrace);
        ScriptingExceptionPtr thrown = nullptr;
        extract.InvokeChecked(&thrown);
        if (!test.stackTrace)
        {
            EXPECT_EQ(ClassOf(thrown), test.message);
            // The bound keeps a further refused case from writing past the array; the count check
            // after the loop would then still see 2.
            if (thrown && refusals < 2)
                refusalMessages[refusals++] = Text(static_cast<KavexException*>(thrown)->m_Message);
            continue;
        }
        ASSERT_EQ(thrown, nullptr) << test.message;
        EXPECT_EQ(Text(message), test.message);
        EXPECT_EQ(Text(stackTrace), test.stackTrace);
    }
    ASSERT_EQ(refusals, 2);
    // Both refusals have the same class, so only their messages tell null from a wrong type.
    EXPECT_NE(refusalMessages[0], refusalMessages[1]);
}
std::string Postprocess(const char* trace, bool strip)
{
    ScriptingInvocation postprocess(Utility(), "PostprocessStacktrace");
    postprocess.logException = false;
    postprocess.Arguments().AddObject(trace ? KavexStringNew(trace) : nullptr);
    postprocess.Arguments().AddBoolean(strip);
    ScriptingExceptionPtr thrown = nullptr;
    KavexObject* result = postprocess.InvokeChecked(&thrown);
    // An exception comes back as "threw" and its class name, so an unexpected one fails the
    // caller's text comparison and shows what it was.
    return thrown ? "threw " + ClassOf(thrown) : Text(result);
}

// The folder stays set for later Postprocess calls until it is replaced; null removes it.
void SetProjectFolder(const char* folder)
{
    ScriptingInvocation set(Utility(), "SetProjectFolder");
    set.logException = false;
    set.Arguments().AddObject(folder ? KavexStringNew(folder) : nullptr);
    set.InvokeChecked();
}

TEST_F(StackTraceUtilityTest, PostprocessingCleansTracesAndStripsTheEnginesFrames)
{
    struct Case
    {
        const char* trace;
        bool strip;
        const char* expected;
    };
    const Case cases[] = {
        {nullptr, true, ""},
        {"", false, ""},
        // Lines are trimmed, blank ones and runtime wrappers left out.
        {"  Game.A:Run ()  \r\n\n   \n(wrapper managed-to-native) Game.A:Native ()\nGame.B:Go ()", false,
         "Game.A:Run ()\nGame.B:Go ()\n"},
        // A runtime frame reads like a formatted one, the project folder left out, backslashes as slashes.
        {"at Game.A.Run () [0x0001f] in C:\\Proj\\Assets\\A.cs:12", false, "Game.A.Run () (at Assets/A.cs:12)\n"},
        {"at Game.A.Run () [0x00000] in <filename unknown>:0", false, "Game.A.Run ()\n"},
        // The logging machinery's own frames never show.
        {"QuarnEngine.DebugLogHandler:LogFormat (LogType)\nQuarnEngine.Logger:Log (Object)\n"
         "QuarnEngine.StackTraceUtility:ExtractStackTrace ()\nGame.A:Run ()",
         false, "Game.A:Run ()\n"},
        // Not stripping keeps engine frames and what follows the end marker.
        {"QuarnEngine.Debug:Log (Object)\nSystem.A:B ()\nSystem.C:D () (at x.cs:1)\nGame.A:Run ()\n"
         "--- End of stack trace from previous location ---\nGame.B:Go ()",
         false,
         "QuarnEngine.Debug:Log (Object)\nSystem.A:B ()\nSystem.C:D () (at x.cs:1)\nGame.A:Run ()\n"
         "--- End of stack trace from previous location ---\nGame.B:Go ()\n"},
        // Stripping: Debug's entry points go, of a run of engine frames only the last stays, without
        // its file, and the trace ends at the end marker.
        {"QuarnEngine.Debug:Log (Object)\nSystem.A:B ()\nSystem.C:D () (at x.cs:1)\nGame.A:Run ()\n"
         "--- End of stack trace from previous location ---\nGame.B:Go ()",
         true, "System.C:D ()\nGame.A:Run ()\n"},
    };
    // With this folder, "C:\Proj\Assets\A.cs:12" is cut to "Assets/A.cs:12", as the table expects.
    SetProjectFolder("C:\\Proj\\");
    for (const Case& test : cases)
        EXPECT_EQ(Postprocess(test.trace, test.strip), test.expected) << (test.trace ? test.trace : "(null)");
    // Without a folder the path stays whole, but its backslashes still become slashes. This also
    // keeps the setting from reaching later tests.
    SetProjectFolder(nullptr);
    EXPECT_EQ(Postprocess("at Game.A.Run () [0x0001f] in C:\\Proj\\A.cs:12", false), "Game.A.Run () (at C:/Proj/A.cs:12)\n");
}
} // namespace StackTraceUtilityTests

// The namespace and class name registered here are the ones the expected frame lines print, so a
// change has to be made in both places.
KX_CLASS("StackTraceUtilityTests.dll", "StackTraceUtilityTests", "Probe", StackTraceUtilityTests::Probe, KavexObject)
    KX_STATIC(Inner)
    KX_STATIC(Outer)
KX_END()

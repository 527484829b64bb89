// The input modules' forced-activation flag is read from its former names.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "managed/ui/events/StandaloneInputModule.h"
#include "managed/ui/events/TouchInputModule.h"
#include "Modules/JSONSerialize/Public/JSONRead.h"
#include "Modules/JSONSerialize/Public/JSONWrite.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Modules/ModuleList.h"
#include "tests/managed/ui/UITestSupport.h"

namespace UITests
{
namespace UI = QuarnEngine::UI;

namespace
{
// The module stored with its flag renamed and set, read back into a fresh one.
template <class Module>
bool ReadsForcedFlagFrom(const char* formerName)
{
    // The stored module is fully constructed, so the text written from it holds the flag's
    // default, which the search for "false" further down relies on.
    Module* stored = reinterpret_cast<Module*>(Scripting::NewObjectConstructedLogged(gKavexClassSlot<Module>));
    JSONWrite writer(0);
    writer.TransferManagedObject(stored, KavexObjectGetClass(stored));
    core::string written;
    writer.OutputToString(written, false);
    std::string text(written.c_str(), written.size());
    // The quotes are part of the search, so a longer key that merely contains this name does not
    // match.
    const std::string current = "\"m_ForceModuleActive\"";
    const size_t at = text.find(current);
    EXPECT_NE(at, std::string::npos) << text;
    // EXPECT_NE records a failure but goes on, and replace with npos would throw, so the function
    // leaves here.
    if (at == std::string::npos)
        return false;
    text.replace(at, current.size(), std::string("\"") + formerName + "\"");
    // Searching from the renamed key finds the flag's own value and not a "false" of an earlier
    // field.
    const size_t value = text.find("false", at);
    EXPECT_NE(value, std::string::npos) << text;
    if (value == std::string::npos)
        return false;
    text.replace(value, std::strlen("false"), "true");

    // A second object, whose flag starts out false, so a true at the end can only have come from
    // the text.
    Module* read = reinterpret_cast<Module*>(Scripting::NewObjectConstructedLogged(gKavexClassSlot<Module>));
    JSONRead reader(text.c_str(), 0);
    EXPECT_FALSE(reader.HasParseError()) << text;
    reader.TransferManagedObject(read, KavexObjectGetClass(read));
    return read->m_ForceModuleActive;
}
} // namespace

TEST_F(UITest, TheInputModulesReadTheirForcedFlagFromItsFormerName)
{
    JSONSerializeModuleStartup();
    // Invoked after the module's startup, as a callback registered during startup is reached only
    // by a later call.
    GlobalCallbacks::Get().scriptingManagerReady.Invoke();
    EXPECT_TRUE(ReadsForcedFlagFrom<UI::StandaloneInputModule>("m_AllowActivationOnMobileDevice"));
    EXPECT_TRUE(ReadsForcedFlagFrom<UI::TouchInputModule>("m_AllowActivationOnStandalone"));
    // The text says true here as well, but under a name this class does not know, so the flag
    // keeps its default.
    EXPECT_FALSE(ReadsForcedFlagFrom<UI::TouchInputModule>("m_AllowActivationOnMobileDevice")) << "only its own former name";
    JSONSerializeModuleShutdown();
}
} // namespace UITests

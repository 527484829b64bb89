#pragma once
// The fixture of the JSON script-field tests: the test classes' assembly and
// style, and script objects written to and read from JSON text.
#include <string>
#include "Modules/JSONSerialize/Public/JSONRead.h"
#include "Modules/JSONSerialize/Public/JSONWrite.h"
#include "tests/Modules/JSONSerialize/ScriptJSONTestClasses.h"
#include "tests/Support/ScriptObjectTestFixture.h"

namespace ScriptJSONTests
{
class ScriptJSONTest : public ScriptObjectTest
{
protected:
    ScriptJSONTest() : ScriptObjectTest(kScriptJSONImage, kScriptJSONNamespace, "JStyle") {}
    void SetUp() override
    {
        ScriptObjectTest::SetUp();
        gScriptJSONCallbackLog.clear();
        gScriptJSONStyleThrows = false;
    }

    template <class T>
    static std::string ToJSON(T* object, uint32_t flags = 0, bool pretty = false)
    {
        JSONWrite writer(flags);
        writer.TransferManagedObject(Managed(object), Scripting::GetObjectClass(Managed(object)));
        core::string text;
        writer.OutputToString(text, pretty);
        return std::string(text.c_str(), text.size());
    }
    template <class T>
    static void FromJSON(T* object, const std::string& text, uint32_t flags = 0)
    {
        JSONRead reader(text.c_str(), flags);
        ASSERT_FALSE(reader.HasParseError()) << text;
        reader.TransferManagedObject(Managed(object), Scripting::GetObjectClass(Managed(object)));
    }
};
} // namespace ScriptJSONTests

// The JSON reader reads a UI field stored under its former name.
#include <gtest/gtest.h>
#include <string>
#include "Modules/JSONSerialize/Public/JSONRead.h"
#include "Modules/JSONSerialize/Public/JSONWrite.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Modules/ModuleList.h"
#include "tests/managed/ui/UITestSupport.h"

namespace UITests
{
namespace UI = QuarnEngine::UI;

TEST_F(UITest, TheJSONReaderReadsAFieldStoredUnderItsFormerName)
{
    JSONSerializeModuleStartup();
    GlobalCallbacks::Get().scriptingManagerReady.Invoke();
    UI::EventSystem* eventSystem = NewUI<UI::EventSystem>();
    JSONWrite writer(0);
    writer.TransferManagedObject(eventSystem, KavexObjectGetClass(eventSystem));
    core::string written;
    writer.OutputToString(written, false);
    std::string text(written.c_str(), written.size());
    const size_t at = text.find("\"m_FirstSelected\"");
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, std::strlen("\"m_FirstSelected\""), "\"m_Selected\"");

    // Starting at a sentinel, the stored null shows the former name was read.
    KavexGCWriteBarrier(&eventSystem->m_FirstSelected, KavexObjectNew(gKavexClassSlot<QuarnEngine::GameObject>));
    JSONRead reader(text.c_str(), 0);
    ASSERT_FALSE(reader.HasParseError()) << text;
    reader.TransferManagedObject(eventSystem, KavexObjectGetClass(eventSystem));
    EXPECT_EQ(eventSystem->m_FirstSelected, nullptr) << text;
    JSONSerializeModuleShutdown();
}
} // namespace UITests

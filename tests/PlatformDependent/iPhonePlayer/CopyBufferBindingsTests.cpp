// The script copy buffer is the pasteboard's text: set and read back, with
// non-ASCII text intact and a null text emptying it. The domain it starts is
// shut down after it: the scripting start suite beside it starts the domain itself.
#include <gtest/gtest.h>
#include "PlatformDependent/iPhonePlayer/CopyBufferBindings.h"
#include "PlatformDependent/iPhonePlayer/Pasteboard.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/KavexManagerTestSupport.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
class CopyBufferBindingsTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        m_StartedDomain = KavexDomainGet() == nullptr;
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        ObjectModelTest::SetUp();
        StartKavexManagerForTests({{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}});
        m_Saved = GetPasteboardString();
    }
    void TearDown() override
    {
        SetPasteboardString(m_Saved);
        ObjectModelTest::TearDown();
        if (m_StartedDomain)
            KavexDomainShutdown();
    }
    core::string m_Saved;
    bool m_StartedDomain = false;
};

TEST_F(CopyBufferBindingsTest, TheCopyBufferIsThePasteboardsText)
{
    CopyBufferBindings::set_systemCopyBuffer(Scripting::NewString("Kühlung 70%"));
    EXPECT_EQ(GetPasteboardString(), core::string("Kühlung 70%"));
    SetPasteboardString(core::string("from the desktop"));
    EXPECT_EQ(Scripting::ScriptingStringToCoreString(CopyBufferBindings::get_systemCopyBuffer()), core::string("from the desktop"));
    CopyBufferBindings::set_systemCopyBuffer(nullptr);
    EXPECT_EQ(Scripting::GetStringLength(CopyBufferBindings::get_systemCopyBuffer()), 0);
}
} // namespace

// The clipper registry's pass over its clippers and the intersection of a
// chain of rectangular masks.
#include <string>
#include "Platform/Kavex/KavexClassBuilder.h"
#include "managed/ui/core/ClipperRegistry.h"
#include "managed/ui/core/Clipping.h"
#include "tests/managed/ui/UITestSupport.h"

namespace UITests
{
// Logs its tag when asked to clip.
struct LoggingClipper : KavexObject
{
    // Tells the clippers apart in the log, so the order of the calls can be checked.
    int32_t m_Tag;
    void PerformClipping() { UIEventLog().push_back("clip " + std::to_string(m_Tag)); }
};

// Answers a fixed canvas rect, as a rectangular mask does.
struct FixedRectMask : KavexObject
{
    QuarnEngine::Rect m_Rect;
    QuarnEngine::Rect get_canvasRect() { return m_Rect; }
};

namespace
{
namespace UI = QuarnEngine::UI;
using QuarnEngine::Rect;

class ClippingTest : public UITest
{
protected:
    void TearDown() override
    {
        // The registry is shared between tests and the fixture keeps no record of its clippers, so
        // the whole list is cleared.
        UI::ClipperRegistry::get_instance()->m_Clippers->Clear();
        UITest::TearDown();
    }
    static UI::IClipper* NewClipper(int32_t tag)
    {
        auto* clipper = static_cast<LoggingClipper*>(KavexObjectNew(gKavexClassSlot<LoggingClipper>));
        clipper->m_Tag = tag;
        return reinterpret_cast<UI::IClipper*>(clipper);
    }
};

TEST_F(ClippingTest, EachRegisteredClipperClipsOncePerPassInRegistrationOrder)
{
    UI::IClipper* first = NewClipper(1);
    UI::IClipper* second = NewClipper(2);
    UI::IClipper* third = NewClipper(3);
    UI::ClipperRegistry::Register(first);
    UI::ClipperRegistry::Register(second);
    // The repeat must neither add a second call nor move the clipper: the log stays 1, 2, 3 and
    // does not become 2, 1, 3.
    UI::ClipperRegistry::Register(first);
    UI::ClipperRegistry::Register(nullptr);
    UI::ClipperRegistry::Register(third);
    UI::ClipperRegistry::get_instance()->Cull();
    EXPECT_EQ(UIEventLog(), (std::vector<std::string>{"clip 1", "clip 2", "clip 3"}));
    UIEventLog().clear();
    UI::ClipperRegistry::Unregister(second);
    UI::ClipperRegistry::get_instance()->Cull();
    // Clippers 1 and 3 remain, one entry each.
    EXPECT_EQ(UIEventLog().size(), 2u);
}

TEST_F(ClippingTest, TheClipRectIsTheIntersectionAndAnEmptyOneIsInvalid)
{
    struct Case
    {
        const char* what;
        // Rects are x, y, width, height. For the overlapping pair, x runs from max(0, 50) = 50 to
        // min(100, 150) = 100 and y from max(0, -10) = 0 to min(100, 30) = 30, giving (50, 0, 50,
        // 30).
        std::vector<Rect> masks;
        // Masks that only touch are not valid: there x runs from 10 to 10, a width of zero, and
        // the result is the zero rect.
        bool valid;
        Rect expected;
    } const cases[] = {
        {"no masks", {}, false, Rect(0, 0, 0, 0)},
        {"one mask", {Rect(-5, 2, 10, 20)}, true, Rect(-5, 2, 10, 20)},
        {"nested masks", {Rect(0, 0, 100, 100), Rect(50, -10, 100, 40), Rect(60, 10, 5, 5)}, true, Rect(60, 10, 5, 5)},
        {"overlapping masks", {Rect(0, 0, 100, 100), Rect(50, -10, 100, 40)}, true, Rect(50, 0, 50, 30)},
        {"masks touching along an edge", {Rect(0, 0, 10, 10), Rect(10, 0, 10, 10)}, false, Rect(0, 0, 0, 0)},
        {"apart", {Rect(0, 0, 10, 10), Rect(0, 30, 10, 10)}, false, Rect(0, 0, 0, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto* list = static_cast<UI::ObjectList*>(KavexObjectNew(gKavexClassSlot<UI::ObjectList>));
        for (const Rect& r : c.masks)
        {
            auto* mask = static_cast<FixedRectMask*>(KavexObjectNew(gKavexClassSlot<FixedRectMask>));
            mask->m_Rect = r;
            list->Add(mask);
        }
        // Starts as the opposite of the expected answer, so a call that fails to write it cannot
        // pass by luck.
        bool valid = !c.valid;
        const Rect result = UI::Clipping::FindCullAndClipWorldRect(list, valid);
        EXPECT_EQ(valid, c.valid);
        // Exact comparison works because all inputs are small whole numbers, which floats hold
        // without rounding.
        EXPECT_EQ(result.m_X, c.expected.m_X);
        EXPECT_EQ(result.m_Y, c.expected.m_Y);
        EXPECT_EQ(result.m_Width, c.expected.m_Width);
        EXPECT_EQ(result.m_Height, c.expected.m_Height);
    }
}
} // namespace
} // namespace UITests

using namespace UITests;

KX_CLASS(kUITestsImage, "UITests", "LoggingClipper", LoggingClipper, KavexObject)
    kx.Flags(kKavexClassPublic);
    // The pass calls PerformClipping through this interface, so the method below has to be virtual
    // and keep its name.
    kx.Implements<QuarnEngine::UI::IClipper>();
    kx.Method<&Self::PerformClipping>("PerformClipping", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kUITestsImage, "UITests", "FixedRectMask", FixedRectMask, KavexObject)
    kx.Flags(kKavexClassPublic);
    // Registered as a plain method with no interface behind it; the mask's only role here is to
    // answer with its stored rect.
    kx.Method<&Self::get_canvasRect>("get_canvasRect");
KX_END()

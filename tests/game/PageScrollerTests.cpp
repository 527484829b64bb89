// The page scroller: page layout, easing, snapping and quick swipes through
// the drag handlers (called as the UI system will call them), indicators and
// the shared current page.
#include <string>
#include "game/PageScroller.h"
#include "managed/CoreModule/CoreSpriteTypes.h"
#include "managed/ui/controls/UIControlsTypes.h"
#include "managed/ui/graphics/UIGraphicsTypes.h"
#include "Runtime/2D/Sprite.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Transform/RectTransform.h"
#include "tests/game/TouchSceneSupport.h"
#include "tests/Support/LogCapture.h"

namespace TouchSceneTests
{
namespace
{
using QuarnEngine::Vector2;

// NewScroller builds the view and content and records them in the two fields at the end, which the
// position helpers read. A second call repoints the fields, so from then on ContentPosition and
// ChildX describe the newest scroller, even when a test still holds an older one.
class PageScrollerTest : public TouchSceneTest
{
protected:
    // The object is activated last, once it has its rect, size and parent. A null parent leaves it
    // a root. The default size of zero suits the content and the pages, whose layout is the
    // scroller's work.
    static GameObject* NewRectObject(const char* name, RectTransform* parent, Vector2f size = Vector2f(0.0f, 0.0f))
    {
        GameObject* gameObject = NewRegisteredObject<GameObject>();
        gameObject->SetName(name);
        RectTransform* rect = NewRegisteredObject<RectTransform>();
        gameObject->AddComponentInternal(rect);
        rect->SetSizeDelta(size);
        if (parent)
            rect->SetParent(parent);
        gameObject->Activate();
        return gameObject;
    }
    // The cast is unchecked: it holds for objects from NewRectObject, which get a RectTransform as
    // their transform.
    static RectTransform* RectOf(GameObject* gameObject)
    {
        return static_cast<RectTransform*>(gameObject->GetTransformPtr());
    }
    // Managed fields hold the script-side wrapper and not the native object, so native objects
    // pass through here before they are stored or compared. The cast is unchecked; T has to be the
    // managed type that matches the object.
    template <class T>
    static T* WrapperOf(Object* object)
    {
        return static_cast<T*>(Scripting::ScriptingWrapperFor(object));
    }

    // A view of that width over `pages` pages; the scroller starts in the
    // next frame, after the caller has set its fields.
    Game::PageScroller* NewScroller(float width, int32_t pages, bool horizontal = true, bool vertical = false)
    {
        m_ViewObject = NewRectObject("View", nullptr, Vector2f(width, 600.0f));
        auto* scroll = static_cast<QuarnEngine::UI::ScrollRect*>(
            AddScript(*m_ViewObject, QuarnEngine::UI::kUIImage, "QuarnEngine.UI", "ScrollRect"));
        m_Content = NewRectObject("Content", RectOf(m_ViewObject));
        for (int32_t i = 0; i < pages; ++i)
            NewRectObject("Page", RectOf(m_Content));
        scroll->set_horizontal(horizontal);
        scroll->set_vertical(vertical);
        // The field is a managed reference, so the store goes through the collector's write
        // barrier and is not a plain assignment. The content is in place before the PageScroller
        // is added below.
        KavexGCWriteBarrier(&scroll->m_Content, WrapperOf<QuarnEngine::RectTransform>(RectOf(m_Content)));
        return static_cast<Game::PageScroller*>(AddScript(*m_ViewObject, "Game.dll", "Game", "PageScroller"));
    }
    // Converts the native vector to the managed type, so that the result compares directly with
    // pagePositions and easeTarget.
    Vector2 ContentPosition() const
    {
        const Vector2f p = RectOf(m_Content)->GetAnchoredPosition();
        return Vector2(p.x, p.y);
    }
    void SetContentPosition(float x) { RectOf(m_Content)->SetAnchoredPosition(Vector2f(x, 0.0f)); }
    float ChildX(int32_t i) const
    {
        return static_cast<RectTransform*>(RectOf(m_Content)->GetChild(i))->GetAnchoredPosition().x;
    }
    // A drag of the content from its position by `dx` lasting `seconds`.
    void Drag(Game::PageScroller* scroller, float dx, double seconds)
    {
        // The begin call and a first move come before the frame, so the frame's length is the time
        // the drag lasts. The handlers get null event data; what differs between drags is the
        // content's position and that length.
        scroller->OnDragBegin(nullptr);
        scroller->OnDragMove(nullptr);
        const float start = ContentPosition().x;
        Frame(seconds);
        // Set after the frame and counted from the position read before it, so whatever the frame
        // does to the content does not change the dragged distance.
        SetContentPosition(start + dx);
        scroller->OnDragMove(nullptr);
        scroller->OnDragEnd(nullptr);
    }

    GameObject* m_ViewObject = nullptr;
    GameObject* m_Content = nullptr;
};

TEST_F(PageScrollerTest, PagesAreLaidOutInWholeUnits)
{
    struct Case
    {
        float width;
        float size, position;
        float children[3];
    };
    // The odd width is the rounding case: half of 1001 is 500.5 and half of three pages, 3003, is
    // 1501.5, yet the pages must still sit at the whole units -1001, 0 and 1001.
    const Case cases[] = {
        {1000.0f, 3000.0f, 1500.0f, {-1000.0f, 0.0f, 1000.0f}},
        {1001.0f, 3003.0f, 1501.0f, {-1001.0f, 0.0f, 1001.0f}},
    };
    for (const Case& c : cases)
    {
        Game::PageScroller* scroller = NewScroller(c.width, 3);
        Frame(); // the start message sets the scroller up
        EXPECT_EQ(RectOf(m_Content)->GetSizeDelta().x, c.size);
        EXPECT_EQ(RectOf(m_Content)->GetSizeDelta().y, 0.0f);
        for (int32_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ(ChildX(i), c.children[i]) << c.width << " page " << i;
            // A page's position is the content offset that brings it into the middle of the view,
            // hence the negated child position: page 0 lies at -1000 and shows when the content
            // stands at 1000.
            EXPECT_EQ(scroller->pagePositions->get_Item(i), Vector2(-c.children[i], 0.0f));
        }
        EXPECT_EQ(scroller->pageSize, int32_t(c.width));
        EXPECT_EQ(ContentPosition(), Vector2(-c.children[0], 0.0f)) << "start page 0 is shown";
    }
}

TEST_F(PageScrollerTest, DragsStepOrSnap)
{
    struct Case
    {
        float dx;
        double seconds;
        int32_t page;
    };
    // Page 1 of three starts with the content at 0; pages 0 and 2 show at 1000 and -1000. A drag
    // of -150 is still nearest to page 1, so only the quick swipe rule can give page 2. A drag of
    // -500 ends exactly between 0 and -1000, which tests the tie.
    const Case cases[] = {
        {-150.0f, 0.2, 2},   // a quick swipe to the left: the next page
        {-150.0f, 0.31, 1},  // not quick: the nearest page
        {-1000.0f, 0.2, 2},  // a whole page: the nearest page
        {150.0f, 0.2, 0},    // a quick swipe to the right: the previous page
        {-500.0f, 1.0, 1},   // halfway to the next page: the lower page
    };
    for (const Case& c : cases)
    {
        Game::PageScroller* scroller = NewScroller(1000.0f, 3);
        // Has to be set before the frame, because the start message reads it.
        scroller->startPage = 1;
        Frame(); // the start message sets the scroller up
        Drag(scroller, c.dx, c.seconds);
        // The page changes as soon as the drag ends, while the content is still on its way there.
        EXPECT_EQ(Game::PageScroller::currentPage, c.page) << c.dx << " in " << c.seconds;
        EXPECT_TRUE(static_cast<bool>(scroller->easing));
        // Enough frames for the ease to finish. It must then stand on the page's position and
        // clear its flag.
        Frames(100);
        EXPECT_EQ(ContentPosition(), scroller->pagePositions->get_Item(c.page));
        EXPECT_FALSE(static_cast<bool>(scroller->easing));
    }
}

TEST_F(PageScrollerTest, PagesAreClampedAndEasingStopsAtTimeScaleZero)
{
    Game::PageScroller* scroller = NewScroller(1000.0f, 3);
    Frame(); // the start message sets the scroller up
    scroller->GoToPage(-5);
    EXPECT_EQ(Game::PageScroller::currentPage, 0);
    scroller->GoToPage(2);
    // Already on the last page, so the step is clamped and the target stays page 2's position,
    // -1000.
    scroller->NextPage();
    EXPECT_EQ(Game::PageScroller::currentPage, 2);
    EXPECT_EQ(scroller->easeTarget, Vector2(-1000.0f, 0.0f));

    SetTimeScale(0.0f);
    Frames(10);
    // No frame ran between GoToPage and the time scale of zero, so the content still stands at
    // page 0's position although the current page is 2. The ease is held, not dropped: it finishes
    // once the scale is back.
    EXPECT_EQ(ContentPosition(), Vector2(1000.0f, 0.0f));
    SetTimeScale(1.0f);
    Frames(100);
    EXPECT_EQ(ContentPosition(), Vector2(-1000.0f, 0.0f));

    // Every scroller's start overwrites the shared page.
    Game::PageScroller* second = NewScroller(500.0f, 2);
    // Differs from the 2 the first scroller left behind, so the check below can tell an overwrite
    // from a leftover.
    second->startPage = 1;
    Frame();
    EXPECT_EQ(Game::PageScroller::currentPage, 1);
    Game::PageScroller::ResetStatic();
    EXPECT_EQ(Game::PageScroller::currentPage, 0);
}

TEST_F(PageScrollerTest, IndicatorsMarkTheCurrentPageOrAreLeftOutWithAWarning)
{
    Sprite* idle = NewRegisteredObject<Sprite>();
    Sprite* active = NewRegisteredObject<Sprite>();
    // The loop value is the number of pages; the container gets three dots in both passes.
    for (int32_t indicators : {3, 4})
    {
        Game::PageScroller* scroller = NewScroller(1000.0f, indicators == 3 ? 3 : 4);
        GameObject* container = NewRectObject("Indicators", nullptr);
        QuarnEngine::UI::Image* images[3];
        for (int32_t i = 0; i < 3; ++i)
            images[i] = static_cast<QuarnEngine::UI::Image*>(AddScript(*NewRectObject("Dot", RectOf(container)),
                                                                        QuarnEngine::UI::kUIImage, "QuarnEngine.UI", "Image"));
        KavexGCWriteBarrier(&scroller->idleIndicatorSprite, WrapperOf<QuarnEngine::Sprite>(idle));
        KavexGCWriteBarrier(&scroller->activeIndicatorSprite, WrapperOf<QuarnEngine::Sprite>(active));
        KavexGCWriteBarrier(&scroller->indicatorContainer, WrapperOf<QuarnEngine::Transform>(RectOf(container)));
        // Opened after the setup, so the counts below cover the frame with the start message and
        // not the building of the scene.
        ScopedLogCapture log;
        Frame(); // the start message sets the scroller up
        if (indicators == 4)
        {
            EXPECT_FALSE(static_cast<bool>(scroller->showIndicators));
            EXPECT_EQ(log.Count(), 1u) << "four pages, three indicators";
            continue;
        }
        EXPECT_EQ(log.Count(), 0u);
        EXPECT_EQ(images[0]->get_sprite(), WrapperOf<QuarnEngine::Sprite>(active));
        scroller->GoToPage(2);
        Frames(100);
        EXPECT_EQ(images[0]->get_sprite(), WrapperOf<QuarnEngine::Sprite>(idle));
        EXPECT_EQ(images[2]->get_sprite(), WrapperOf<QuarnEngine::Sprite>(active));
        EXPECT_EQ(scroller->activeIndicator, 2);
    }
}
TEST_F(PageScrollerTest, ThePageButtonsStepThroughThePages)
{
    Game::PageScroller* scroller = NewScroller(1000.0f, 3);
    GameObject* next = NewRectObject("Next", nullptr);
    GameObject* previous = NewRectObject("Previous", nullptr);
    auto* nextButton = static_cast<QuarnEngine::UI::Button*>(AddScript(*next, QuarnEngine::UI::kUIImage, "QuarnEngine.UI", "Button"));
    auto* previousButton =
        static_cast<QuarnEngine::UI::Button*>(AddScript(*previous, QuarnEngine::UI::kUIImage, "QuarnEngine.UI", "Button"));
    // The fields take the buttons' game objects, not the Button components, and are filled before
    // the frame that starts the scroller.
    KavexGCWriteBarrier(&scroller->nextButton, Managed(next));
    KavexGCWriteBarrier(&scroller->previousButton, Managed(previous));
    Frame();
    // Primary clicks, as the event system delivers them.
    auto* click = static_cast<QuarnEngine::UI::PointerEventData*>(KavexObjectNew(gKavexClassSlot<QuarnEngine::UI::PointerEventData>));
    click->button = QuarnEngine::UI::kInputButtonLeft;
    // Both clicks arrive without a frame between them, so the steps must count from the current
    // page (0, 1, 2) and not from where the content has got to.
    nextButton->OnPointerClick(click);
    nextButton->OnPointerClick(click);
    EXPECT_EQ(Game::PageScroller::currentPage, 2);
    previousButton->OnPointerClick(click);
    EXPECT_EQ(Game::PageScroller::currentPage, 1);
    Frames(100);
    EXPECT_EQ(ContentPosition(), Vector2(0.0f, 0.0f));
}
} // namespace
} // namespace TouchSceneTests

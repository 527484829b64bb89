/*
 * Moves a scroll view's content between whole pages. Initialise lays the pages out and fills
 * pagePositions with the content position that shows each one; the other methods look their
 * targets up there. GoToPage only records a target and sets easing; UpdateScroll then moves the
 * content frame by frame until it arrives. A drag stops the easing, and its release chooses a
 * page, which starts it again. While the content moves, the indicators follow the page nearest to
 * its actual position, not currentPage, which changes as soon as a target is chosen.
 */
#include "game/PageScroller.h"
#include <cfloat>
#include <string>
#include "game/GameController.h"
#include "game/SceneCalls.h"
#include "game/TouchCalls.h"
#include "managed/CoreModule/CoreEventTypes.h"
#include "managed/CoreModule/CoreGetComponent.h"
#include "managed/CoreModule/CoreMathf.h"
#include "managed/CoreModule/CoreSpriteTypes.h"
#include "managed/ui/controls/UIControlsTypes.h"
#include "managed/ui/graphics/UIGraphicsTypes.h"
#include "managed/SharedInternals/ScriptClassDeclarations.h"

namespace Game
{
using QuarnEngine::Vector2;

int32_t PageScroller::currentPage = 0;

namespace
{
void LogPageScrollerWarning(const char* message)
{
    // The class and the method are looked up once, at the first warning, and kept in statics.
    static KavexClass* const debug =
        KavexClassFromName(KavexFindImage(kCoreModuleImage), "QuarnEngine", "Debug");
    static KavexMethod* const logWarning = QuarnEngine::CoreFindDeclaredMethod(debug, "LogWarning", 1);
    void* arguments[] = {KavexStringNew(message)};
    QuarnEngine::CoreInvokeOrRaise(logWarning, nullptr, arguments);
}

// A click handler of the button on the object calling the scroller's method.
void AddClickHandler(QuarnEngine::GameObject* buttonObject, PageScroller* scroller, const char* method)
{
    auto* button = ComponentOf<QuarnEngine::UI::Button>(buttonObject);
    // The method is found by name with no parameters, so it must be registered on PageScroller, as
    // NextPageButton and PreviousPageButton are.
    const KavexMethod* target = QuarnEngine::CoreFindDeclaredMethod(gKavexClassSlot<PageScroller>, method, 0);
    System::Delegate* call = QuarnEngine::Events::EventsCreateDelegate(
        gKavexClassSlot<QuarnEngine::Events::QuarnActionOf<>>, scroller, target);
    button->get_onClick()->AddListener(static_cast<QuarnEngine::Events::QuarnActionOf<>*>(call));
}

QuarnEngine::UI::Image* IndicatorAt(IndicatorImageList* images, int32_t index)
{
    if (!images || index < 0 || index >= images->m_Size)
        CorlibRaise("ArgumentOutOfRangeException", "Index was out of range. Must be non-negative and less than the size of the collection.");
    auto* image = static_cast<QuarnEngine::UI::Image*>((*images->m_Items)[index]);
    // An entry can be null, because SetUpIndicators also adds the slot of an indicator without an
    // image.
    if (!IsAlive(image))
        RaiseMissingComponent();
    return image;
}

void ShowSprite(QuarnEngine::UI::Image* image, QuarnEngine::Sprite* sprite)
{
    image->set_sprite(sprite);
    image->SetAllDirty();
}
} // namespace

void PageScroller::ctor()
{
    quickSwipeTime = 0.3f;
    quickSwipeDistance = 100;
    easeRate = 10.0f;
    // -1 means that no indicator is active, so the first ShowIndicator has none to turn idle.
    activeIndicator = -1;
    KavexGCWriteBarrier(&pagePositions, static_cast<PagePositionList*>(KavexObjectNew(gKavexClassSlot<PagePositionList>)));
}

void PageScroller::Initialise()
{
    KavexGCWriteBarrier(&scrollView, ComponentOf<QuarnEngine::UI::ScrollRect>(GameObjectOf(this)));
    KavexGCWriteBarrier(&viewRect, QuarnEngine::GetComponent<QuarnEngine::RectTransform>(this));
    KavexGCWriteBarrier(&content, scrollView->get_content());
    if (!IsAlive(viewRect) || !IsAlive(content))
        RaiseMissingComponent();
    pageCount = QuarnEngine::Api(static_cast<QuarnEngine::Transform*>(content))->get_childCount();

    const bool alongX = scrollView->get_horizontal();
    const bool alongY = scrollView->get_vertical();
    if (alongX == alongY)
        LogPageScrollerWarning("PageScroller: the scroll view must move along exactly one axis; pages run horizontally.");
    // Equal flags mean both axes or neither, and either way the pages run horizontally. Only a
    // view that moves vertically alone makes this false.
    horizontal = KavexBoolean::From(alongX || !alongY);
    easing = KavexBoolean::From(false);

    // The order matters: SetPagePosition reads pagePositions, which LayOutPages fills, and
    // ShowIndicator does nothing until SetUpIndicators has set showIndicators.
    LayOutPages();
    SetPagePosition(startPage);
    SetUpIndicators();
    ShowIndicator(startPage);
    if (IsAlive(nextButton))
        AddClickHandler(nextButton, this, "NextPageButton");
    if (IsAlive(previousButton))
        AddClickHandler(previousButton, this, "PreviousPageButton");
}

void PageScroller::LayOutPages()
{
    // Whole numbers throughout: integer halves truncate toward zero.
    const QuarnEngine::Rect rect = QuarnEngine::Api(viewRect)->get_rect();
    const bool alongX = static_cast<bool>(horizontal);
    // The fraction is dropped: a view 300.8 wide gives pages of 300.
    pageSize = static_cast<int32_t>(alongX ? rect.m_Width : rect.m_Height);
    const int32_t length = pageCount * pageSize;
    const Vector2 size = alongX ? Vector2(float(length), 0.0f) : Vector2(0.0f, float(length));
    Content()->set_sizeDelta(size);
    Content()->set_anchoredPosition(Vector2(float(int32_t(size.x) / 2), float(int32_t(size.y) / 2)));

    pagePositions->Clear();
    for (int32_t i = 0; i < pageCount; ++i)
    {
        // With three pages of 300 the length is 900 and the children sit at x = -300, 0 and 300.
        // In a column the order runs downwards: y = 300, 0 and -300.
        const Vector2 child = alongX ? Vector2(float(pageSize / 2 - length / 2 + i * pageSize), 0.0f)
                                     : Vector2(0.0f, float(length / 2 - pageSize / 2 - i * pageSize));
        auto* page = static_cast<QuarnEngine::RectTransform*>(QuarnEngine::Api(static_cast<QuarnEngine::Transform*>(content))->GetChild(i));
        QuarnEngine::Api(page)->set_anchoredPosition(child);
        // The content has to move opposite to the child to bring it into view: the child at 300
        // needs the content at -300.
        pagePositions->Add(-child);
    }
}

void PageScroller::SetPagePosition(int32_t page)
{
    page = QuarnEngine::Mathf::Clamp(page, 0, pageCount - 1);
    Content()->set_anchoredPosition(pagePositions->get_Item(page));
    currentPage = page;
}

void PageScroller::GoToPage(int32_t page)
{
    // Pages past either end become the end page, so NextPage on the last page eases back to that
    // same page.
    page = QuarnEngine::Mathf::Clamp(page, 0, pageCount - 1);
    easeTarget = pagePositions->get_Item(page);
    easing = KavexBoolean::From(true);
    currentPage = page;
}

void PageScroller::NextPage()
{
    GoToPage(currentPage + 1);
}

void PageScroller::PreviousPage()
{
    GoToPage(currentPage - 1);
}

void PageScroller::UpdateScroll()
{
    if (!static_cast<bool>(easing))
        return;
    // Scaled time: a paused game holds the content where it is.
    const float t = QuarnEngine::Mathf::Min(easeRate * DeltaTime(), 1.0f);
    // At the default rate of 10, a frame of 0.02 s covers a fifth of the remaining distance; a
    // frame of 0.1 s or more arrives at once, since t is capped at 1.
    Vector2 position = Vector2::Lerp(Content()->get_anchoredPosition(), easeTarget, t);
    Content()->set_anchoredPosition(position);
    // With t below 1 a step covers only part of what remains, so the target is set exactly once
    // the content is within half a unit (0.5 squared is 0.25). The velocity is cleared so that the
    // scroll view does not drift on from there.
    if (Vector2::SqrMagnitudeOf(position - easeTarget) < 0.25f)
    {
        Content()->set_anchoredPosition(easeTarget);
        easing = KavexBoolean::From(false);
        scrollView->set_velocity(Vector2(0.0f, 0.0f));
    }
    if (static_cast<bool>(showIndicators))
        ShowIndicator(NearestPage());
}

int32_t PageScroller::NearestPage()
{
    const Vector2 position = Content()->get_anchoredPosition();
    int32_t nearest = currentPage;
    float best = FLT_MAX;
    // Strictly nearer replaces: among equal distances the lowest page wins.
    for (int32_t i = 0; i < pagePositions->m_Size; ++i)
    {
        const float distance = Vector2::SqrMagnitudeOf(pagePositions->get_Item(i) - position);
        if (distance < best)
        {
            best = distance;
            nearest = i;
        }
    }
    return nearest;
}

void PageScroller::OnDragBegin(QuarnEngine::UI::PointerEventData*)
{
    // Stops the easing, so that UpdateScroll does not pull the content against the drag. The flag
    // dragging stays false until the first OnDragMove, which records where and when the drag
    // started.
    easing = KavexBoolean::From(false);
    dragging = KavexBoolean::From(false);
}

void PageScroller::OnDragMove(QuarnEngine::UI::PointerEventData*)
{
    if (!static_cast<bool>(dragging))
    {
        dragging = KavexBoolean::From(true);
        // Unscaled time, so a swipe is timed the same when game time is slowed or paused.
        dragStartTime = UnscaledTime();
        dragStartPosition = Content()->get_anchoredPosition();
    }
    else if (static_cast<bool>(showIndicators))
        ShowIndicator(NearestPage());
}

void PageScroller::OnDragEnd(QuarnEngine::UI::PointerEventData*)
{
    const Vector2 position = Content()->get_anchoredPosition();
    // Positive travel means towards the next page on either axis: the content's x falls as the
    // page number rises, while its y grows.
    const float travel = static_cast<bool>(horizontal) ? dragStartPosition.x - position.x : position.y - dragStartPosition.y;
    const float distance = QuarnEngine::Mathf::Abs(travel);
    // A quick swipe is short in time, longer than quickSwipeDistance and shorter than one page.
    // With the defaults and pages of 300, 150 units in 0.2 s step one page; 80 units, or 150 in
    // 0.5 s, lead to the nearest page instead.
    if (UnscaledTime() - dragStartTime < quickSwipeTime && distance > float(quickSwipeDistance) && distance < float(pageSize))
    {
        if (travel > 0.0f)
            NextPage();
        else
            PreviousPage();
    }
    else
        GoToPage(NearestPage());
    dragging = KavexBoolean::From(false);
}

void PageScroller::SetUpIndicators()
{
    // Stays false on the early returns below, which makes ShowIndicator do nothing.
    showIndicators = KavexBoolean::From(false);
    if (!IsAlive(idleIndicatorSprite) || !IsAlive(activeIndicatorSprite))
        return;
    auto* container = QuarnEngine::Api(indicatorContainer);
    if (!IsAlive(indicatorContainer) || container->get_childCount() != pageCount)
    {
        LogPageScrollerWarning("PageScroller: the indicator container must hold one indicator per page; no indicators are shown.");
        return;
    }
    activeIndicator = -1;
    KavexGCWriteBarrier(&indicatorImages, static_cast<IndicatorImageList*>(KavexObjectNew(gKavexClassSlot<IndicatorImageList>)));
    for (int32_t i = 0; i < pageCount; ++i)
    {
        auto* image = QuarnEngine::GetComponent<QuarnEngine::UI::Image>(container->GetChild(i));
        if (!IsAlive(image))
        {
            const std::string message = "PageScroller: indicator " + std::to_string(i) + " has no image.";
            LogPageScrollerWarning(message.c_str());
        }
        // Added even when null, so that index i in the list stays page i.
        indicatorImages->Add(image);
    }
    showIndicators = KavexBoolean::From(true);
}

void PageScroller::ShowIndicator(int32_t page)
{
    // An unchanged page is skipped, which matters because UpdateScroll calls this on every frame
    // of easing.
    if (!static_cast<bool>(showIndicators) || page == activeIndicator)
        return;
    if (activeIndicator >= 0)
        ShowSprite(IndicatorAt(indicatorImages, activeIndicator), idleIndicatorSprite);
    ShowSprite(IndicatorAt(indicatorImages, page), activeIndicatorSprite);
    activeIndicator = page;
}
} // namespace Game

using namespace Game;

KX_CLASS(kGameImage, "Game", "PageScroller", PageScroller, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(startPage)
    KX_FIELD(quickSwipeTime)
    KX_FIELD(quickSwipeDistance)
    KX_FIELD(easeRate)
    KX_FIELD(previousButton)
    KX_FIELD(nextButton)
    KX_FIELD(idleIndicatorSprite)
    KX_FIELD(activeIndicatorSprite)
    KX_FIELD(indicatorContainer)
    KX_FIELD(pageSize)
    KX_FIELD(scrollView)
    KX_FIELD(viewRect)
    KX_FIELD(content)
    KX_FIELD(horizontal)
    KX_FIELD(pageCount)
    KX_FIELD(easing)
    KX_FIELD(easeTarget)
    KX_FIELD(pagePositions)
    KX_FIELD(dragging)
    KX_FIELD(dragStartTime)
    KX_FIELD(dragStartPosition)
    KX_FIELD(showIndicators)
    KX_FIELD(activeIndicator)
    KX_FIELD(indicatorImages)
    kx.StaticField("currentPage", &PageScroller::currentPage);
    kx.Method<&Self::ctor>(".ctor");
    kx.Method<&Self::Initialise>("Start");
    kx.Method<&Self::UpdateScroll>("Update");
    kx.Method<&Self::OnDragBegin>("OnBeginDrag");
    kx.Method<&Self::OnDragMove>("OnDrag");
    kx.Method<&Self::OnDragEnd>("OnEndDrag");
    kx.Implements<QuarnEngine::UI::IBeginDragHandler>();
    kx.Implements<QuarnEngine::UI::IDragHandler>();
    kx.Implements<QuarnEngine::UI::IEndDragHandler>();
    KX_METHOD(NextPage)
    KX_METHOD(PreviousPage)
    KX_METHOD(NextPageButton)
    KX_METHOD(PreviousPageButton)
    KX_METHOD(GoToPage)
    KX_METHOD(SetPagePosition)
    KX_METHOD(NearestPage)
    KX_METHOD(SetUpIndicators)
    KX_METHOD(ShowIndicator)
    KX_STATIC(ResetStatic)
KX_END()

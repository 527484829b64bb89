#pragma once
// "Game.dll": a UI scroll view as a row (or column) of whole pages. At start
// the content is sized for one page per child and the children are placed
// side by side; afterwards the content eases to a page, snaps to the nearest
// page after a drag, steps one page on a short quick swipe, and can mark the
// current page in a row of indicator images.
#include <cstdint>
#include "managed/CoreModule/CoreTransform.h"
#include "managed/corlib/CorlibCollections.h"

namespace QuarnEngine
{
struct Sprite;
namespace UI
{
struct Image;
struct PointerEventData;
struct ScrollRect;
} // namespace UI
} // namespace QuarnEngine

namespace Game
{
using PagePositionList = System::Collections::Generic::List<QuarnEngine::Vector2>;
using IndicatorImageList = System::Collections::Generic::List<KavexObject*>;

struct PageScroller : QuarnEngine::KavexBehaviour
{
    int32_t startPage;
    float quickSwipeTime;
    int32_t quickSwipeDistance;
    float easeRate;
    QuarnEngine::GameObject* previousButton;
    QuarnEngine::GameObject* nextButton;
    QuarnEngine::Sprite* idleIndicatorSprite;
    QuarnEngine::Sprite* activeIndicatorSprite;
    QuarnEngine::Transform* indicatorContainer;
    int32_t pageSize;
    QuarnEngine::UI::ScrollRect* scrollView;
    QuarnEngine::RectTransform* viewRect;
    QuarnEngine::RectTransform* content;
    KavexBoolean horizontal;
    int32_t pageCount;
    KavexBoolean easing;
    QuarnEngine::Vector2 easeTarget;
    PagePositionList* pagePositions;
    KavexBoolean dragging;
    float dragStartTime;
    QuarnEngine::Vector2 dragStartPosition;
    KavexBoolean showIndicators;
    int32_t activeIndicator;
    IndicatorImageList* indicatorImages;

    // The page most recently placed or targeted, shared by every scroller.
    static int32_t currentPage;

    void ctor();
    void Initialise();
    void UpdateScroll();
    void OnDragBegin(QuarnEngine::UI::PointerEventData* eventData);
    void OnDragMove(QuarnEngine::UI::PointerEventData* eventData);
    void OnDragEnd(QuarnEngine::UI::PointerEventData* eventData);
    void NextPage();
    void PreviousPage();
    void NextPageButton() { NextPage(); }
    void PreviousPageButton() { PreviousPage(); }
    void GoToPage(int32_t page);
    void SetPagePosition(int32_t page);
    int32_t NearestPage();
    void SetUpIndicators();
    void ShowIndicator(int32_t page);
    static void ResetStatic() { currentPage = 0; }

private:
    void LayOutPages();
    QuarnEngine::RectTransformApi* Content() { return QuarnEngine::Api(content); }
};
} // namespace Game

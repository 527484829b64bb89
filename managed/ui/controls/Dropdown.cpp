// QuarnEngine.UI.Dropdown: its options and value, the caption, the template's
// set-up, and the list it shows, fades and destroys.
#include "managed/ui/controls/Dropdown.h"
#include <algorithm>
#include "managed/CoreModule/CoreApplicationTypes.h"
#include "managed/CoreModule/CoreGetComponent.h"
#include "managed/CoreModule/CoreMathf.h"
#include "managed/CoreModule/CoreSpriteTypes.h"
#include "managed/CoreModule/CoreTransform.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/corlib/CorlibListDescription.h"
#include "managed/ui-module/UIModuleTypes.h"
#include "managed/ui/controls/ControlMarkers.h"
#include "managed/ui/controls/ControlObjects.h"
#include "managed/ui/core/FloatTween.h"
#include "managed/ui/core/GraphicRaycaster.h"
#include "managed/ui/events/UIEngineCalls.h"
#include "managed/ui/events/UIPools.h"
#include "managed/ui/graphics/UIGraphicsTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
namespace
{
constexpr char kValueMarker[] = "Dropdown.value";
constexpr char kListName[] = "Dropdown List";
constexpr char kBlockerName[] = "Blocker";
constexpr char kItemNamePrefix[] = "Item ";
constexpr char kItemNameSeparator[] = ": ";
// The list's canvas gets this order and CreateBlocker gives its own canvas one less, so the list
// sorts at 30000 and the blocker at 29999, directly beneath it on the same sorting layer.
constexpr int32_t kListSortingOrder = 30000;

bool ApplicationIsPlaying()
{
    static const KavexInternalCallSite<bool()> site(&gKavexClassSlot<Application>, "get_isPlaying", 0);
    return site();
}

RectTransform* RectOf(GameObject* gameObject)
{
    // An unchecked cast: the object must carry a RectTransform. The objects passed here are the
    // blocker, which is created with one, and the list made from the template.
    return static_cast<RectTransform*>(TransformOfGameObject(gameObject));
}

RectTransform* RectOf(Component* component)
{
    // Unlike the overload for game objects, this one looks the component up and gives null when
    // there is none. SetupTemplate depends on that to reject an item toggle whose parent has a
    // plain transform.
    return IsPresentObject(component) ? GetComponent<RectTransform>(component) : nullptr;
}

GameObject* ObjectOfRect(RectTransform* rect)
{
    return GameObjectOfComponent(rect);
}

// The dropdown's own body of a replaceable operation: a subclass's when it has one.
KavexObject* CallReplaceable(Dropdown* dropdown, const char* name, KavexObject* argument)
{
    // The method is found by name with exactly one parameter and then resolved against the
    // object's real class. The name therefore has to match a one-parameter method registered for
    // Dropdown in the class description at the end.
    KavexMethod* declared = CoreFindDeclaredMethod(gKavexClassSlot<Dropdown>, name, 1);
    void* arguments[] = {argument};
    return CoreInvokeOrRaise(KavexObjectGetVirtualMethod(dropdown, declared), dropdown, arguments);
}

// Binds a delegate by method name and parameter count at run time. "Hide", "OnToggle" and
// "SetListAlpha" are reached this way, so renaming one of them or dropping its registration breaks
// the lookup without a compile error.
KavexObject* NewAction(KavexClass* actionClass, KavexObject* target, KavexClass* targetClass, const char* method, int32_t parameters)
{
    return CorlibDelegateCreate(actionClass, target, CoreFindDeclaredMethod(targetClass, method, parameters));
}

// The first canvas on the transform's parent chain, starting at its parent.
Canvas* NearestParentCanvas(Transform* transform)
{
    // Starting above the transform matters for the template: SetupTemplate puts a Canvas on the
    // template itself, and CreateBlocker asks again later. Both calls have to find the surrounding
    // canvas, not the template's own.
    for (Transform* t = ParentOfTransform(transform); t; t = ParentOfTransform(t))
    {
        if (auto* canvas = static_cast<Canvas*>(ControlObjects::FindComponent(GameObjectOfComponent(t), gKavexClassSlot<Canvas>)))
            return canvas;
    }
    return nullptr;
}

// Collects raycasters and nothing else, so the answer is meaningful just for classes derived from
// BaseRaycaster.
bool HasComponentOfExactClass(GameObject* gameObject, KavexClass* klass)
{
    ObjectList* found = ListPool::Get();
    ComponentsOfGameObject(gameObject, gKavexClassSlot<BaseRaycaster>, found);
    bool has = false;
    // Compares class pointers, so a component of a derived class does not count as a match. The
    // loop stops at the first hit.
    for (int32_t i = 0; i < found->get_Count() && !has; ++i)
        has = KavexObjectGetClass(found->get_Item(i)) == klass;
    ListPool::Release(found);
    return has;
}

// The parent canvas's raycasters, each type once; a graphic raycaster when there is no parent canvas.
void CopyRaycasters(GameObject* target, Canvas* parentCanvas)
{
    if (!IsPresentObject(reinterpret_cast<Object*>(parentCanvas)))
    {
        ControlObjects::GetOrAddComponent(target, gKavexClassSlot<GraphicRaycaster>);
        return;
    }
    ObjectList* raycasters = ListPool::Get();
    ComponentsOfGameObject(GameObjectOfComponent(reinterpret_cast<Component*>(parentCanvas)), gKavexClassSlot<BaseRaycaster>,
                           raycasters);
    for (int32_t i = 0; i < raycasters->get_Count(); ++i)
    {
        // The target is asked again for each raycaster, including those added in earlier rounds.
        // Two raycasters of one class on the parent canvas therefore give the target one, and a
        // class it already has is not added twice.
        KavexClass* klass = KavexObjectGetClass(raycasters->get_Item(i));
        if (!HasComponentOfExactClass(target, klass))
            ControlObjects::AddComponent(target, klass);
    }
    ListPool::Release(raycasters);
}

// The transform counts as below itself, so an item text or image placed directly on the toggle's
// object passes the check in SetupTemplate. A null transform gives false.
bool IsBelowOrSelf(Transform* transform, Transform* ancestor)
{
    for (Transform* t = transform; t; t = ParentOfTransform(t))
        if (t == ancestor)
            return true;
    return false;
}

// Gives the position among the parent's children by linear search, or -1 for a transform without a
// parent. OnSelectItem turns this position into an option index.
int32_t IndexAmongSiblings(Transform* transform)
{
    Transform* parent = ParentOfTransform(transform);
    if (!parent)
        return -1;
    const int32_t count = Api(parent)->get_childCount();
    for (int32_t i = 0; i < count; ++i)
        if (Api(parent)->GetChild(i) == transform)
            return i;
    return -1;
}

void SetY(Vector2& v, float y)
{
    v.y = y;
}
} // namespace

// One option without text or sprite, shared by the dropdowns and made by the first constructor
// that runs. RefreshShownValue shows it when the option list is empty, which clears the caption.
DropdownOption* Dropdown::s_EmptyOption = nullptr;

// The listener of one item's toggle: whatever its new state, the item is chosen.
struct DropdownItemChoice : KavexObject
{
    // Show fills both fields straight after allocation, one object per item, so each listener
    // knows its own toggle.
    Dropdown* m_Dropdown;
    Toggle* m_Toggle;

    void OnToggle(bool) { m_Dropdown->OnSelectItem(m_Toggle); }
};

// Destroys the list once the fade-out's time of unscaled real time has passed.
struct DropdownDelayedDestroy : KavexObject
{
    Dropdown* m_Dropdown;
    // An absolute time, fixed when Hide runs. With a hide at 12.00 s and a duration of 0.15 s, the
    // list is destroyed the first time MoveNext runs at or after 12.15 s; a later change of the
    // fade duration does not move it.
    float m_Until;

    bool MoveNext()
    {
        // True keeps the coroutine going. Current is null, so no particular wait is asked for and
        // the end time is simply tested again at the next resume.
        if (TimeRealtimeSinceStartup() < m_Until)
            return true;
        m_Dropdown->DestroyListNow();
        return false;
    }
    KavexObject* get_Current() { return nullptr; }
    void Reset() {}
};

// ---- Options ----

void DropdownOption::ctorText(KavexString* text)
{
    KavexGCWriteBarrier(&m_Text, text);
}

void DropdownOption::ctorImage(Sprite* image)
{
    KavexGCWriteBarrier(&m_Image, image);
}

void DropdownOption::ctorTextImage(KavexString* text, Sprite* image)
{
    ctorText(text);
    ctorImage(image);
}

// Allocation does not run a constructor, so it is called here by hand. Either argument may be
// null: AddOptionTexts passes no sprite and AddOptionSprites passes no text.
DropdownOption* DropdownOption::New(KavexString* text, Sprite* image)
{
    auto* option = static_cast<DropdownOption*>(KavexObjectNew(gKavexClassSlot<DropdownOption>));
    option->ctorTextImage(text, image);
    return option;
}

void DropdownOptionList::ctor()
{
    KavexGCWriteBarrier(&m_Options, static_cast<DropdownOptionItems*>(KavexObjectNew(gKavexClassSlot<DropdownOptionItems>)));
}

void DropdownOptionList::set_options(DropdownOptionItems* value)
{
    KavexGCWriteBarrier(&m_Options, value);
}

void DropdownValueChangedEvent::ctor()
{
    // The base constructor belongs to the managed event class and is invoked through its method
    // description. The lookup happens once and is kept in the static for later events.
    static KavexMethod* base = CoreFindDeclaredMethod(gKavexClassSlot<Events::QuarnEventOf<int32_t>>, ".ctor", 0);
    CoreInvokeOrRaise(base, this, nullptr);
}

// ---- List items ----

void DropdownListItem::set_text(Text* value) { KavexGCWriteBarrier(&m_Text, value); }
void DropdownListItem::set_image(Image* value) { KavexGCWriteBarrier(&m_Image, value); }
void DropdownListItem::set_rectTransform(RectTransform* value) { KavexGCWriteBarrier(&m_RectTransform, value); }
void DropdownListItem::set_toggle(Toggle* value) { KavexGCWriteBarrier(&m_Toggle, value); }

void DropdownListItem::OnPointerEnter(PointerEventData*)
{
    // Hovering moves the selection to this item, so pointer and keyboard or gamepad navigation
    // continue from the same place. Without a current event system nothing happens.
    if (EventSystem* system = EventSystem::get_current())
        system->SetSelectedGameObject(GameObjectOfComponent(this));
}

void DropdownListItem::OnCancel(BaseEventData*)
{
    ObjectList* found = ListPool::Get();
    // The item holds no reference to its dropdown and searches upwards for it. This works because
    // Show parents the list beside the template, so the dropdown has to be an ancestor of the
    // template; with none found, cancel does nothing.
    ComponentsInParents(GameObjectOfComponent(this), gKavexClassSlot<Dropdown>, found);
    if (found->get_Count() > 0)
        static_cast<Dropdown*>(found->get_Item(0))->Hide();
    ListPool::Release(found);
}

// ---- The dropdown's data ----

void Dropdown::ctor()
{
    // The option list must exist before anything calls RefreshShownValue, because get_options is
    // used there without a null test. The allocated objects need their ctor called explicitly.
    auto* options = static_cast<DropdownOptionList*>(KavexObjectNew(gKavexClassSlot<DropdownOptionList>));
    options->ctor();
    KavexGCWriteBarrier(&m_Options, options);
    auto* event = static_cast<DropdownValueChangedEvent*>(KavexObjectNew(gKavexClassSlot<DropdownValueChangedEvent>));
    event->ctor();
    KavexGCWriteBarrier(&m_OnValueChanged, event);
    m_FadeDuration = 0.15f;
    KavexGCWriteBarrier(&m_Items, static_cast<ObjectList*>(KavexObjectNew(gKavexClassSlot<ObjectList>)));
    if (!s_EmptyOption)
    {
        // No constructor runs for this one: its text and image stay null, and RefreshShownValue
        // handles both.
        auto* empty = static_cast<DropdownOption*>(KavexObjectNew(gKavexClassSlot<DropdownOption>));
        KavexGCWriteBarrier(&s_EmptyOption, empty);
    }
    Selectable::ctor();
}

// Each of the setters for the template, caption and item parts stores the reference and redraws
// the caption. They do not touch a list that is already open.
void Dropdown::set_template(RectTransform* value)
{
    KavexGCWriteBarrier(&m_Template, value);
    RefreshShownValue();
}

void Dropdown::set_captionText(Text* value)
{
    KavexGCWriteBarrier(&m_CaptionText, value);
    RefreshShownValue();
}

void Dropdown::set_captionImage(Image* value)
{
    KavexGCWriteBarrier(&m_CaptionImage, value);
    RefreshShownValue();
}

void Dropdown::set_itemText(Text* value)
{
    KavexGCWriteBarrier(&m_ItemText, value);
    RefreshShownValue();
}

void Dropdown::set_itemImage(Image* value)
{
    KavexGCWriteBarrier(&m_ItemImage, value);
    RefreshShownValue();
}

void Dropdown::set_options(DropdownOptionItems* value)
{
    // The given list is stored by reference, not copied, so later changes to it by the caller need
    // a RefreshShownValue to appear. The value is left alone even if it now lies past the end.
    m_Options->set_options(value);
    RefreshShownValue();
}

void Dropdown::set_onValueChanged(DropdownValueChangedEvent* value)
{
    KavexGCWriteBarrier(&m_OnValueChanged, value);
}

// Every change of value that can notify goes through here. The listeners run last, after the value
// and the caption are up to date, so they can read both.
void Dropdown::SetValue(int32_t value, bool notify)
{
    const int32_t count = get_options()->get_Count();
    // While playing, an unchanged value or an empty option list ends the call without a refresh or
    // event. Outside play mode the call goes on, so the caption is redrawn even for the same
    // value.
    if (ApplicationIsPlaying() && (value == m_Value || count == 0))
        return;
    // With three options, 7 becomes 2 and -1 becomes 0; with none, the inner max keeps the upper
    // bound at 0. The test above compares the value as given, so asking for 7 while 2 is current
    // still refreshes and notifies.
    m_Value = std::clamp(value, 0, std::max(count - 1, 0));
    RefreshShownValue();
    if (!notify)
        return;
    AddControlMarker(kValueMarker, this);
    if (m_OnValueChanged)
        m_OnValueChanged->Invoke(m_Value);
}

void Dropdown::AddOptions(DropdownOptionItems* options)
{
    // The option objects themselves are appended, so both lists then share them. A null list adds
    // nothing and just refreshes the caption.
    for (int32_t i = 0; options && i < options->get_Count(); ++i)
        get_options()->Add(options->get_Item(i));
    RefreshShownValue();
}

void Dropdown::AddOptionTexts(System::Collections::Generic::List<KavexString*>* texts)
{
    // Each text is wrapped in a new option without a sprite. A null text is allowed and shows as
    // an empty caption.
    for (int32_t i = 0; texts && i < texts->get_Count(); ++i)
        get_options()->Add(DropdownOption::New(texts->get_Item(i), nullptr));
    RefreshShownValue();
}

void Dropdown::AddOptionSprites(System::Collections::Generic::List<Sprite*>* sprites)
{
    for (int32_t i = 0; sprites && i < sprites->get_Count(); ++i)
        get_options()->Add(DropdownOption::New(nullptr, sprites->get_Item(i)));
    RefreshShownValue();
}

void Dropdown::ClearOptions()
{
    get_options()->Clear();
    // Written directly rather than through SetValue, so listeners are not told about the reset.
    m_Value = 0;
    RefreshShownValue();
}

void Dropdown::RefreshShownValue()
{
    DropdownOptionItems* options = get_options();
    const int32_t count = options->get_Count();
    // The clamp is for display and leaves m_Value as it is: with a value of 5 and three options,
    // the caption shows the third while the stored 5 remains.
    DropdownOption* shown = count == 0 ? s_EmptyOption : options->get_Item(std::clamp(m_Value, 0, count - 1));
    if (IsPresentObject(m_CaptionText))
        m_CaptionText->set_text(shown && shown->m_Text ? shown->m_Text : KavexStringNew(""));
    if (IsPresentObject(m_CaptionImage))
    {
        m_CaptionImage->set_sprite(shown ? shown->m_Image : nullptr);
        // The image component is enabled just while it has a sprite. The sprite is read back from
        // the image, so the state follows what the image really holds.
        ControlObjects::SetBehaviourEnabled(m_CaptionImage, IsPresentObject(reinterpret_cast<Object*>(m_CaptionImage->get_sprite())));
    }
}

// ---- Lifecycle and events ----

void Dropdown::Awake()
{
    Selectable::Awake();
    // Fades need this runner, and FadeList starts no tween while it is missing. It is made here
    // and not in the constructor, tied to this component.
    auto* runner = static_cast<TweenRunner*>(KavexObjectNew(gKavexClassSlot<TweenRunner>));
    runner->Init(this);
    KavexGCWriteBarrier(&m_FadeRunner, runner);
    if (IsPresentObject(m_CaptionImage))
        ControlObjects::SetBehaviourEnabled(m_CaptionImage, IsPresentObject(reinterpret_cast<Object*>(m_CaptionImage->get_sprite())));
    // The template is a pattern to copy and not something to display, so it is hidden from the
    // start. Show switches it on briefly while it makes the list.
    if (IsPresentObject(m_Template))
        ControlObjects::SetActive(ObjectOfRect(m_Template), false);
}

void Dropdown::Start()
{
    RefreshShownValue();
}

void Dropdown::OnDisable()
{
    // Closes everything at once, without the fade or the delayed destruction that Hide uses. The
    // references to list and blocker are cleared too, so a later Show starts fresh.
    DestroyListNow();
    if (IsPresentObject(m_Blocker))
        CallReplaceable(this, "DestroyBlocker", m_Blocker);
    KavexGCWriteBarrier(&m_Blocker, static_cast<GameObject*>(nullptr));
    Selectable::OnDisable();
}

void Dropdown::OnPointerClick(PointerEventData*)
{
    Show();
}

void Dropdown::OnSubmit(BaseEventData*)
{
    Show();
}

void Dropdown::OnCancel(BaseEventData*)
{
    Hide();
}

// ---- The template ----

void Dropdown::SetupTemplate()
{
    // Cleared first and set again in the last line, so each early return leaves the template
    // marked unusable and Show gives up. After one success Show no longer calls this.
    m_TemplateValid = false;
    if (!IsPresentObject(m_Template))
    {
        DebugLogError(KavexStringNew("The dropdown has no template."), this);
        return;
    }
    GameObject* templateObject = ObjectOfRect(m_Template);
    // The template is active for the whole set-up and switched off again on both the failing and
    // the successful path.
    ControlObjects::SetActive(templateObject, true);
    ObjectList* toggles = ListPool::Get();
    ComponentsInChildren(templateObject, gKavexClassSlot<Toggle>, toggles);
    Toggle* toggle = toggles->get_Count() > 0 ? static_cast<Toggle*>(toggles->get_Item(0)) : nullptr;
    ListPool::Release(toggles);
    const char* failure = nullptr;
    Transform* toggleTransform = toggle ? TransformOfGameObject(GameObjectOfComponent(toggle)) : nullptr;
    // The toggle must be a child, not the template root, because its object is copied once per
    // option into the toggle's parent. That parent is the content area whose size Show computes,
    // hence the demand for a rect transform in the next test. Item text and image must lie in the
    // toggle's subtree, since only that subtree is copied for an item.
    if (!toggle || toggleTransform == static_cast<Transform*>(m_Template))
        failure = "The dropdown template has no item toggle below its root.";
    else if (!RectOf(ParentOfTransform(toggleTransform)))
        failure = "The dropdown template's item toggle has a parent without a rect transform.";
    else if (IsPresentObject(m_ItemText) && !IsBelowOrSelf(TransformOfGameObject(GameObjectOfComponent(m_ItemText)), toggleTransform))
        failure = "The dropdown's item text is not on or below the item toggle.";
    else if (IsPresentObject(m_ItemImage) && !IsBelowOrSelf(TransformOfGameObject(GameObjectOfComponent(m_ItemImage)), toggleTransform))
        failure = "The dropdown's item image is not on or below the item toggle.";
    if (failure)
    {
        DebugLogError(KavexStringNew(failure), m_Template);
        ControlObjects::SetActive(templateObject, false);
        return;
    }
    // This component is how Show and AddItem find the parts of an item again. It sits on the
    // template's toggle, so the copies made from the template carry it.
    auto* item = static_cast<DropdownListItem*>(ControlObjects::AddComponent(GameObjectOfComponent(toggle), gKavexClassSlot<DropdownListItem>));
    item->set_text(m_ItemText);
    item->set_image(m_ItemImage);
    item->set_toggle(toggle);
    item->set_rectTransform(static_cast<RectTransform*>(toggleTransform));
    Canvas* parentCanvas = NearestParentCanvas(m_Template);
    auto* canvas = static_cast<Canvas*>(ControlObjects::GetOrAddComponent(templateObject, gKavexClassSlot<Canvas>));
    // An own canvas with overridden sorting lets the list draw above the rest of the interface
    // regardless of its place in the hierarchy. Such a canvas needs raycasters of its own to
    // receive pointer events, and the CanvasGroup added below carries the alpha that FadeList
    // animates.
    canvas->set_overrideSorting(true);
    canvas->set_sortingOrder(kListSortingOrder);
    CopyRaycasters(templateObject, parentCanvas);
    ControlObjects::GetOrAddComponent(templateObject, gKavexClassSlot<CanvasGroup>);
    ControlObjects::SetActive(templateObject, false);
    m_TemplateValid = true;
}

// ---- The list ----

void Dropdown::Show()
{
    // The list instance stays set until the delayed destruction after Hide, so a click during the
    // fade-out does not open a second list.
    if (!IsActive() || !IsInteractable() || IsPresentObject(m_ListInstance))
        return;
    ObjectList* canvases = ListPool::Get();
    ComponentsInParents(GameObjectOfComponent(this), gKavexClassSlot<Canvas>, canvases);
    if (canvases->get_Count() == 0)
    {
        ListPool::Release(canvases);
        return;
    }
    // The last canvas found is the fallback; the loop replaces it with the first one that reports
    // itself as a root canvas. The list takes its sorting layer from this canvas and is kept
    // within its area.
    Canvas* rootCanvas = static_cast<Canvas*>(canvases->get_Item(canvases->get_Count() - 1));
    for (int32_t i = 0; i < canvases->get_Count(); ++i)
    {
        auto* canvas = static_cast<Canvas*>(canvases->get_Item(i));
        if (canvas->get_isRootCanvas())
        {
            rootCanvas = canvas;
            break;
        }
    }
    ListPool::Release(canvases);
    if (!m_TemplateValid)
    {
        SetupTemplate();
        if (!m_TemplateValid)
            return;
    }
    GameObject* templateObject = ObjectOfRect(m_Template);
    ControlObjects::SetActive(templateObject, true);
    // The layer is written to the template before it is copied, so the list starts with it. It is
    // set on each opening, because the dropdown may have moved under another canvas since.
    GetComponent<Canvas>(templateObject)->set_sortingLayerID(rootCanvas->get_sortingLayerID());

    auto* list = static_cast<GameObject*>(CallReplaceable(this, "CreateDropdownList", templateObject));
    // Stored before the list is filled, because FadeList and CreateBlocker both read
    // m_ListInstance later in this method.
    KavexGCWriteBarrier(&m_ListInstance, list);
    ControlObjects::SetName(list, KavexStringNew(kListName));
    ControlObjects::SetActive(list, true);
    RectTransform* listRect = RectOf(list);
    // The list becomes a sibling of the template. Not keeping the world position preserves the
    // copied local layout, so the list opens where the template sits.
    Api(static_cast<Transform*>(listRect))->SetParent(ParentOfTransform(m_Template), false);

    ObjectList* found = ListPool::Get();
    ComponentsInChildren(list, gKavexClassSlot<DropdownListItem>, found);
    auto* itemTemplate = found->get_Count() > 0 ? static_cast<DropdownListItem*>(found->get_Item(0)) : nullptr;
    ListPool::Release(found);
    if (!itemTemplate)
        return;
    RectTransform* itemTemplateRect = itemTemplate->get_rectTransform();
    // The item's parent inside the new list, not inside the template. It holds the pattern item
    // and receives the copies.
    RectTransform* content = static_cast<RectTransform*>(ParentOfTransform(itemTemplateRect));
    ControlObjects::SetActive(GameObjectOfComponent(itemTemplate), true);

    const Rect contentArea = Api(content)->get_rect();
    const Rect itemArea = Api(itemTemplateRect)->get_rect();
    const Vector3 itemLocal = Api(static_cast<Transform*>(itemTemplateRect))->get_localPosition();
    // The offsets are the margins between the pattern item and the content's edges. Example:
    // content from y -28 to 0 and an item from -10 to 10 at local y -14 give a lower offset of -10
    // + 28 - 14 = 4, an upper one of 10 - 0 - 14 = -4 and an item height of 20.
    const Vector2 offsetMin(itemArea.get_xMin() - contentArea.get_xMin() + itemLocal.x, itemArea.get_yMin() - contentArea.get_yMin() + itemLocal.y);
    const Vector2 offsetMax(itemArea.get_xMax() - contentArea.get_xMax() + itemLocal.x, itemArea.get_yMax() - contentArea.get_yMax() + itemLocal.y);
    const Vector2 itemSize = itemArea.get_size();

    m_Items->Clear();
    Toggle* previous = nullptr;
    DropdownOptionItems* options = get_options();
    for (int32_t i = 0; i < options->get_Count(); ++i)
    {
        DropdownListItem* item = AddItem(options->get_Item(i), itemTemplate, m_Items);
        // A replaced CreateItem may yield nothing; that option is then left out of the list. An
        // item without a toggle stays in the list but gets no listener and no navigation links.
        if (!item)
            continue;
        Toggle* toggle = item->get_toggle();
        if (!IsPresentObject(toggle))
            continue;
        // The state is set before the listener is added, so marking the current option does not
        // count as a choice and does not close the list being built.
        toggle->set_isOn(i == m_Value);
        auto* choice = static_cast<DropdownItemChoice*>(KavexObjectNew(gKavexClassSlot<DropdownItemChoice>));
        KavexGCWriteBarrier(&choice->m_Dropdown, this);
        KavexGCWriteBarrier(&choice->m_Toggle, toggle);
        toggle->onValueChanged->AddListener(static_cast<Events::QuarnActionOf<bool>*>(
            NewAction(gKavexClassSlot<Events::QuarnActionOf<bool>>, choice, gKavexClassSlot<DropdownItemChoice>, "OnToggle", 1)));
        if (toggle->get_isOn())
            toggle->Select();
        if (previous)
        {
            // Links neighbours in both directions: down and right lead to the next toggle, up and
            // left to the previous one. Navigation is a value, so it has to be read, changed and
            // set back. The first item's upward and the last item's downward links keep what the
            // copy had, so the chain does not wrap.
            Navigation before = previous->get_navigation();
            before.m_Mode = kNavigationExplicit;
            before.m_SelectOnDown = before.m_SelectOnRight = toggle;
            previous->set_navigation(before);
            Navigation after = toggle->get_navigation();
            after.m_Mode = kNavigationExplicit;
            after.m_SelectOnUp = after.m_SelectOnLeft = previous;
            toggle->set_navigation(after);
        }
        previous = toggle;
    }

    // Counts the items really made, not the options. With the margins from the example above and
    // three items the new vertical size is 4 + 20 * 3 + 4 = 68.
    const int32_t count = m_Items->get_Count();
    Vector2 contentSize = Api(content)->get_sizeDelta();
    SetY(contentSize, offsetMin.y + itemSize.y * float(count) - offsetMax.y);
    Api(content)->set_sizeDelta(contentSize);
    // A list taller than its content is shortened to fit: 150 high with 68 of content gives 82
    // extra, leaving 68. With ten items the content is 208, the difference is negative and the
    // list keeps its height.
    const float extra = Api(listRect)->get_rect().get_height() - Api(content)->get_rect().get_height();
    if (extra > 0.0f)
    {
        Vector2 listSize = Api(listRect)->get_sizeDelta();
        SetY(listSize, listSize.y - extra);
        Api(listRect)->set_sizeDelta(listSize);
    }

    // Keep the list on the root canvas: a corner outside flips it on that axis.
    auto* corners = static_cast<KavexArrayOf<Vector3>*>(KavexArrayNew(gKavexClassSlot<Vector3>, 4));
    // Read after the height is final, since shortening the list can move its corners.
    Api(listRect)->GetWorldCorners(corners);
    RectTransform* rootRect = RectOf(reinterpret_cast<Component*>(rootCanvas));
    const Rect rootArea = Api(rootRect)->get_rect();
    for (int32_t axis = 0; axis < 2; ++axis)
    {
        bool outside = false;
        for (uintptr_t c = 0; c < 4 && !outside; ++c)
        {
            // Corners are compared in the root canvas's own space. For a canvas from y -300 to
            // 300, a corner at -340 is outside, while one at about -300 is not: the approximate
            // comparison keeps a list that just touches the edge from flipping through rounding.
            const Vector3 local = Api(static_cast<Transform*>(rootRect))->InverseTransformPoint((*corners)[c]);
            const float value = axis == 0 ? local.x : local.y;
            const float low = axis == 0 ? rootArea.get_xMin() : rootArea.get_yMin();
            const float high = axis == 0 ? rootArea.get_xMax() : rootArea.get_yMax();
            outside = (value < low && !Mathf::Approximately(value, low)) || (value > high && !Mathf::Approximately(value, high));
        }
        if (outside)
            RectTransformUtility::FlipLayoutOnAxis(listRect, axis, false, false);
    }

    for (int32_t k = 0; k < count; ++k)
    {
        RectTransform* rect = static_cast<DropdownListItem*>(m_Items->get_Item(k))->get_rectTransform();
        if (!IsPresentObject(rect))
            continue;
        RectTransformApi* api = Api(rect);
        Vector2 anchorMin = api->get_anchorMin();
        Vector2 anchorMax = api->get_anchorMax();
        Vector2 position = api->get_anchoredPosition();
        Vector2 size = api->get_sizeDelta();
        SetY(anchorMin, 0.0f);
        SetY(anchorMax, 0.0f);
        // With both vertical anchors at the content's bottom, positions count upwards, so the
        // first option gets the largest one. In the example with a pivot of 0.5, three items land
        // at 4 + 40 + 10 = 54, then 34, then 14.
        SetY(position, offsetMin.y + itemSize.y * float(count - 1 - k) + itemSize.y * api->get_pivot().y);
        SetY(size, itemSize.y);
        api->set_anchorMin(anchorMin);
        api->set_anchorMax(anchorMax);
        api->set_anchoredPosition(position);
        api->set_sizeDelta(size);
    }

    FadeList(m_FadeDuration, 0.0f, 1.0f);
    ControlObjects::SetActive(templateObject, false);
    // The pattern item is hidden but stays the first child of the content. OnSelectItem relies on
    // it being there when it subtracts one from the sibling position.
    ControlObjects::SetActive(GameObjectOfComponent(itemTemplate), false);
    // Made last because CreateBlocker reads the layer and order from the finished list's canvas.
    KavexGCWriteBarrier(&m_Blocker, static_cast<GameObject*>(CallReplaceable(this, "CreateBlocker", rootCanvas)));
}

DropdownListItem* Dropdown::AddItem(DropdownOption* option, DropdownListItem* itemTemplate, ObjectList* items)
{
    auto* item = static_cast<DropdownListItem*>(CallReplaceable(this, "CreateItem", itemTemplate));
    if (!IsPresentObject(item))
        return nullptr;
    // Appended to the pattern item's parent, behind the pattern and the earlier items. With the
    // pattern at position 0, the item for option 0 is child 1.
    Api(static_cast<Transform*>(item->get_rectTransform()))->SetParent(ParentOfTransform(itemTemplate->get_rectTransform()), false);
    GameObject* itemObject = GameObjectOfComponent(item);
    ControlObjects::SetActive(itemObject, true);
    // The number is the count before this item is added, so it starts at 0. The third item with
    // the text "Third option" is named "Item 2: Third option"; without a text it is just "Item 2".
    // The text is appended as UTF-16, so its characters are kept unchanged.
    std::string name = kItemNamePrefix + std::to_string(items->get_Count());
    std::u16string fullName(name.begin(), name.end());
    if (option->m_Text)
    {
        for (const char* p = kItemNameSeparator; *p; ++p)
            fullName += char16_t(*p);
        fullName.append(KavexStringGetChars(option->m_Text), size_t(KavexStringGetLength(option->m_Text)));
    }
    ControlObjects::SetName(itemObject, KavexStringNewUTF16(fullName.data(), int32_t(fullName.size())));
    // The copy may carry the pattern's checked state. It starts unchecked, and Show then checks
    // the one that matches the value.
    if (IsPresentObject(item->get_toggle()))
        item->get_toggle()->set_isOn(false);
    if (IsPresentObject(item->get_text()))
        item->get_text()->set_text(option->m_Text);
    if (IsPresentObject(item->get_image()))
    {
        item->get_image()->set_sprite(option->m_Image);
        ControlObjects::SetBehaviourEnabled(item->get_image(), IsPresentObject(reinterpret_cast<Object*>(item->get_image()->get_sprite())));
    }
    items->Add(item);
    return item;
}

GameObject* Dropdown::CreateBlocker(Canvas* rootCanvas)
{
    GameObject* blocker = ControlObjects::NewGameObject(KavexStringNew(kBlockerName), {gKavexClassSlot<RectTransform>});
    RectTransform* rect = RectOf(blocker);
    Api(static_cast<Transform*>(rect))->SetParent(TransformOfGameObject(GameObjectOfComponent(reinterpret_cast<Component*>(rootCanvas))), false);
    // Anchors at opposite corners with a zero size difference stretch the blocker over the whole
    // root canvas.
    Api(rect)->set_anchorMin(Vector2(0.0f, 0.0f));
    Api(rect)->set_anchorMax(Vector2(1.0f, 1.0f));
    Api(rect)->set_sizeDelta(Vector2(0.0f, 0.0f));
    auto* canvas = static_cast<Canvas*>(ControlObjects::AddComponent(blocker, gKavexClassSlot<Canvas>));
    canvas->set_overrideSorting(true);
    // The list must already be stored and carry a canvas; the result is used without a test.
    Canvas* listCanvas = GetComponent<Canvas>(m_ListInstance);
    canvas->set_sortingLayerID(listCanvas->get_sortingLayerID());
    canvas->set_sortingOrder(listCanvas->get_sortingOrder() - 1);
    // The blocker gets the same kinds of raycaster as the template, so the canvas that answers
    // pointer events for the list does so for the blocker as well.
    CopyRaycasters(blocker, NearestParentCanvas(m_Template));
    ControlObjects::AddComponent(blocker, gKavexClassSlot<CanvasRenderer>);
    auto* image = static_cast<Image*>(ControlObjects::AddComponent(blocker, gKavexClassSlot<Image>));
    // Fully transparent: the image is there to give pointer events a target, not to be seen. The
    // button on the same object turns a click outside the list into Hide.
    image->set_color(Color(0.0f, 0.0f, 0.0f, 0.0f));
    auto* button = static_cast<Button*>(ControlObjects::AddComponent(blocker, gKavexClassSlot<Button>));
    button->get_onClick()->AddListener(
        static_cast<Events::QuarnActionOf<>*>(NewAction(gKavexClassSlot<Events::QuarnActionOf<>>, this, gKavexClassSlot<Dropdown>, "Hide", 0)));
    return blocker;
}

void Dropdown::DestroyBlocker(GameObject* blocker)
{
    ControlObjects::Destroy(blocker);
}

GameObject* Dropdown::CreateDropdownList(GameObject* templateObject)
{
    return static_cast<GameObject*>(ControlObjects::Instantiate(templateObject));
}

void Dropdown::DestroyDropdownList(GameObject* list)
{
    ControlObjects::Destroy(list);
}

DropdownListItem* Dropdown::CreateItem(DropdownListItem* itemTemplate)
{
    return static_cast<DropdownListItem*>(ControlObjects::Instantiate(itemTemplate));
}

void Dropdown::OnSelectItem(Toggle* toggle)
{
    // Picking the option that is already current switches its toggle off, so it is switched on
    // again to keep showing the choice.
    if (!toggle->get_isOn())
        toggle->set_isOn(true);
    // Minus one skips the pattern item at position 0, so child 3 means option 2. The pattern
    // itself gives -1 and a toggle without a parent -2; both are ignored. For the current option
    // SetValue returns early while playing, yet the list still closes.
    const int32_t index = IndexAmongSiblings(TransformOfGameObject(GameObjectOfComponent(toggle))) - 1;
    if (index < 0)
        return;
    SetValue(index, true);
    Hide();
}

void Dropdown::Hide()
{
    if (IsPresentObject(m_ListInstance))
    {
        FadeList(m_FadeDuration, 0.0f);
        // The coroutine that destroys the list is started just while the component is active. When
        // it is disabled, OnDisable destroys the list directly instead.
        if (IsActive())
        {
            auto* routine = static_cast<DropdownDelayedDestroy*>(KavexObjectNew(gKavexClassSlot<DropdownDelayedDestroy>));
            KavexGCWriteBarrier(&routine->m_Dropdown, this);
            routine->m_Until = TimeRealtimeSinceStartup() + m_FadeDuration;
            ControlObjects::StartCoroutine(this, routine);
        }
    }
    // The blocker goes at once, not after the fade, so the interface beneath takes input again
    // while the list is still fading.
    if (IsPresentObject(m_Blocker))
        CallReplaceable(this, "DestroyBlocker", m_Blocker);
    KavexGCWriteBarrier(&m_Blocker, static_cast<GameObject*>(nullptr));
    // Gives the selection back to the dropdown, since it may be on an item that is about to be
    // destroyed. This also happens when no list was open.
    Select();
}

void Dropdown::DestroyListNow()
{
    // Items are handed to DestroyItem one by one before the list, so a subclass can release each
    // of them itself. Calling this with no list open does nothing harmful: the item list is empty
    // and the reference already null.
    for (int32_t i = 0; i < m_Items->get_Count(); ++i)
    {
        auto* item = static_cast<DropdownListItem*>(m_Items->get_Item(i));
        if (IsPresentObject(item))
            CallReplaceable(this, "DestroyItem", item);
    }
    m_Items->Clear();
    if (IsPresentObject(m_ListInstance))
        CallReplaceable(this, "DestroyDropdownList", m_ListInstance);
    KavexGCWriteBarrier(&m_ListInstance, static_cast<GameObject*>(nullptr));
}

void Dropdown::FadeList(float duration, float alpha)
{
    // Starts from the alpha the list has now, so hiding it halfway through fading in, at 0.4 for
    // instance, fades from 0.4 to 0 without a jump. Without a list or group the start is 0, and a
    // fade to 0 then ends in the overload below.
    auto* group = IsPresentObject(m_ListInstance) ? GetComponent<CanvasGroup>(m_ListInstance) : nullptr;
    FadeList(duration, group ? group->get_alpha() : 0.0f, alpha);
}

void Dropdown::FadeList(float duration, float start, float end)
{
    if (end == start)
        return;
    FloatTween* tween = FloatTween::New(start, end, duration, true);
    tween->AddOnChangedCallback(static_cast<Events::QuarnActionOf<float>*>(
        NewAction(gKavexClassSlot<Events::QuarnActionOf<float>>, this, gKavexClassSlot<Dropdown>, "SetListAlpha", 1)));
    // No runner exists before Awake has run; the tween is then dropped and the alpha stays as it
    // is.
    if (m_FadeRunner)
        m_FadeRunner->StartTween(reinterpret_cast<ITweenValue*>(tween));
}

void Dropdown::SetListAlpha(float alpha)
{
    // The tween may still report a value after the list has been destroyed, so the list is looked
    // up anew on each call.
    if (!IsPresentObject(m_ListInstance))
        return;
    if (auto* group = GetComponent<CanvasGroup>(m_ListInstance))
        group->set_alpha(alpha);
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;
using QuarnEngine::SerializeField;

// Describes Dropdown to the managed runtime. The method names given here are also the strings that
// CallReplaceable and NewAction search for, so both sides have to change together.
KX_CLASS(kUIImage, "QuarnEngine.UI", "Dropdown", Dropdown, Selectable)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Flags(kKavexClassPublic);
    kx.Implements<IPointerClickHandler>();
    kx.Implements<ISubmitHandler>();
    kx.Implements<ICancelHandler>();
    kx.StaticField("s_EmptyOption", &Dropdown::s_EmptyOption, kKavexFieldPrivate);
    kx.Field("m_Template", &Self::m_Template, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_CaptionText", &Self::m_CaptionText, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_CaptionImage", &Self::m_CaptionImage, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_ItemText", &Self::m_ItemText, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_ItemImage", &Self::m_ItemImage, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_Value", &Self::m_Value, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_Options", &Self::m_Options, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_OnValueChanged", &Self::m_OnValueChanged, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_FadeDuration", &Self::m_FadeDuration, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    // From here on the fields hold run-time state and are registered without SerializeField,
    // unlike the settings above them.
    kx.Field("m_ListInstance", &Self::m_ListInstance, kKavexFieldPrivate);
    kx.Field("m_Blocker", &Self::m_Blocker, kKavexFieldPrivate);
    kx.Field("m_Items", &Self::m_Items, kKavexFieldPrivate);
    kx.Field("m_FadeRunner", &Self::m_FadeRunner, kKavexFieldPrivate);
    kx.Field("m_TemplateValid", &Self::m_TemplateValid, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor");
    KX_METHOD(get_template)
    KX_METHOD(set_template)
    KX_METHOD(get_captionText)
    KX_METHOD(set_captionText)
    KX_METHOD(get_captionImage)
    KX_METHOD(set_captionImage)
    KX_METHOD(get_itemText)
    KX_METHOD(set_itemText)
    KX_METHOD(get_itemImage)
    KX_METHOD(set_itemImage)
    KX_METHOD(get_options)
    KX_METHOD(set_options)
    KX_METHOD(get_onValueChanged)
    KX_METHOD(set_onValueChanged)
    KX_METHOD(get_fadeDuration)
    KX_METHOD(set_fadeDuration)
    KX_METHOD(get_value)
    KX_METHOD(set_value)
    KX_METHOD(SetValueWithoutNotify)
    kx.Method<&Self::AddOptions>("AddOptions");
    // Three overloads share the managed name and each takes one parameter, so a lookup by name and
    // count cannot tell them apart; the parameter type decides.
    kx.Method<&Self::AddOptionTexts>("AddOptions");
    kx.Method<&Self::AddOptionSprites>("AddOptions");
    KX_METHOD(ClearOptions)
    KX_METHOD(RefreshShownValue)
    KX_METHOD(Show)
    KX_METHOD(Hide)
    KX_METHOD(OnSelectItem)
    KX_METHOD(SetListAlpha)
    kx.Method<&Self::CreateBlocker>("CreateBlocker", kVirtual);
    kx.Method<&Self::DestroyBlocker>("DestroyBlocker", kVirtual);
    kx.Method<&Self::CreateDropdownList>("CreateDropdownList", kVirtual);
    kx.Method<&Self::DestroyDropdownList>("DestroyDropdownList", kVirtual);
    kx.Method<&Self::CreateItem>("CreateItem", kVirtual);
    kx.Method<&Self::DestroyItem>("DestroyItem", kVirtual);
    kx.Method<&Self::OnPointerClick>("OnPointerClick", kVirtual);
    kx.Method<&Self::OnSubmit>("OnSubmit", kVirtual);
    kx.Method<&Self::OnCancel>("OnCancel", kVirtual);
    kx.Method<&Self::Awake>("Awake", kVirtual);
    kx.Method<&Self::Start>("Start", kVirtual);
    kx.Method<&Self::OnDisable>("OnDisable", kVirtual);
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.UI", "DropdownOption", DropdownOption, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
    kx.NestedIn<Dropdown>();
    kx.Field("m_Text", &Self::m_Text, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_Image", &Self::m_Image, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Method<&Self::ctor>(".ctor");
    // The four constructors differ in their parameters: none, a text, a sprite, or both.
    kx.Method<&Self::ctorText>(".ctor");
    kx.Method<&Self::ctorImage>(".ctor");
    kx.Method<&Self::ctorTextImage>(".ctor");
KX_END()

KX_CLASS(kCorlibImage, "System.Collections.Generic", "List`1", DropdownOptionItems, KavexObject)
    System::Collections::Generic::DescribeList(kx);
    // Ties this concrete option list to the open generic List definition, with the members
    // supplied by the shared list description.
    kx.InflatedFrom<System::Collections::Generic::ListOpenDefinition>();
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.UI", "DropdownOptionList", DropdownOptionList, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
    kx.NestedIn<Dropdown>();
    kx.Field("m_Options", &Self::m_Options, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Method<&Self::ctor>(".ctor");
    KX_METHOD(get_options)
    KX_METHOD(set_options)
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.UI", "DropdownValueChangedEvent", DropdownValueChangedEvent, QuarnEngine::Events::QuarnEventOf<int32_t>)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
    kx.NestedIn<Dropdown>();
    kx.Method<&Self::ctor>(".ctor");
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.UI", "DropdownListItem", DropdownListItem, QuarnEngine::KavexBehaviour)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Flags(kKavexClassPublic);
    kx.NestedIn<Dropdown>();
    kx.Implements<IPointerEnterHandler>();
    kx.Implements<ICancelHandler>();
    // The item's references are serialized, which lets them travel with the component when the
    // template and its items are copied.
    kx.Field("m_Text", &Self::m_Text, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_Image", &Self::m_Image, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_RectTransform", &Self::m_RectTransform, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_Toggle", &Self::m_Toggle, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    KX_METHOD(get_text)
    KX_METHOD(set_text)
    KX_METHOD(get_image)
    KX_METHOD(set_image)
    KX_METHOD(get_rectTransform)
    KX_METHOD(set_rectTransform)
    KX_METHOD(get_toggle)
    KX_METHOD(set_toggle)
    kx.Method<&Self::OnPointerEnter>("OnPointerEnter", kVirtual);
    kx.Method<&Self::OnCancel>("OnCancel", kVirtual);
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.UI", "DropdownItemChoice", DropdownItemChoice, KavexObject)
    kx.Flags(kKavexClassSealed);
    kx.NestedIn<Dropdown>();
    kx.Field("m_Dropdown", &Self::m_Dropdown, kKavexFieldPrivate);
    kx.Field("m_Toggle", &Self::m_Toggle, kKavexFieldPrivate);
    // Has to stay registered: Show binds the toggle's listener to this method by name.
    KX_METHOD(OnToggle)
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.UI", "DropdownDelayedDestroy", DropdownDelayedDestroy, KavexObject)
    kx.Flags(kKavexClassSealed);
    kx.NestedIn<Dropdown>();
    // Implementing IEnumerator is what lets StartCoroutine drive this object; the three virtual
    // methods below fulfil the interface.
    kx.Implements<System::Collections::IEnumerator>();
    kx.Field("m_Dropdown", &Self::m_Dropdown, kKavexFieldPrivate);
    kx.Field("m_Until", &Self::m_Until, kKavexFieldPrivate);
    kx.Method<&Self::MoveNext>("MoveNext", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::get_Current>("get_Current", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::Reset>("Reset", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

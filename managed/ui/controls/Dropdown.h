#pragma once
// QuarnEngine.UI.Dropdown: a pick-one list. Its caption shows the chosen
// option; a click or submit builds a list of toggles from a template in the
// scene, fades it in on a canvas of its own above an invisible blocker, and
// choosing an item sets the value and closes the list.
#include "managed/ui/controls/UIControlsTypes.h"

namespace QuarnEngine
{
struct Canvas;
struct Sprite;
} // namespace QuarnEngine

namespace QuarnEngine::UI
{
struct Image;
struct Text;
struct TweenRunner;

// One option: a text, an image, either or both.
struct DropdownOption : KavexObject
{
    KavexString* m_Text;
    Sprite* m_Image;

    void ctor() {}
    void ctorText(KavexString* text);
    void ctorImage(Sprite* image);
    void ctorTextImage(KavexString* text, Sprite* image);
    static DropdownOption* New(KavexString* text, Sprite* image);
};
using DropdownOptionItems = System::Collections::Generic::List<DropdownOption*>;

struct DropdownOptionList : KavexObject
{
    DropdownOptionItems* m_Options;

    void ctor();
    DropdownOptionItems* get_options() { return m_Options; }
    void set_options(DropdownOptionItems* value);
};

struct DropdownValueChangedEvent : Events::QuarnEventOf<int32_t>
{
    void ctor();
};

// The component on each item of an open list.
struct DropdownListItem : KavexBehaviour
{
    Text* m_Text;
    Image* m_Image;
    RectTransform* m_RectTransform;
    Toggle* m_Toggle;

    Text* get_text() { return m_Text; }
    void set_text(Text* value);
    Image* get_image() { return m_Image; }
    void set_image(Image* value);
    RectTransform* get_rectTransform() { return m_RectTransform; }
    void set_rectTransform(RectTransform* value);
    Toggle* get_toggle() { return m_Toggle; }
    void set_toggle(Toggle* value);
    // Selects its own object.
    void OnPointerEnter(PointerEventData* eventData);
    // Closes the nearest dropdown above it.
    void OnCancel(BaseEventData* eventData);
};

struct Dropdown : Selectable
{
    RectTransform* m_Template;
    Text* m_CaptionText;
    Image* m_CaptionImage;
    Text* m_ItemText;
    Image* m_ItemImage;
    int32_t m_Value;
    DropdownOptionList* m_Options;
    DropdownValueChangedEvent* m_OnValueChanged;
    float m_FadeDuration;
    GameObject* m_ListInstance;
    GameObject* m_Blocker;
    ObjectList* m_Items; // DropdownListItem
    TweenRunner* m_FadeRunner;
    bool m_TemplateValid;

    static DropdownOption* s_EmptyOption;

    void ctor();
    RectTransform* get_template() { return m_Template; }
    void set_template(RectTransform* value);
    Text* get_captionText() { return m_CaptionText; }
    void set_captionText(Text* value);
    Image* get_captionImage() { return m_CaptionImage; }
    void set_captionImage(Image* value);
    Text* get_itemText() { return m_ItemText; }
    void set_itemText(Text* value);
    Image* get_itemImage() { return m_ItemImage; }
    void set_itemImage(Image* value);
    DropdownOptionItems* get_options() { return m_Options->m_Options; }
    void set_options(DropdownOptionItems* value);
    DropdownValueChangedEvent* get_onValueChanged() { return m_OnValueChanged; }
    void set_onValueChanged(DropdownValueChangedEvent* value);
    float get_fadeDuration() { return m_FadeDuration; }
    void set_fadeDuration(float value) { m_FadeDuration = value; }
    int32_t get_value() { return m_Value; }
    void set_value(int32_t value) { SetValue(value, true); }
    void SetValueWithoutNotify(int32_t value) { SetValue(value, false); }
    void AddOptions(DropdownOptionItems* options);
    void AddOptionTexts(System::Collections::Generic::List<KavexString*>* texts);
    void AddOptionSprites(System::Collections::Generic::List<Sprite*>* sprites);
    void ClearOptions();
    void RefreshShownValue();
    void Show();
    void Hide();
    // The listener of each item's toggle.
    void OnSelectItem(Toggle* toggle);
    void SetListAlpha(float alpha);
    void DestroyListNow();

    // Replaceable by subclasses.
    GameObject* CreateBlocker(Canvas* rootCanvas);
    void DestroyBlocker(GameObject* blocker);
    GameObject* CreateDropdownList(GameObject* templateObject);
    void DestroyDropdownList(GameObject* list);
    DropdownListItem* CreateItem(DropdownListItem* itemTemplate);
    void DestroyItem(DropdownListItem*) {}

    void OnPointerClick(PointerEventData* eventData);
    void OnSubmit(BaseEventData* eventData);
    void OnCancel(BaseEventData* eventData);
    void Awake();
    void Start();
    void OnDisable();

private:
    void SetValue(int32_t value, bool notify);
    void SetupTemplate();
    DropdownListItem* AddItem(DropdownOption* option, DropdownListItem* itemTemplate, ObjectList* items);
    void FadeList(float duration, float alpha);
    void FadeList(float duration, float start, float end);
};
} // namespace QuarnEngine::UI

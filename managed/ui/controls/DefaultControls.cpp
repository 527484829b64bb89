// QuarnEngine.UI.DefaultControlFactory: the object trees of the standard
// controls. The transition colours of the built selectables are the
// selectable's own defaults.
#include "managed/ui/controls/DefaultControls.h"
#include <string_view>
#include "managed/CoreModule/CoreGetComponent.h"
#include "managed/CoreModule/CoreSpriteTypes.h"
#include "managed/CoreModule/CoreTransform.h"
#include "managed/ui-module/UIModuleTypes.h"
#include "managed/ui/controls/ControlObjects.h"
#include "managed/ui/controls/Dropdown.h"
#include "managed/ui/controls/InputField.h"
#include "managed/ui/events/UIEngineCalls.h"
#include "managed/ui/graphics/UIGraphicsTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
namespace
{
// Builds the standard controls as trees of game objects. Each builder makes a root and its
// children, sets their sprites, colours and rects, connects the parts to the control's component
// and returns the root, leaving its parent to the caller. Objects come from the shared factory,
// which receives a name and the component types, and children then take their parent's layer. A
// rect's sizeDelta is its size beyond the span of its anchors, so the numbers in the builders have
// to be read together with the anchors: a negative value is an inset, and zero fills the span
// exactly.
constexpr int32_t kTextMiddleLeft = 3;
constexpr int32_t kTextMiddleCenter = 4;
constexpr int32_t kFontItalic = 2;
constexpr int32_t kScrollbarBottomToTop = 2;

using Types = std::initializer_list<KavexClass*>;

// The rect transform first and, for an object with a graphic, the canvas
// renderer it draws through; then the classes.
ComponentTypeArray* TypeArray(Types classes)
{
    // For {Image, Button} the array holds RectTransform, CanvasRenderer, Image and Button; for
    // {Toggle} just RectTransform and Toggle; for an empty list RectTransform alone.
    bool drawn = false;
    for (KavexClass* klass : classes)
        drawn = drawn || KavexClassIsSubclassOf(klass, gKavexClassSlot<Graphic>, false);
    // The element class is taken from an actual type object, so it matches what the array will
    // store.
    KavexClass* typeClass = KavexObjectGetClass(KavexClassGetSystemType(gKavexClassSlot<RectTransform>));
    auto* array = static_cast<ComponentTypeArray*>(KavexArrayNew(typeClass, classes.size() + (drawn ? 2 : 1)));
    uintptr_t at = 0;
    const auto append = [&](KavexClass* klass) {
        // The array lives on the managed heap, so each reference is stored through the write
        // barrier; the index moves on with each append.
        KavexGCWriteBarrier(&(*array)[at++], reinterpret_cast<KavexTypeObject*>(KavexClassGetSystemType(klass)));
    };
    append(gKavexClassSlot<RectTransform>);
    if (drawn)
        append(gKavexClassSlot<CanvasRenderer>);
    for (KavexClass* klass : classes)
        append(klass);
    return array;
}

// The hook's CreateGameObject, whatever class implements it.
GameObject* CreateThroughFactory(const char* name, Types classes)
{
    // A builder called from native code may come before the runtime has run the class constructor.
    // The call returns at once when the instance already exists.
    DefaultControlFactory::StaticConstructor();
    IControlObjectFactory* factory = DefaultControlFactory::s_Factory;
    // The interface's method is the same for any factory, so it is cached; the implementation is
    // resolved on each call from the factory's own class.
    static KavexMethod* declared = CoreFindDeclaredMethod(gKavexClassSlot<IControlObjectFactory>, "CreateGameObject", 2);
    void* arguments[] = {KavexStringNew(name), TypeArray(classes)};
    return static_cast<GameObject*>(CoreInvokeOrRaise(KavexObjectGetVirtualMethod(factory, declared), factory, arguments));
}

// The cast holds because TypeArray puts RectTransform first for each object. A factory that drops
// that type would break the rect code here.
RectTransformApi* RectOf(GameObject* gameObject)
{
    return Api(static_cast<RectTransform*>(TransformOfGameObject(gameObject)));
}

template <class T>
T* ComponentOf(GameObject* gameObject)
{
    return GetComponent<T>(gameObject);
}

// The size is absolute only while the root's anchors coincide; CreatePanel spreads them and
// therefore overwrites it.
GameObject* CreateRoot(const char* name, Vector2 size, Types classes)
{
    GameObject* root = CreateThroughFactory(name, classes);
    RectOf(root)->set_sizeDelta(size);
    return root;
}

// The parent is set before the builders touch the child's rect, and the child copies the parent's
// layer as it is at that moment.
GameObject* CreateChild(const char* name, GameObject* parent, Types classes)
{
    GameObject* child = CreateThroughFactory(name, classes);
    DefaultControlFactory::SetParentAndAlign(child, parent);
    return child;
}

// Sets only the anchors. The sizeDelta stays as it was, so callers set it too where the rect must
// match its parent.
void Stretch(RectTransformApi* rect)
{
    rect->set_anchorMin(Vector2(0.0f, 0.0f));
    rect->set_anchorMax(Vector2(1.0f, 1.0f));
}

// The offsets are the distances of the lower left and upper right corners from the parent's
// corners. In a 160 by 30 parent, (10, 6) and (-10, -7) leave a rect of 140 by 17.
void StretchWithOffsets(RectTransformApi* rect, Vector2 offsetMin, Vector2 offsetMax)
{
    Stretch(rect);
    rect->set_sizeDelta(Vector2(0.0f, 0.0f));
    rect->set_offsetMin(offsetMin);
    rect->set_offsetMax(offsetMax);
}

void ApplyTextDefaults(Text* text)
{
    text->set_color(DefaultControlFactory::s_TextColor);
    text->AssignDefaultFont();
}

// Also sets the colour, unlike MakeSliced, so a colour of its own must be given to the image after
// this call.
void MakeSlicedSelectable(Image* image, Sprite* sprite)
{
    image->set_sprite(sprite);
    image->set_type(kImageTypeSliced);
    image->set_color(DefaultControlFactory::s_SelectableColor);
}

// Leaves the colour alone: the panel and the scroll view set theirs separately, and the dropdown's
// template and viewport keep the image's own.
void MakeSliced(Image* image, Sprite* sprite)
{
    image->set_sprite(sprite);
    image->set_type(kImageTypeSliced);
}

// The selectable's own transition colours hold.
void ApplyTransitionDefaults(Selectable*) {}

KavexString* Utf(const char* text)
{
    return KavexStringNew(text);
}
} // namespace

// Also serves as the sign that StaticConstructor has run.
DefaultControlObjectFactory* DefaultControlObjectFactory::s_Instance = nullptr;
IControlObjectFactory* DefaultControlFactory::s_Factory = nullptr;
// The root size of the panel, button, text, input field and dropdown; the slider, scrollbar and
// toggle use the thin size.
Vector2 DefaultControlFactory::s_ThickSize(160.0f, 30.0f);
Vector2 DefaultControlFactory::s_ThinSize(160.0f, 20.0f);
Vector2 DefaultControlFactory::s_ImageSize(100.0f, 100.0f);
Color DefaultControlFactory::s_SelectableColor(1.0f, 1.0f, 1.0f, 1.0f);
// The alpha is about 100 / 255, which makes panels translucent.
Color DefaultControlFactory::s_PanelColor(1.0f, 1.0f, 1.0f, 0.392f);
// Dark grey: 50 / 255 is about 0.196 in each channel.
Color DefaultControlFactory::s_TextColor(50.0f / 255.0f, 50.0f / 255.0f, 50.0f / 255.0f, 1.0f);

GameObject* DefaultControlObjectFactory::CreateGameObject(KavexString* name, ComponentTypeArray* components)
{
    // The lambda runs once, on the first call, and its result is kept. It picks the constructor by
    // its parameter count of 2, which fits the name and the type array.
    static KavexMethod* constructor = [] {
        void* iterator = nullptr;
        while (KavexMethod* method = KavexClassGetMethods(gKavexClassSlot<GameObject>, &iterator))
        {
            if (std::string_view(KavexMethodGetName(method)) == ".ctor" && KavexMethodGetParamCount(method) == 2)
                return method;
        }
        // The cast gives this return the same type as the one above, as a lambda with a deduced
        // return type needs.
        return static_cast<KavexMethod*>(nullptr);
    }();
    auto* gameObject = static_cast<GameObject*>(KavexObjectNew(gKavexClassSlot<GameObject>));
    // The component types travel as one array argument, not as separate ones.
    void* arguments[] = {name, components};
    CoreInvokeOrRaise(constructor, gameObject, arguments);
    return gameObject;
}

// With a null or destroyed parent the child stays where it is and keeps its layer.
void DefaultControlFactory::SetParentAndAlign(GameObject* child, GameObject* parent)
{
    if (!IsPresentObject(parent))
        return;
    // The false keeps the child's local placement under the new parent instead of preserving its
    // place in the world.
    Api(TransformOfGameObject(child))->SetParent(TransformOfGameObject(parent), false);
    // Covers the whole subtree, which matters for scrollbars: they arrive here already built, with
    // children of their own.
    SetLayerRecursively(child, ControlObjects::GetLayer(parent));
}

// Goes depth first, so the recursion is as deep as the hierarchy. The child count can be read once
// because setting layers adds or removes no children.
void DefaultControlFactory::SetLayerRecursively(GameObject* gameObject, int32_t layer)
{
    ControlObjects::SetLayer(gameObject, layer);
    TransformApi* transform = Api(TransformOfGameObject(gameObject));
    const int32_t count = transform->get_childCount();
    for (int32_t i = 0; i < count; ++i)
        SetLayerRecursively(GameObjectOfComponent(transform->GetChild(i)), layer);
}

// ---- Builders ----

GameObject* DefaultControlFactory::CreatePanel(DefaultControlResources resources)
{
    GameObject* root = CreateRoot("Panel", s_ThickSize, {gKavexClassSlot<Image>});
    RectTransformApi* rect = RectOf(root);
    Stretch(rect);
    rect->set_anchoredPosition(Vector2(0.0f, 0.0f));
    // Replaces the 160 by 30 given by CreateRoot. With stretched anchors that size would make the
    // panel stick out of its parent by as much; zero makes it fill the parent.
    rect->set_sizeDelta(Vector2(0.0f, 0.0f));
    Image* image = ComponentOf<Image>(root);
    MakeSliced(image, resources.backgroundSprite);
    // Comes after MakeSliced, which sets no colour.
    image->set_color(s_PanelColor);
    return root;
}

GameObject* DefaultControlFactory::CreateButton(DefaultControlResources resources)
{
    GameObject* root = CreateRoot("Button", s_ThickSize, {gKavexClassSlot<Image>, gKavexClassSlot<Button>});
    GameObject* label = CreateChild(kControlTextName, root, {gKavexClassSlot<Text>});
    MakeSlicedSelectable(ComponentOf<Image>(root), resources.standardSprite);
    ApplyTransitionDefaults(ComponentOf<Button>(root));
    Text* text = ComponentOf<Text>(label);
    // The label shows the root's own name, so a factory that renames the object changes the text
    // too.
    text->set_text(NameOfObject(root));
    text->set_alignment(kTextMiddleCenter);
    ApplyTextDefaults(text);
    Stretch(RectOf(label));
    // Without this the label would keep its initial size on top of the stretched anchors and
    // overhang the button.
    RectOf(label)->set_sizeDelta(Vector2(0.0f, 0.0f));
    return root;
}

GameObject* DefaultControlFactory::CreateText()
{
    GameObject* root = CreateRoot(kControlTextName, s_ThickSize, {gKavexClassSlot<Text>});
    Text* text = ComponentOf<Text>(root);
    text->set_text(Utf(kControlSampleText));
    ApplyTextDefaults(text);
    return root;
}

GameObject* DefaultControlFactory::CreateImage()
{
    return CreateRoot("Image", s_ImageSize, {gKavexClassSlot<Image>});
}

GameObject* DefaultControlFactory::CreateRawImage()
{
    return CreateRoot("RawImage", s_ImageSize, {gKavexClassSlot<RawImage>});
}

// The fill and the handle each sit in an area of their own, and these areas are inset so that both
// parts stay inside the slider at its ends. The figures below assume the root's initial 160 by 20.
GameObject* DefaultControlFactory::CreateSlider(DefaultControlResources resources)
{
    GameObject* root = CreateRoot("Slider", s_ThinSize, {gKavexClassSlot<Slider>});
    GameObject* background = CreateChild(kControlBackgroundName, root, {gKavexClassSlot<Image>});
    GameObject* fillArea = CreateChild("Fill Area", root, {});
    GameObject* fill = CreateChild("Fill", fillArea, {gKavexClassSlot<Image>});
    GameObject* handleArea = CreateChild("Handle Slide Area", root, {});
    GameObject* handle = CreateChild("Handle", handleArea, {gKavexClassSlot<Image>});

    MakeSlicedSelectable(ComponentOf<Image>(background), resources.backgroundSprite);
    // A quarter to three quarters of the height: a bar 10 high, centred in the slider's 20.
    RectOf(background)->set_anchorMin(Vector2(0.0f, 0.25f));
    RectOf(background)->set_anchorMax(Vector2(1.0f, 0.75f));
    RectOf(background)->set_sizeDelta(Vector2(0.0f, 0.0f));

    RectOf(fillArea)->set_anchorMin(Vector2(0.0f, 0.25f));
    RectOf(fillArea)->set_anchorMax(Vector2(1.0f, 0.75f));
    // The area is 160 - 20 = 140 wide and its centre lies 5 left of the middle, so it spans 5 to
    // 145.
    RectOf(fillArea)->set_anchoredPosition(Vector2(-5.0f, 0.0f));
    RectOf(fillArea)->set_sizeDelta(Vector2(-20.0f, 0.0f));
    MakeSlicedSelectable(ComponentOf<Image>(fill), resources.standardSprite);
    // The fill is 10 wider than its anchor span, 5 on each side. Anchored from 0 to v it reaches
    // from 0 to 10 + 140v, which is the centre of a handle anchored at v.
    RectOf(fill)->set_sizeDelta(Vector2(10.0f, 0.0f));

    // The area spans 10 to 150. Setting the size before the anchors works because changing the
    // anchors leaves sizeDelta as it is.
    RectOf(handleArea)->set_sizeDelta(Vector2(-20.0f, 0.0f));
    Stretch(RectOf(handleArea));
    Image* handleImage = ComponentOf<Image>(handle);
    handleImage->set_sprite(resources.knobSprite);
    handleImage->set_color(s_SelectableColor);
    // Half of the 20 lies on each side of the anchor, so the handle covers 0 to 20 at one end and
    // 140 to 160 at the other, flush with the slider's edges.
    RectOf(handle)->set_sizeDelta(Vector2(20.0f, 0.0f));

    Slider* slider = ComponentOf<Slider>(root);
    slider->set_fillRect(static_cast<RectTransform*>(TransformOfGameObject(fill)));
    slider->set_handleRect(static_cast<RectTransform*>(TransformOfGameObject(handle)));
    // The transitions tint the handle, not the background or the fill.
    slider->set_targetGraphic(handleImage);
    slider->SetDirection(int32_t(SliderDirection::kLeftToRight), false);
    ApplyTransitionDefaults(slider);
    return root;
}

// The root's image is the track. The other builders call this too, then name, turn and parent the
// result themselves.
GameObject* DefaultControlFactory::CreateScrollbar(DefaultControlResources resources)
{
    GameObject* root = CreateRoot(kControlScrollbarName, s_ThinSize, {gKavexClassSlot<Image>, gKavexClassSlot<Scrollbar>});
    GameObject* area = CreateChild("Sliding Area", root, {});
    GameObject* handle = CreateChild("Handle", area, {gKavexClassSlot<Image>});
    MakeSlicedSelectable(ComponentOf<Image>(root), resources.backgroundSprite);
    MakeSlicedSelectable(ComponentOf<Image>(handle), resources.standardSprite);
    // Insets the area by 10 on each side, so the 160 by 20 track leaves an area of 140 by 0.
    RectOf(area)->set_sizeDelta(Vector2(-20.0f, -20.0f));
    Stretch(RectOf(area));
    // Gives back the 20 that the area took away: a handle whose anchors span the whole area covers
    // the full 160 by 20 track.
    RectOf(handle)->set_sizeDelta(Vector2(20.0f, 20.0f));
    Scrollbar* scrollbar = ComponentOf<Scrollbar>(root);
    scrollbar->set_handleRect(static_cast<RectTransform*>(TransformOfGameObject(handle)));
    // The handle reacts to the pointer visually; the track keeps its colour.
    scrollbar->set_targetGraphic(ComponentOf<Image>(handle));
    ApplyTransitionDefaults(scrollbar);
    return root;
}

GameObject* DefaultControlFactory::CreateToggle(DefaultControlResources resources)
{
    GameObject* root = CreateRoot("Toggle", s_ThinSize, {gKavexClassSlot<Toggle>});
    GameObject* background = CreateChild(kControlBackgroundName, root, {gKavexClassSlot<Image>});
    GameObject* checkmark = CreateChild("Checkmark", background, {gKavexClassSlot<Image>});
    GameObject* label = CreateChild(kControlLabelName, root, {gKavexClassSlot<Text>});
    Toggle* toggle = ComponentOf<Toggle>(root);
    toggle->set_isOn(true);

    MakeSlicedSelectable(ComponentOf<Image>(background), resources.standardSprite);
    RectTransformApi* backgroundRect = RectOf(background);
    // Both anchors are the top left corner, so the box has a fixed size. With its centre at (10,
    // -10) and a size of 20 it sits flush in that corner.
    backgroundRect->set_anchorMin(Vector2(0.0f, 1.0f));
    backgroundRect->set_anchorMax(Vector2(0.0f, 1.0f));
    backgroundRect->set_anchoredPosition(Vector2(10.0f, -10.0f));
    backgroundRect->set_sizeDelta(Vector2(20.0f, 20.0f));

    Image* check = ComponentOf<Image>(checkmark);
    check->set_sprite(resources.checkmarkSprite);
    RectTransformApi* checkRect = RectOf(checkmark);
    // The checkmark hangs from the box's centre and has the same size, so it covers the box
    // exactly.
    checkRect->set_anchorMin(Vector2(0.5f, 0.5f));
    checkRect->set_anchorMax(Vector2(0.5f, 0.5f));
    checkRect->set_anchoredPosition(Vector2(0.0f, 0.0f));
    checkRect->set_sizeDelta(Vector2(20.0f, 20.0f));

    Text* text = ComponentOf<Text>(label);
    text->set_text(NameOfObject(root));
    ApplyTextDefaults(text);
    // The label starts 23 from the left, 3 past the box. In the initial 160 by 20 it is 132 wide
    // and 17 high.
    StretchWithOffsets(RectOf(label), Vector2(23.0f, 1.0f), Vector2(-5.0f, -2.0f));

    // Stored straight into the field, hence the explicit write barrier. This is the graphic that
    // shows the toggle's value, while the target graphic set next carries the transitions.
    KavexGCWriteBarrier(&toggle->graphic, static_cast<Graphic*>(check));
    toggle->set_targetGraphic(ComponentOf<Image>(background));
    ApplyTransitionDefaults(toggle);
    return root;
}

GameObject* DefaultControlFactory::CreateInputField(DefaultControlResources resources)
{
    GameObject* root = CreateRoot("InputField", s_ThickSize, {gKavexClassSlot<Image>, gKavexClassSlot<InputField>});
    GameObject* placeholder = CreateChild("Placeholder", root, {gKavexClassSlot<Text>});
    GameObject* textObject = CreateChild(kControlTextName, root, {gKavexClassSlot<Text>});
    MakeSlicedSelectable(ComponentOf<Image>(root), resources.inputFieldSprite);
    InputField* field = ComponentOf<InputField>(root);
    ApplyTransitionDefaults(field);

    Text* text = ComponentOf<Text>(textObject);
    text->set_text(Utf(""));
    // With rich text off, markup typed by the user shows as plain characters.
    text->set_richText(false);
    ApplyTextDefaults(text);

    Text* hint = ComponentOf<Text>(placeholder);
    hint->set_text(Utf(kControlPlaceholderText));
    hint->set_fontStyle(kFontItalic);
    // Must follow ApplyTextDefaults(text), since the hint takes the text's colour: the same grey,
    // with the alpha halved from 1 to 0.5.
    Color faded = text->get_color();
    faded.a *= 0.5f;
    hint->set_color(faded);

    // The text and the hint get the same offsets, so typed text appears just where the hint was.
    StretchWithOffsets(RectOf(textObject), Vector2(10.0f, 6.0f), Vector2(-10.0f, -7.0f));
    StretchWithOffsets(RectOf(placeholder), Vector2(10.0f, 6.0f), Vector2(-10.0f, -7.0f));
    field->set_textComponent(text);
    field->set_placeholder(hint);
    return root;
}

// Under the root are the caption label, the arrow and the template. The template is a small scroll
// view whose content holds one sample item, with the toggle, background, checkmark and label of an
// option.
GameObject* DefaultControlFactory::CreateDropdown(DefaultControlResources resources)
{
    GameObject* root = CreateRoot("Dropdown", s_ThickSize, {gKavexClassSlot<Image>, gKavexClassSlot<Dropdown>});
    GameObject* label = CreateChild(kControlLabelName, root, {gKavexClassSlot<Text>});
    GameObject* arrow = CreateChild("Arrow", root, {gKavexClassSlot<Image>});
    GameObject* templateObject = CreateChild("Template", root, {gKavexClassSlot<Image>, gKavexClassSlot<ScrollRect>});
    GameObject* viewport = CreateChild(kControlViewportName, templateObject, {gKavexClassSlot<Image>, gKavexClassSlot<Mask>});
    GameObject* content = CreateChild(kControlContentName, viewport, {});
    GameObject* item = CreateChild("Item", content, {gKavexClassSlot<Toggle>});
    GameObject* itemBackground = CreateChild("Item Background", item, {gKavexClassSlot<Image>});
    GameObject* itemCheckmark = CreateChild("Item Checkmark", item, {gKavexClassSlot<Image>});
    GameObject* itemLabel = CreateChild("Item Label", item, {gKavexClassSlot<Text>});
    GameObject* scrollbarObject = CreateScrollbar(resources);
    ControlObjects::SetName(scrollbarObject, Utf(kControlScrollbarName));
    // CreateScrollbar returns a root without a parent, so it is attached here; this also gives the
    // bar and its handle the template's layer.
    SetParentAndAlign(scrollbarObject, templateObject);

    Scrollbar* scrollbar = ComponentOf<Scrollbar>(scrollbarObject);
    scrollbar->SetDirection(kScrollbarBottomToTop, true);
    RectTransformApi* scrollbarRect = RectOf(scrollbarObject);
    // Pinned to the template's right edge over its full height; the pivot at the right makes the
    // width extend inwards.
    scrollbarRect->set_anchorMin(Vector2(1.0f, 0.0f));
    scrollbarRect->set_anchorMax(Vector2(1.0f, 1.0f));
    scrollbarRect->set_pivot(Vector2(1.0f, 1.0f));
    // Relies on SetDirection above having turned the 160 by 20 bar on its side, so that x is its
    // thickness. The zero height then follows the anchors.
    scrollbarRect->set_sizeDelta(Vector2(scrollbarRect->get_sizeDelta().x, 0.0f));

    Text* itemText = ComponentOf<Text>(itemLabel);
    ApplyTextDefaults(itemText);
    itemText->set_alignment(kTextMiddleLeft);
    itemText->set_text(Utf(kControlSampleOptions[0]));
    // The label begins at 20, where the checkmark ends.
    StretchWithOffsets(RectOf(itemLabel), Vector2(20.0f, 1.0f), Vector2(-10.0f, -2.0f));

    Image* itemBackgroundImage = ComponentOf<Image>(itemBackground);
    itemBackgroundImage->set_color(Color(245.0f / 255.0f, 245.0f / 255.0f, 245.0f / 255.0f, 1.0f));
    Stretch(RectOf(itemBackground));
    RectOf(itemBackground)->set_sizeDelta(Vector2(0.0f, 0.0f));

    Image* itemCheck = ComponentOf<Image>(itemCheckmark);
    itemCheck->set_sprite(resources.checkmarkSprite);
    RectTransformApi* itemCheckRect = RectOf(itemCheckmark);
    // Anchored at the middle of the left edge. The centre 10 to the right and a width of 20 make
    // the checkmark cover 0 to 20.
    itemCheckRect->set_anchorMin(Vector2(0.0f, 0.5f));
    itemCheckRect->set_anchorMax(Vector2(0.0f, 0.5f));
    itemCheckRect->set_sizeDelta(Vector2(20.0f, 20.0f));
    itemCheckRect->set_anchoredPosition(Vector2(10.0f, 0.0f));

    Toggle* itemToggle = ComponentOf<Toggle>(item);
    itemToggle->set_isOn(true);
    itemToggle->set_targetGraphic(itemBackgroundImage);
    KavexGCWriteBarrier(&itemToggle->graphic, static_cast<Graphic*>(itemCheck));
    RectTransformApi* itemRect = RectOf(item);
    // Full width and 20 high around the content's middle. The content is 28 high, so 4 stay free
    // above and below the item.
    itemRect->set_anchorMin(Vector2(0.0f, 0.5f));
    itemRect->set_anchorMax(Vector2(1.0f, 0.5f));
    itemRect->set_sizeDelta(Vector2(0.0f, 20.0f));

    MakeSliced(ComponentOf<Image>(templateObject), resources.standardSprite);
    RectTransformApi* templateRect = RectOf(templateObject);
    // Anchored to the dropdown's bottom edge with the pivot at its own top, so the list hangs
    // downwards: 150 high, from 2 above that edge to 148 below it.
    templateRect->set_anchorMin(Vector2(0.0f, 0.0f));
    templateRect->set_anchorMax(Vector2(1.0f, 0.0f));
    templateRect->set_pivot(Vector2(0.5f, 1.0f));
    templateRect->set_anchoredPosition(Vector2(0.0f, 2.0f));
    templateRect->set_sizeDelta(Vector2(0.0f, 150.0f));

    MakeSliced(ComponentOf<Image>(viewport), resources.maskSprite);
    // The mask still clips to the sprite's shape, although the image itself isn't drawn.
    ComponentOf<Mask>(viewport)->set_showMaskGraphic(false);
    RectTransformApi* viewportRect = RectOf(viewport);
    Stretch(viewportRect);
    // Together with the pivot at the top left, this leaves all 18 units free on the right, next to
    // the scrollbar. A 160 wide template gives a viewport 142 wide.
    viewportRect->set_sizeDelta(Vector2(-18.0f, 0.0f));
    viewportRect->set_pivot(Vector2(0.0f, 1.0f));

    RectTransformApi* contentRect = RectOf(content);
    // Held at the viewport's top edge with the pivot there as well, so a greater height extends
    // the content downwards and its first lines stay in view.
    contentRect->set_anchorMin(Vector2(0.0f, 1.0f));
    contentRect->set_anchorMax(Vector2(1.0f, 1.0f));
    contentRect->set_pivot(Vector2(0.5f, 1.0f));
    contentRect->set_anchoredPosition(Vector2(0.0f, 0.0f));
    contentRect->set_sizeDelta(Vector2(0.0f, 28.0f));

    ScrollRect* scroll = ComponentOf<ScrollRect>(templateObject);
    scroll->set_content(static_cast<RectTransform*>(TransformOfGameObject(content)));
    scroll->set_viewport(static_cast<RectTransform*>(TransformOfGameObject(viewport)));
    scroll->set_horizontal(false);
    scroll->set_movementType(kMovementClamped);
    scroll->set_verticalScrollbar(scrollbar);
    scroll->set_verticalScrollbarVisibility(kScrollbarAutoHideAndExpandViewport);
    // A negative spacing lets the viewport and the bar overlap by 3 instead of leaving a gap.
    scroll->set_verticalScrollbarSpacing(-3.0f);

    Image* rootImage = ComponentOf<Image>(root);
    MakeSlicedSelectable(rootImage, resources.standardSprite);
    Dropdown* dropdown = ComponentOf<Dropdown>(root);
    dropdown->set_targetGraphic(rootImage);
    ApplyTransitionDefaults(dropdown);

    Text* caption = ComponentOf<Text>(label);
    ApplyTextDefaults(caption);
    caption->set_alignment(kTextMiddleLeft);
    // The 25 kept free on the right is the arrow's room: the arrow is 20 wide with its centre 15
    // from the edge, so it covers the range from 25 to 5 from that edge.
    StretchWithOffsets(RectOf(label), Vector2(10.0f, 6.0f), Vector2(-25.0f, -7.0f));

    Image* arrowImage = ComponentOf<Image>(arrow);
    arrowImage->set_sprite(resources.dropdownArrowSprite);
    RectTransformApi* arrowRect = RectOf(arrow);
    arrowRect->set_anchorMin(Vector2(1.0f, 0.5f));
    arrowRect->set_anchorMax(Vector2(1.0f, 0.5f));
    arrowRect->set_sizeDelta(Vector2(20.0f, 20.0f));
    arrowRect->set_anchoredPosition(Vector2(-15.0f, 0.0f));

    dropdown->set_template(static_cast<RectTransform*>(TransformOfGameObject(templateObject)));
    dropdown->set_captionText(caption);
    dropdown->set_itemText(itemText);
    for (const char* option : kControlSampleOptions)
        dropdown->get_options()->Add(DropdownOption::New(Utf(option), nullptr));
    // The options were added straight to the list, so the caption must be brought up to date by
    // hand. This needs captionText to be set already.
    dropdown->RefreshShownValue();
    // The template is only a pattern for the list, so it is hidden once its parts are connected.
    ControlObjects::SetActive(templateObject, false);
    return root;
}

// Unlike the dropdown's template, this has both scrollbars and keeps horizontal scrolling as the
// component sets it.
GameObject* DefaultControlFactory::CreateScrollView(DefaultControlResources resources)
{
    GameObject* root = CreateRoot("Scroll View", Vector2(200.0f, 200.0f), {gKavexClassSlot<Image>, gKavexClassSlot<ScrollRect>});
    GameObject* viewport = CreateChild(kControlViewportName, root, {gKavexClassSlot<Image>, gKavexClassSlot<Mask>});
    GameObject* content = CreateChild(kControlContentName, viewport, {});
    // Both bars are made alike, as 160 by 20 horizontal ones; only the vertical one is turned
    // afterwards.
    GameObject* horizontal = CreateScrollbar(resources);
    ControlObjects::SetName(horizontal, Utf("Scrollbar Horizontal"));
    SetParentAndAlign(horizontal, root);
    GameObject* vertical = CreateScrollbar(resources);
    ControlObjects::SetName(vertical, Utf("Scrollbar Vertical"));
    SetParentAndAlign(vertical, root);

    RectTransformApi* horizontalRect = RectOf(horizontal);
    horizontalRect->set_anchorMin(Vector2(0.0f, 0.0f));
    horizontalRect->set_anchorMax(Vector2(1.0f, 0.0f));
    horizontalRect->set_pivot(Vector2(0.0f, 0.0f));
    // The width follows the anchors along the bottom edge; the height keeps the bar's thickness of
    // 20.
    horizontalRect->set_sizeDelta(Vector2(0.0f, horizontalRect->get_sizeDelta().y));

    Scrollbar* verticalBar = ComponentOf<Scrollbar>(vertical);
    // Has to come before the size is read below, where x is taken as the thickness of the turned
    // bar.
    verticalBar->SetDirection(kScrollbarBottomToTop, true);
    RectTransformApi* verticalRect = RectOf(vertical);
    verticalRect->set_anchorMin(Vector2(1.0f, 0.0f));
    verticalRect->set_anchorMax(Vector2(1.0f, 1.0f));
    verticalRect->set_pivot(Vector2(1.0f, 1.0f));
    verticalRect->set_sizeDelta(Vector2(verticalRect->get_sizeDelta().x, 0.0f));

    RectTransformApi* viewportRect = RectOf(viewport);
    Stretch(viewportRect);
    // The viewport starts at the root's full size. Making room for the bars is left to the
    // visibility modes set below.
    viewportRect->set_sizeDelta(Vector2(0.0f, 0.0f));
    viewportRect->set_pivot(Vector2(0.0f, 1.0f));
    RectTransformApi* contentRect = RectOf(content);
    contentRect->set_anchorMin(Vector2(0.0f, 1.0f));
    contentRect->set_anchorMax(Vector2(1.0f, 1.0f));
    // The content is as wide as the viewport and 300 high, so at the initial 200 by 200 it
    // overflows by 100 vertically and not at all horizontally.
    contentRect->set_sizeDelta(Vector2(0.0f, 300.0f));
    contentRect->set_pivot(Vector2(0.0f, 1.0f));

    Image* rootImage = ComponentOf<Image>(root);
    MakeSliced(rootImage, resources.backgroundSprite);
    // The translucent panel colour goes on after MakeSliced, as in CreatePanel.
    rootImage->set_color(s_PanelColor);
    MakeSliced(ComponentOf<Image>(viewport), resources.maskSprite);
    ComponentOf<Mask>(viewport)->set_showMaskGraphic(false);

    ScrollRect* scroll = ComponentOf<ScrollRect>(root);
    scroll->set_content(static_cast<RectTransform*>(TransformOfGameObject(content)));
    scroll->set_viewport(static_cast<RectTransform*>(TransformOfGameObject(viewport)));
    scroll->set_horizontalScrollbar(ComponentOf<Scrollbar>(horizontal));
    // The component's reference to a bar is separate from the hierarchy: being a child of the root
    // doesn't connect it.
    scroll->set_verticalScrollbar(verticalBar);
    scroll->set_horizontalScrollbarVisibility(kScrollbarAutoHideAndExpandViewport);
    scroll->set_verticalScrollbarVisibility(kScrollbarAutoHideAndExpandViewport);
    scroll->set_horizontalScrollbarSpacing(-3.0f);
    scroll->set_verticalScrollbarSpacing(-3.0f);
    return root;
}

// Runs both as the registered class constructor and by a direct call from CreateThroughFactory.
// The guard keeps the second run from replacing the instance and the factory.
void DefaultControlFactory::StaticConstructor()
{
    if (DefaultControlObjectFactory::s_Instance)
        return;
    auto* instance = static_cast<DefaultControlObjectFactory*>(KavexObjectNew(gKavexClassSlot<DefaultControlObjectFactory>));
    KavexGCWriteBarrier(&DefaultControlObjectFactory::s_Instance, instance);
    // The cast is a plain reinterpretation; it holds because the instance's class is registered
    // below as implementing the interface.
    KavexGCWriteBarrier(&DefaultControlFactory::s_Factory, reinterpret_cast<IControlObjectFactory*>(instance));
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;

// An interface has no base class, hence the void.
KX_CLASS(kUIImage, "QuarnEngine.UI", "IControlObjectFactory", IControlObjectFactory, void)
    kx.Flags(kKavexClassPublic | kKavexClassInterface | kKavexClassAbstract);
    // CreateThroughFactory finds this method by its name and its two parameters, so a change to
    // either must be made there as well.
    kx.Abstract<QuarnEngine::GameObject*(KavexString*, ComponentTypeArray*)>("CreateGameObject");
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.UI", "DefaultControlObjectFactory", DefaultControlObjectFactory, KavexObject)
    kx.Flags(kKavexClassPublic);
    kx.Implements<IControlObjectFactory>();
    kx.StaticField("s_Instance", &DefaultControlObjectFactory::s_Instance, kKavexFieldPrivate);
    // Virtual, so that the lookup through the interface arrives at this implementation.
    kx.Method<&Self::CreateGameObject>("CreateGameObject", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.UI", "DefaultControlResources", DefaultControlResources, System::ValueType)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    KX_FIELD(standardSprite)
    KX_FIELD(backgroundSprite)
    KX_FIELD(inputFieldSprite)
    KX_FIELD(knobSprite)
    KX_FIELD(checkmarkSprite)
    KX_FIELD(dropdownArrowSprite)
    KX_FIELD(maskSprite)
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.UI", "DefaultControlFactory", DefaultControlFactory, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassAbstract | kKavexClassSealed);
    // The runtime sees this field as "factory", without the native prefix; code that looks it up
    // by name needs that spelling.
    kx.StaticField("factory", &DefaultControlFactory::s_Factory, kKavexFieldPrivate);
    kx.StaticField("s_ThickSize", &DefaultControlFactory::s_ThickSize, kKavexFieldPrivate);
    kx.StaticField("s_ThinSize", &DefaultControlFactory::s_ThinSize, kKavexFieldPrivate);
    kx.StaticField("s_ImageSize", &DefaultControlFactory::s_ImageSize, kKavexFieldPrivate);
    kx.StaticField("s_SelectableColor", &DefaultControlFactory::s_SelectableColor, kKavexFieldPrivate);
    kx.StaticField("s_PanelColor", &DefaultControlFactory::s_PanelColor, kKavexFieldPrivate);
    kx.StaticField("s_TextColor", &DefaultControlFactory::s_TextColor, kKavexFieldPrivate);
    // Lets the runtime set up the factory before scripts use the class.
    kx.StaticConstructor<&Self::StaticConstructor>();
    kx.StaticMethod<&Self::get_factory>("get_factory");
    kx.StaticMethod<&Self::CreatePanel>("CreatePanel");
    kx.StaticMethod<&Self::CreateButton>("CreateButton");
    kx.StaticMethod<&Self::CreateText>("CreateText");
    kx.StaticMethod<&Self::CreateImage>("CreateImage");
    kx.StaticMethod<&Self::CreateRawImage>("CreateRawImage");
    kx.StaticMethod<&Self::CreateSlider>("CreateSlider");
    kx.StaticMethod<&Self::CreateScrollbar>("CreateScrollbar");
    kx.StaticMethod<&Self::CreateToggle>("CreateToggle");
    kx.StaticMethod<&Self::CreateInputField>("CreateInputField");
    kx.StaticMethod<&Self::CreateDropdown>("CreateDropdown");
    kx.StaticMethod<&Self::CreateScrollView>("CreateScrollView");
    kx.StaticMethod<&Self::SetParentAndAlign>("SetParentAndAlign");
    kx.StaticMethod<&Self::SetLayerRecursively>("SetLayerRecursively");
KX_END()

#pragma once
// QuarnEngine.UI.DefaultControlFactory: the standard controls as ready-made
// object trees with default sizes, colours and sprites. Every object is made
// through a replaceable creation hook; each builder returns the root, not
// yet parented.
#include "managed/ui/controls/UIControlsTypes.h"

namespace QuarnEngine
{
struct Sprite;
}

namespace QuarnEngine::UI
{
// The sprites the builders use, in this order.
struct DefaultControlResources
{
    Sprite* standardSprite;
    Sprite* backgroundSprite;
    Sprite* inputFieldSprite;
    Sprite* knobSprite;
    Sprite* checkmarkSprite;
    Sprite* dropdownArrowSprite;
    Sprite* maskSprite;
};

using ComponentTypeArray = KavexArrayOf<KavexTypeObject*>;

// The creation hook: CreateGameObject (name, component types) → a new object carrying them.
struct IControlObjectFactory : KavexObject {};

// Creates through the game object's constructor with component types.
struct DefaultControlObjectFactory : KavexObject
{
    static DefaultControlObjectFactory* s_Instance;

    GameObject* CreateGameObject(KavexString* name, ComponentTypeArray* components);
};

// The shared names of the objects the builders make, and the sample texts.
inline constexpr char kControlTextName[] = "Text";
inline constexpr char kControlBackgroundName[] = "Background";
inline constexpr char kControlLabelName[] = "Label";
inline constexpr char kControlViewportName[] = "Viewport";
inline constexpr char kControlContentName[] = "Content";
inline constexpr char kControlScrollbarName[] = "Scrollbar";
inline constexpr char kControlSampleText[] = "Sample text";
inline constexpr char kControlPlaceholderText[] = "Type here...";
inline constexpr const char* kControlSampleOptions[3] = {"First option", "Second option", "Third option"};

struct DefaultControlFactory : KavexObject
{
    static IControlObjectFactory* s_Factory;
    static Vector2 s_ThickSize;
    static Vector2 s_ThinSize;
    static Vector2 s_ImageSize;
    static Color s_SelectableColor;
    static Color s_PanelColor;
    static Color s_TextColor;

    // Makes the default creation hook once.
    static void StaticConstructor();
    static IControlObjectFactory* get_factory() { return s_Factory; }

    static GameObject* CreatePanel(DefaultControlResources resources);
    static GameObject* CreateButton(DefaultControlResources resources);
    static GameObject* CreateText();
    static GameObject* CreateImage();
    static GameObject* CreateRawImage();
    static GameObject* CreateSlider(DefaultControlResources resources);
    static GameObject* CreateScrollbar(DefaultControlResources resources);
    static GameObject* CreateToggle(DefaultControlResources resources);
    static GameObject* CreateInputField(DefaultControlResources resources);
    static GameObject* CreateDropdown(DefaultControlResources resources);
    static GameObject* CreateScrollView(DefaultControlResources resources);

    // Parents the child without keeping its world position and gives the
    // parent's layer to it and its descendants; nothing without a parent.
    static void SetParentAndAlign(GameObject* child, GameObject* parent);
    static void SetLayerRecursively(GameObject* gameObject, int32_t layer);
};
} // namespace QuarnEngine::UI

#pragma once
// "Game.dll": components that react to the selection of the TouchSelectable
// on their object or a parent, and three that show it by colour: a UI
// graphic, the renderer's materials or a sprite.
#include "game/TouchHub.h"

namespace QuarnEngine
{
struct Renderer;
}

namespace Game
{
struct SelectableBehaviour : QuarnEngine::KavexBehaviour
{
    TouchSelectable* Selectable;

    // The cached selectable, else the one on this object or its parents; an
    // error names this component when there is none.
    TouchSelectable* FindSelectable();
    void Subscribe();
    void Unsubscribe();
    // The handlers; subclasses register their own under the same names.
    void OnSelect(Finger*) {}
    void OnSelectUp(Finger*) {}
    void OnDeselect() {}
};

// The fields the colour components share, after the base's.
struct SelectableColorBase : SelectableBehaviour
{
    KavexBoolean AutoGetDefaultColor;
    QuarnEngine::Color DefaultColor;
    QuarnEngine::Color SelectedColor;

    void ctor();
};

struct SelectableGraphicColor : SelectableColorBase
{
    void SetUp();
    void ApplyColor(QuarnEngine::Color color);
    void OnSelect(Finger*) { ApplyColor(SelectedColor); }
    void OnDeselect() { ApplyColor(DefaultColor); }
};

struct SelectableMaterialColor : SelectableColorBase
{
    KavexBoolean CloneMaterials;
    QuarnEngine::Renderer* CachedRenderer;

    void ctor();
    void SetUp();
    void ApplyColor(QuarnEngine::Color color);
    void OnSelect(Finger*) { ApplyColor(SelectedColor); }
    void OnDeselect() { ApplyColor(DefaultColor); }
};

struct SelectableSpriteColor : SelectableColorBase
{
    void SetUp();
    void ApplyColor(QuarnEngine::Color color);
    void OnSelect(Finger*) { ApplyColor(SelectedColor); }
    void OnDeselect() { ApplyColor(DefaultColor); }
};
} // namespace Game

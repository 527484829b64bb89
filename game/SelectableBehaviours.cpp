/*
 * Connects behaviours to the select, release and deselect events of a TouchSelectable, and
 * recolours a graphic, a renderer's materials or a sprite. The base class adds its handlers to the
 * events when enabled and removes them when disabled, by name, so a derived class's handlers are
 * the ones called. The colour classes share a default and a selected colour. Their SetUp,
 * registered as Start, can take the default from the object itself, and ApplyColor writes a colour
 * to it.
 */
#include "game/SelectableBehaviours.h"
#include "game/GameController.h"
#include "game/RelayEvents.h"
#include "game/SelectionCalls.h"
#include "game/TouchCalls.h"
#include "managed/CoreModule/CoreGetComponent.h"
#include "managed/CoreModule/CoreRenderingTypes.h"
#include "managed/CoreModule/CoreSpriteTypes.h"
#include "managed/ui/core/UICoreTypes.h"
#include "managed/SharedInternals/ScriptClassDeclarations.h"

namespace Game
{
using QuarnEngine::Color;

// Returns the assigned selectable, or searches the object and its parents when there is none
// alive, and keeps what it finds. Without one it logs an error and returns null, and as nothing is
// kept, the next call searches again.
TouchSelectable* SelectableBehaviour::FindSelectable()
{
    if (!IsAlive(Selectable))
    {
        KavexGCWriteBarrier(&Selectable, ComponentInParent<TouchSelectable>(this));
        if (!IsAlive(Selectable))
            LogErrorNaming(this, "A SelectableBehaviour needs a TouchSelectable on its object or a parent");
    }
    return IsAlive(Selectable) ? Selectable : nullptr;
}

// Adds the three handlers; without a selectable it does nothing beyond the logged error.
void SelectableBehaviour::Subscribe()
{
    TouchSelectable* selectable = FindSelectable();
    if (!selectable)
        return;
    AddRelayListener(selectable->OnSelect, this, "OnSelect");
    AddRelayListener(selectable->OnSelectUp, this, "OnSelectUp");
    AddRelayListener(selectable->OnDeselect, this, "OnDeselect");
}

// Mirrors Subscribe and must name the same three pairs. It looks the selectable up again, so
// Selectable has to stay the same while enabled for the removals to reach the listeners that were
// added.
void SelectableBehaviour::Unsubscribe()
{
    TouchSelectable* selectable = FindSelectable();
    if (!selectable)
        return;
    RemoveRelayListener(selectable->OnSelect, this, "OnSelect");
    RemoveRelayListener(selectable->OnSelectUp, this, "OnSelectUp");
    RemoveRelayListener(selectable->OnDeselect, this, "OnDeselect");
}

void SelectableColorBase::ctor()
{
    // Opaque white and opaque green, until the scene or SetUp gives other values.
    DefaultColor = Color(1.0f, 1.0f, 1.0f, 1.0f);
    SelectedColor = Color(0.0f, 1.0f, 0.0f, 1.0f);
}

// ---- UI graphic ----
void SelectableGraphicColor::SetUp()
{
    auto* graphic = QuarnEngine::GetComponent<QuarnEngine::UI::Graphic>(this);
    // Without the flag, or without a graphic, DefaultColor keeps its assigned value.
    if (static_cast<bool>(AutoGetDefaultColor) && IsAlive(graphic))
        DefaultColor = graphic->get_color();
}

void SelectableGraphicColor::ApplyColor(Color color)
{
    // Fetched on each call, so this works even before SetUp has run.
    if (auto* graphic = QuarnEngine::GetComponent<QuarnEngine::UI::Graphic>(this); IsAlive(graphic))
        graphic->set_color(color);
}

// ---- Renderer materials ----
void SelectableMaterialColor::ctor()
{
    // Called explicitly because ctor is an ordinary method here: without it the two colours would
    // not get their defaults.
    SelectableColorBase::ctor();
    CloneMaterials = KavexBoolean::From(true);
}

void SelectableMaterialColor::SetUp()
{
    // A renderer assigned beforehand is kept; otherwise the one on this object is used.
    if (!IsAlive(CachedRenderer))
        KavexGCWriteBarrier(&CachedRenderer, QuarnEngine::GetComponent<QuarnEngine::Renderer>(this));
    if (!IsAlive(CachedRenderer))
        return;
    // Read before the materials are replaced below, so the default comes from the original
    // material.
    if (static_cast<bool>(AutoGetDefaultColor))
    {
        if (QuarnEngine::Material* shared = CachedRenderer->get_sharedMaterial(); IsAlive(shared))
            DefaultColor = shared->get_color();
    }
    // Own copies, so that recolouring leaves other objects' materials alone.
    if (static_cast<bool>(CloneMaterials))
        CachedRenderer->set_materials(CachedRenderer->get_materials());
}

void SelectableMaterialColor::ApplyColor(Color color)
{
    // Does nothing until a renderer is assigned or SetUp has found one.
    if (!IsAlive(CachedRenderer))
        return;
    // After SetUp has cloned them, these are the renderer's own copies. With CloneMaterials off,
    // the colour also shows on other objects that use the same materials.
    KavexArrayOf<QuarnEngine::Material*>* materials = CachedRenderer->get_sharedMaterials();
    // A null array starts at -1 and skips the loop; three materials run 2, 1, 0. The index is
    // signed so that it can drop below zero and end the loop.
    for (intptr_t i = materials ? intptr_t(materials->Length()) - 1 : -1; i >= 0; --i)
    {
        if (QuarnEngine::Material* material = (*materials)[uintptr_t(i)]; IsAlive(material))
            material->set_color(color);
    }
}

// ---- Sprite ----
void SelectableSpriteColor::SetUp()
{
    // Same pattern as the UI graphic, with a SpriteRenderer as the source of the colour.
    auto* sprite = QuarnEngine::GetComponent<QuarnEngine::SpriteRenderer>(this);
    if (static_cast<bool>(AutoGetDefaultColor) && IsAlive(sprite))
        DefaultColor = sprite->get_color();
}

void SelectableSpriteColor::ApplyColor(Color color)
{
    if (auto* sprite = QuarnEngine::GetComponent<QuarnEngine::SpriteRenderer>(this); IsAlive(sprite))
        sprite->set_color(color);
}
} // namespace Game

using namespace Game;

KX_CLASS(kGameImage, "Game", "SelectableBehaviour", SelectableBehaviour, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(Selectable)
    kx.Method<&Self::Subscribe>("OnEnable");
    // Registered under the engine's message name, so it runs when the behaviour is disabled and
    // balances the OnEnable above.
    kx.Method<&Self::Unsubscribe>("OnDisable");
    KX_METHOD(FindSelectable)
    KX_METHOD(OnSelect)
    KX_METHOD(OnSelectUp)
    KX_METHOD(OnDeselect)
KX_END()

KX_CLASS(kGameImage, "Game", "SelectableColorBase", SelectableColorBase, SelectableBehaviour)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(AutoGetDefaultColor)
    KX_FIELD(DefaultColor)
    KX_FIELD(SelectedColor)
    kx.Method<&Self::ctor>(".ctor");
KX_END()

#define GAME_SELECTABLE_COLOR_MEMBERS()                         \
    kx.Method<&SelectableColorBase::ctor>(".ctor");             \
    kx.Method<&Self::SetUp>("Start");                           \
    kx.Method<&Self::OnSelect>("OnSelect");                 \
    kx.Method<&Self::OnDeselect>("OnDeselect");             \
    KX_METHOD(ApplyColor)

KX_CLASS(kGameImage, "Game", "SelectableGraphicColor", SelectableGraphicColor, SelectableColorBase)
    kx.Flags(kKavexClassPublic);
    // The macro names the base constructor, as this class adds no fields to initialise.
    GAME_SELECTABLE_COLOR_MEMBERS()
KX_END()

KX_CLASS(kGameImage, "Game", "SelectableMaterialColor", SelectableMaterialColor, SelectableColorBase)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(CloneMaterials)
    KX_FIELD(CachedRenderer)
    kx.Method<&Self::ctor>(".ctor");
    // Written out rather than taken from the macro, because this class has its own constructor,
    // which also turns CloneMaterials on.
    kx.Method<&Self::SetUp>("Start");
    kx.Method<&Self::OnSelect>("OnSelect");
    kx.Method<&Self::OnDeselect>("OnDeselect");
    KX_METHOD(ApplyColor)
KX_END()

KX_CLASS(kGameImage, "Game", "SelectableSpriteColor", SelectableSpriteColor, SelectableColorBase)
    kx.Flags(kKavexClassPublic);
    GAME_SELECTABLE_COLOR_MEMBERS()
KX_END()

#undef GAME_SELECTABLE_COLOR_MEMBERS

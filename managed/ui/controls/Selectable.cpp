// QuarnEngine.UI.Selectable: pointer flags, the look of each state, canvas
// groups, the static list of enabled controls and the navigation search.
#include <algorithm>
#include <cmath>
#include <limits>
#include "managed/AnimationModule/AnimationModuleTypes.h"
#include "managed/CoreModule/CoreGetComponent.h"
#include "managed/CoreModule/CoreSpriteTypes.h"
#include "managed/CoreModule/CoreTransform.h"
#include "managed/ui-module/UIModuleTypes.h"
#include "managed/ui/controls/UIControlsTypes.h"
#include "managed/ui/core/UICoreTypes.h"
#include "managed/ui/events/UIEngineCalls.h"
#include "managed/ui/events/UIFormerName.h"
#include "managed/ui/graphics/UIGraphicsTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
namespace
{
constexpr int32_t kSelectablesStartCapacity = 10;

KavexArrayOf<Selectable*>* NewSelectableArray(uintptr_t length)
{
    return static_cast<KavexArrayOf<Selectable*>*>(KavexArrayNew(gKavexClassSlot<Selectable>, length));
}

Color SelectableColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    return Color(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
}

bool SelectableColorsEqual(Color a, Color b)
{
    // The engine's colour equality: within its tolerance as a four-vector.
    return Vector4(a.r, a.g, a.b, a.a) == Vector4(b.r, b.g, b.b, b.a);
}

bool SelectableBehaviourActiveAndEnabled(Behaviour* behaviour)
{
    static const KavexInternalCallSite<bool(Behaviour*)> site(&gKavexClassSlot<Behaviour>, "get_isActiveAndEnabled", 0);
    return site(behaviour);
}

Transform* SelectableTransform(Component* component)
{
    return TransformOfGameObject(GameObjectOfComponent(component));
}

Vector3 PointOnRectEdge(RectTransform* rect, Vector2 dir)
{
    if (!rect)
        return Vector3(0.0f, 0.0f, 0.0f);
    if (dir.x != 0.0f || dir.y != 0.0f)
        dir = dir * (1.0f / std::max(std::fabs(dir.x), std::fabs(dir.y)));
    const Rect r = Api(rect)->get_rect();
    return Vector3(r.m_X + r.m_Width * 0.5f + r.m_Width * dir.x * 0.5f, r.m_Y + r.m_Height * 0.5f + r.m_Height * dir.y * 0.5f,
                   0.0f);
}

// The state's colour, sprite and trigger.
struct StateLook
{
    Color color;
    Sprite* sprite;
    KavexString* trigger;
};

StateLook LookOf(Selectable* self, int32_t state)
{
    const ColorBlock& c = self->m_Colors;
    const SpriteState& s = self->m_SpriteState;
    AnimationTriggers* t = self->m_AnimationTriggers;
    switch (state)
    {
    case kSelectionNormal: return {c.m_NormalColor, nullptr, t->m_NormalTrigger};
    case kSelectionHighlighted: return {c.m_HighlightedColor, s.m_HighlightedSprite, t->m_HighlightedTrigger};
    case kSelectionPressed: return {c.m_PressedColor, s.m_PressedSprite, t->m_PressedTrigger};
    case kSelectionSelected: return {c.m_SelectedColor, s.m_SelectedSprite, t->m_SelectedTrigger};
    case kSelectionDisabled: return {c.m_DisabledColor, s.m_DisabledSprite, t->m_DisabledTrigger};
    default: return {Color(0.0f, 0.0f, 0.0f, 0.0f), nullptr, KavexStringNew("")};
    }
}
} // namespace

KavexArrayOf<Selectable*>* Selectable::s_Selectables = nullptr;
int32_t Selectable::s_SelectableCount = 0;
bool Selectable::s_IsDirty = false;

bool Navigation::Equals(const Navigation& other) const
{
    return m_Mode == other.m_Mode && SameEngineObject(reinterpret_cast<Object*>(m_SelectOnUp), reinterpret_cast<Object*>(other.m_SelectOnUp)) &&
           SameEngineObject(reinterpret_cast<Object*>(m_SelectOnDown), reinterpret_cast<Object*>(other.m_SelectOnDown)) &&
           SameEngineObject(reinterpret_cast<Object*>(m_SelectOnLeft), reinterpret_cast<Object*>(other.m_SelectOnLeft)) &&
           SameEngineObject(reinterpret_cast<Object*>(m_SelectOnRight), reinterpret_cast<Object*>(other.m_SelectOnRight));
}

ColorBlock ColorBlock::get_defaultColorBlock()
{
    return ColorBlock{SelectableColor(255, 255, 255, 255), SelectableColor(245, 245, 245, 255), SelectableColor(200, 200, 200, 255),
                      SelectableColor(245, 245, 245, 255), SelectableColor(200, 200, 200, 128), 1.0f, 0.1f};
}

bool ColorBlock::Equals(const ColorBlock& other) const
{
    return SelectableColorsEqual(m_NormalColor, other.m_NormalColor) &&
           SelectableColorsEqual(m_HighlightedColor, other.m_HighlightedColor) &&
           SelectableColorsEqual(m_PressedColor, other.m_PressedColor) &&
           SelectableColorsEqual(m_SelectedColor, other.m_SelectedColor) &&
           SelectableColorsEqual(m_DisabledColor, other.m_DisabledColor) && m_ColorMultiplier == other.m_ColorMultiplier &&
           m_FadeDuration == other.m_FadeDuration;
}

bool SpriteState::Equals(const SpriteState& other) const
{
    return m_HighlightedSprite == other.m_HighlightedSprite && m_PressedSprite == other.m_PressedSprite &&
           m_SelectedSprite == other.m_SelectedSprite && m_DisabledSprite == other.m_DisabledSprite;
}

void AnimationTriggers::ctor()
{
    KavexGCWriteBarrier(&m_NormalTrigger, KavexStringNew("Normal"));
    KavexGCWriteBarrier(&m_HighlightedTrigger, KavexStringNew("Highlighted"));
    KavexGCWriteBarrier(&m_PressedTrigger, KavexStringNew("Pressed"));
    KavexGCWriteBarrier(&m_SelectedTrigger, KavexStringNew("Selected"));
    KavexGCWriteBarrier(&m_DisabledTrigger, KavexStringNew("Disabled"));
}

void Selectable::ctor()
{
    UIBehaviour::ctor();
    m_Navigation = Navigation::get_defaultNavigation();
    m_Transition = kTransitionColorTint;
    m_Colors = ColorBlock::get_defaultColorBlock();
    auto* triggers = static_cast<AnimationTriggers*>(KavexObjectNew(gKavexClassSlot<AnimationTriggers>));
    triggers->ctor();
    KavexGCWriteBarrier(&m_AnimationTriggers, triggers);
    m_Interactable = KavexBoolean::From(true);
    m_GroupsAllowInteraction = true;
    KavexGCWriteBarrier(&m_CanvasGroupCache, KavexObjectNew(gKavexClassSlot<ObjectList>));
    if (!s_Selectables)
        KavexGCWriteBarrier(&s_Selectables, NewSelectableArray(kSelectablesStartCapacity));
}

void Selectable::set_navigation(Navigation value)
{
    if (m_Navigation.Equals(value))
        return;
    m_Navigation = value;
    OnSetProperty();
}

void Selectable::set_transition(int32_t value)
{
    if (m_Transition == value)
        return;
    m_Transition = value;
    OnSetProperty();
}

void Selectable::set_colors(ColorBlock value)
{
    if (m_Colors.Equals(value))
        return;
    m_Colors = value;
    OnSetProperty();
}

void Selectable::set_spriteState(SpriteState value)
{
    if (m_SpriteState.Equals(value))
        return;
    m_SpriteState = value;
    OnSetProperty();
}

void Selectable::set_animationTriggers(AnimationTriggers* value)
{
    if (m_AnimationTriggers == value)
        return;
    KavexGCWriteBarrier(&m_AnimationTriggers, value);
    OnSetProperty();
}

void Selectable::set_targetGraphic(Graphic* value)
{
    if (m_TargetGraphic == value)
        return;
    KavexGCWriteBarrier(&m_TargetGraphic, value);
    OnSetProperty();
}

void Selectable::set_interactable(bool value)
{
    if (static_cast<bool>(m_Interactable) == value)
        return;
    m_Interactable = KavexBoolean::From(value);
    EventSystem* current = EventSystem::get_current();
    if (!value && IsPresentObject(reinterpret_cast<Object*>(current)) &&
        SameEngineObject(current->get_currentSelectedGameObject(), GameObjectOfComponent(this)))
        current->SetSelectedGameObject(nullptr);
    OnSetProperty();
}

Image* Selectable::get_image()
{
    if (!m_TargetGraphic || !KavexClassIsSubclassOf(KavexObjectGetClass(m_TargetGraphic), gKavexClassSlot<Image>, false))
        return nullptr;
    return static_cast<Image*>(m_TargetGraphic);
}

void Selectable::set_image(Image* value)
{
    KavexGCWriteBarrier(&m_TargetGraphic, value);
}

int32_t Selectable::get_currentSelectionState()
{
    if (!IsInteractable())
        return kSelectionDisabled;
    if (isPointerDown)
        return kSelectionPressed;
    if (hasSelection)
        return kSelectionSelected;
    if (isPointerInside)
        return kSelectionHighlighted;
    return kSelectionNormal;
}

void Selectable::RemoveInvalidSelectables()
{
    for (int32_t i = s_SelectableCount - 1; i >= 0; --i)
    {
        Selectable* entry = (*s_Selectables)[i];
        if (!IsPresentObject(entry) || entry->m_PendingRemoval)
        {
            --s_SelectableCount;
            KavexGCWriteBarrier(&(*s_Selectables)[i], (*s_Selectables)[s_SelectableCount]);
            KavexGCWriteBarrier(&(*s_Selectables)[s_SelectableCount], nullptr);
        }
    }
    s_IsDirty = false;
}

KavexArrayOf<Selectable*>* Selectable::get_allSelectablesArray()
{
    if (s_IsDirty)
        RemoveInvalidSelectables();
    KavexArrayOf<Selectable*>* copy = NewSelectableArray(uintptr_t(s_SelectableCount));
    for (int32_t i = 0; i < s_SelectableCount; ++i)
        KavexGCWriteBarrier(&(*copy)[i], (*s_Selectables)[i]);
    return copy;
}

int32_t Selectable::AllSelectablesNoAlloc(KavexArrayOf<Selectable*>* selectables)
{
    if (s_IsDirty)
        RemoveInvalidSelectables();
    const int32_t count = std::min(int32_t(selectables->m_Length), s_SelectableCount);
    for (int32_t i = 0; i < count; ++i)
        KavexGCWriteBarrier(&(*selectables)[i], (*s_Selectables)[i]);
    return count;
}

bool Selectable::IsHighlighted()
{
    return IsActive() && IsInteractable() && isPointerInside && !isPointerDown && !hasSelection;
}

bool Selectable::IsPressed()
{
    return IsActive() && IsInteractable() && isPointerDown;
}

void Selectable::OnSetProperty()
{
    DoStateTransition(get_currentSelectionState(), false);
}

void Selectable::EvaluateAndTransitionToSelectionState()
{
    if (!IsActive() || !IsInteractable())
        return;
    DoStateTransition(get_currentSelectionState(), false);
}

void Selectable::DoStateTransition(int32_t state, bool instant)
{
    // A wrapper whose engine object is gone has no game object to show a state on.
    if (IsDestroyed() || !IsActiveInHierarchy(GameObjectOfComponent(this)))
        return;
    const StateLook look = LookOf(this, state);
    switch (m_Transition)
    {
    case kTransitionColorTint: StartColorTween(look.color * m_Colors.m_ColorMultiplier, instant); break;
    case kTransitionSpriteSwap: DoSpriteSwap(look.sprite); break;
    case kTransitionAnimation: TriggerAnimation(look.trigger); break;
    default: break;
    }
}

void Selectable::StartColorTween(Color target, bool instant)
{
    if (!m_TargetGraphic)
        return;
    m_TargetGraphic->CrossFadeColor(target, instant ? 0.0f : m_Colors.m_FadeDuration, true, true);
}

void Selectable::DoSpriteSwap(Sprite* sprite)
{
    Image* image = get_image();
    if (!image)
        return;
    image->set_overrideSprite(sprite);
}

void Selectable::TriggerAnimation(KavexString* name)
{
    if (m_Transition != kTransitionAnimation || !name || name->m_Length == 0)
        return;
    Animator* animator = GetComponent<Animator>(static_cast<Component*>(this));
    if (!IsPresentObject(animator) || !SelectableBehaviourActiveAndEnabled(animator) || !animator->get_hasBoundPlayables())
        return;
    for (KavexString* trigger : {m_AnimationTriggers->m_NormalTrigger, m_AnimationTriggers->m_HighlightedTrigger,
                                 m_AnimationTriggers->m_PressedTrigger, m_AnimationTriggers->m_SelectedTrigger,
                                 m_AnimationTriggers->m_DisabledTrigger})
        animator->ResetTrigger(trigger);
    animator->SetTrigger(name);
}

void Selectable::InstantClearState()
{
    isPointerInside = isPointerDown = hasSelection = false;
    switch (m_Transition)
    {
    case kTransitionColorTint: StartColorTween(Color(1.0f, 1.0f, 1.0f, 1.0f), true); break;
    case kTransitionSpriteSwap: DoSpriteSwap(nullptr); break;
    case kTransitionAnimation: TriggerAnimation(m_AnimationTriggers->m_NormalTrigger); break;
    default: break;
    }
}

Selectable* Selectable::FindSelectable(Vector3 dir)
{
    dir = Vector3::Normalize(dir);
    Transform* own = SelectableTransform(this);
    const Vector3 localDir = Quaternion::Inverse(Api(own)->get_rotation()) * dir;
    auto* ownRect = GetComponent<RectTransform>(static_cast<Component*>(this));
    const Vector3 pos = Api(own)->TransformPoint(PointOnRectEdge(ownRect, Vector2(localDir.x, localDir.y)));
    if (s_IsDirty)
        RemoveInvalidSelectables();
    float maxScore = -std::numeric_limits<float>::infinity();
    Selectable* best = nullptr;
    for (int32_t i = 0; i < s_SelectableCount; ++i)
    {
        Selectable* candidate = (*s_Selectables)[i];
        if (candidate == this || !candidate->IsInteractable() || candidate->m_Navigation.m_Mode == kNavigationNone)
            continue;
        auto* rect = GetComponent<RectTransform>(static_cast<Component*>(candidate));
        Vector3 centre(0.0f, 0.0f, 0.0f);
        if (rect)
        {
            const Rect r = Api(rect)->get_rect();
            centre = Vector3(r.m_X + r.m_Width * 0.5f, r.m_Y + r.m_Height * 0.5f, 0.0f);
        }
        const Vector3 v = Api(SelectableTransform(candidate))->TransformPoint(centre) - pos;
        const float d = Vector3::Dot(dir, v);
        if (d <= 0.0f)
            continue;
        const float score = d / v.get_sqrMagnitude();
        if (score > maxScore)
        {
            maxScore = score;
            best = candidate;
        }
    }
    return best;
}

namespace
{
Selectable* FindAlong(Selectable* self, Selectable* explicitTarget, int32_t axisBit, Vector3 direction)
{
    const int32_t mode = self->m_Navigation.m_Mode;
    if (mode == kNavigationExplicit)
        return explicitTarget;
    if ((mode & axisBit) == 0)
        return nullptr;
    return self->FindSelectable(Api(SelectableTransform(self))->get_rotation() * direction);
}
} // namespace

Selectable* Selectable::FindSelectableOnLeft()
{
    return FindAlong(this, m_Navigation.m_SelectOnLeft, kNavigationHorizontal, Vector3(-1.0f, 0.0f, 0.0f));
}

Selectable* Selectable::FindSelectableOnRight()
{
    return FindAlong(this, m_Navigation.m_SelectOnRight, kNavigationHorizontal, Vector3(1.0f, 0.0f, 0.0f));
}

Selectable* Selectable::FindSelectableOnUp()
{
    return FindAlong(this, m_Navigation.m_SelectOnUp, kNavigationVertical, Vector3(0.0f, 1.0f, 0.0f));
}

Selectable* Selectable::FindSelectableOnDown()
{
    return FindAlong(this, m_Navigation.m_SelectOnDown, kNavigationVertical, Vector3(0.0f, -1.0f, 0.0f));
}

void Selectable::OnMove(AxisEventData* eventData)
{
    Selectable* found = nullptr;
    switch (eventData->moveDir)
    {
    case kMoveLeft: found = FindSelectableOnLeft(); break;
    case kMoveUp: found = FindSelectableOnUp(); break;
    case kMoveRight: found = FindSelectableOnRight(); break;
    case kMoveDown: found = FindSelectableOnDown(); break;
    default: return;
    }
    if (IsPresentObject(found) && found->IsActive())
        eventData->set_selectedObject(GameObjectOfComponent(found));
}

void Selectable::OnPointerDown(PointerEventData* eventData)
{
    if (eventData->button != kInputButtonLeft)
        return;
    EventSystem* current = EventSystem::get_current();
    if (IsInteractable() && m_Navigation.m_Mode != kNavigationNone && IsPresentObject(reinterpret_cast<Object*>(current)))
        current->SetSelectedGameObject(GameObjectOfComponent(this), eventData);
    isPointerDown = true;
    EvaluateAndTransitionToSelectionState();
}

void Selectable::OnPointerUp(PointerEventData* eventData)
{
    if (eventData->button != kInputButtonLeft)
        return;
    isPointerDown = false;
    EvaluateAndTransitionToSelectionState();
}

void Selectable::OnPointerEnter(PointerEventData*)
{
    isPointerInside = true;
    EvaluateAndTransitionToSelectionState();
}

void Selectable::OnPointerExit(PointerEventData*)
{
    isPointerInside = false;
    EvaluateAndTransitionToSelectionState();
}

void Selectable::OnSelect(BaseEventData*)
{
    hasSelection = true;
    EvaluateAndTransitionToSelectionState();
}

void Selectable::OnDeselect(BaseEventData*)
{
    hasSelection = false;
    EvaluateAndTransitionToSelectionState();
}

void Selectable::Select()
{
    EventSystem* current = EventSystem::get_current();
    if (!IsPresentObject(reinterpret_cast<Object*>(current)) || current->get_alreadySelecting())
        return;
    current->SetSelectedGameObject(GameObjectOfComponent(this));
}

void Selectable::Awake()
{
    if (!m_TargetGraphic)
        KavexGCWriteBarrier(&m_TargetGraphic, GetComponent<Graphic>(static_cast<Component*>(this)));
}

void Selectable::OnEnable()
{
    UIBehaviour::OnEnable();
    if (s_IsDirty)
        RemoveInvalidSelectables();
    m_PendingRemoval = false;
    if (uintptr_t(s_SelectableCount) == s_Selectables->m_Length)
    {
        KavexArrayOf<Selectable*>* grown = NewSelectableArray(s_Selectables->m_Length * 2);
        for (int32_t i = 0; i < s_SelectableCount; ++i)
            KavexGCWriteBarrier(&(*grown)[i], (*s_Selectables)[i]);
        KavexGCWriteBarrier(&s_Selectables, grown);
    }
    KavexGCWriteBarrier(&(*s_Selectables)[s_SelectableCount], this);
    ++s_SelectableCount;
    isPointerDown = false;
    DoStateTransition(get_currentSelectionState(), true);
}

void Selectable::OnDisable()
{
    m_PendingRemoval = true;
    s_IsDirty = true;
    InstantClearState();
    UIBehaviour::OnDisable();
}

void Selectable::OnCanvasGroupChanged()
{
    bool allow = true;
    for (Transform* t = SelectableTransform(this); t; t = ParentOfTransform(t))
    {
        m_CanvasGroupCache->Clear();
        ComponentsOfGameObject(GameObjectOfComponent(t), gKavexClassSlot<CanvasGroup>, m_CanvasGroupCache);
        bool walkEnds = false;
        for (int32_t i = 0; i < m_CanvasGroupCache->m_Size; ++i)
        {
            auto* group = static_cast<CanvasGroup*>(m_CanvasGroupCache->get_Item(i));
            if (!group->get_interactable())
            {
                allow = false;
                walkEnds = true;
            }
            if (group->get_ignoreParentGroups())
                walkEnds = true;
        }
        if (walkEnds)
            break;
    }
    m_CanvasGroupCache->Clear();
    if (allow == m_GroupsAllowInteraction)
        return;
    m_GroupsAllowInteraction = allow;
    OnSetProperty();
}

void Selectable::OnTransformParentChanged()
{
    UIBehaviour::OnTransformParentChanged();
    OnCanvasGroupChanged();
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;
using QuarnEngine::FormerlySerializedAsAttribute;
using QuarnEngine::SerializeField;

namespace
{
constexpr char kFormerNavigation[] = "navigation";
constexpr char kFormerTransition[] = "transition";
constexpr char kFormerColors[] = "colors";
constexpr char kFormerSpriteState[] = "spriteState";
constexpr char kFormerAnimationTriggers[] = "animationTriggers";
constexpr char kFormerHighlightGraphic[] = "highlightGraphic";
constexpr char kFormerMHighlightGraphic[] = "m_HighlightGraphic";
constexpr char kFormerNormalColor[] = "normalColor";
constexpr char kFormerHighlightedColor[] = "highlightedColor";
constexpr char kFormerPressedColor[] = "pressedColor";
constexpr char kFormerSelectedColor[] = "m_HighlightedColor";
constexpr char kFormerDisabledColor[] = "disabledColor";
constexpr char kFormerFadeDuration[] = "fadeDuration";
constexpr char kFormerSelectedSprite[] = "m_HighlightedSprite";
constexpr char kFormerNormalTrigger[] = "normalTrigger";
constexpr char kFormerHighlightedTrigger[] = "highlightedTrigger";
constexpr char kFormerPressedTrigger[] = "pressedTrigger";
constexpr char kFormerSelectedTrigger[] = "m_HighlightedTrigger";
constexpr char kFormerDisabledTrigger[] = "disabledTrigger";
} // namespace

KX_CLASS(kUIImage, "QuarnEngine.UI", "Navigation", Navigation, System::ValueType)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassSerializable);
    kx.Field("m_Mode", &Self::m_Mode, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_SelectOnUp", &Self::m_SelectOnUp, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_SelectOnDown", &Self::m_SelectOnDown, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_SelectOnLeft", &Self::m_SelectOnLeft, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_SelectOnRight", &Self::m_SelectOnRight, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.StaticMethod<&Self::get_defaultNavigation>("get_defaultNavigation");
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.UI", "ColorBlock", ColorBlock, System::ValueType)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassSerializable);
    kx.Field("m_NormalColor", &Self::m_NormalColor, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>().FieldAttribute<FormerlySerializedAsAttribute>(&UIFormerName<kFormerNormalColor>);
    kx.Field("m_HighlightedColor", &Self::m_HighlightedColor, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>().FieldAttribute<FormerlySerializedAsAttribute>(&UIFormerName<kFormerHighlightedColor>);
    kx.Field("m_PressedColor", &Self::m_PressedColor, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>().FieldAttribute<FormerlySerializedAsAttribute>(&UIFormerName<kFormerPressedColor>);
    kx.Field("m_SelectedColor", &Self::m_SelectedColor, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>().FieldAttribute<FormerlySerializedAsAttribute>(&UIFormerName<kFormerSelectedColor>);
    kx.Field("m_DisabledColor", &Self::m_DisabledColor, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>().FieldAttribute<FormerlySerializedAsAttribute>(&UIFormerName<kFormerDisabledColor>);
    kx.Field("m_ColorMultiplier", &Self::m_ColorMultiplier, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_FadeDuration", &Self::m_FadeDuration, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>().FieldAttribute<FormerlySerializedAsAttribute>(&UIFormerName<kFormerFadeDuration>);
    kx.StaticMethod<&Self::get_defaultColorBlock>("get_defaultColorBlock");
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.UI", "SpriteState", SpriteState, System::ValueType)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassSerializable);
    kx.Field("m_HighlightedSprite", &Self::m_HighlightedSprite, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_PressedSprite", &Self::m_PressedSprite, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_SelectedSprite", &Self::m_SelectedSprite, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>().FieldAttribute<FormerlySerializedAsAttribute>(&UIFormerName<kFormerSelectedSprite>);
    kx.Field("m_DisabledSprite", &Self::m_DisabledSprite, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.UI", "AnimationTriggers", AnimationTriggers, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
    kx.Field("m_NormalTrigger", &Self::m_NormalTrigger, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>().FieldAttribute<FormerlySerializedAsAttribute>(&UIFormerName<kFormerNormalTrigger>);
    kx.Field("m_HighlightedTrigger", &Self::m_HighlightedTrigger, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>().FieldAttribute<FormerlySerializedAsAttribute>(&UIFormerName<kFormerHighlightedTrigger>);
    kx.Field("m_PressedTrigger", &Self::m_PressedTrigger, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>().FieldAttribute<FormerlySerializedAsAttribute>(&UIFormerName<kFormerPressedTrigger>);
    kx.Field("m_SelectedTrigger", &Self::m_SelectedTrigger, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>().FieldAttribute<FormerlySerializedAsAttribute>(&UIFormerName<kFormerSelectedTrigger>);
    kx.Field("m_DisabledTrigger", &Self::m_DisabledTrigger, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>().FieldAttribute<FormerlySerializedAsAttribute>(&UIFormerName<kFormerDisabledTrigger>);
    kx.Method<&Self::ctor>(".ctor");
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.UI", "Selectable", Selectable, UIBehaviour)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Flags(kKavexClassPublic);
    kx.Implements<IMoveHandler>();
    kx.Implements<IPointerDownHandler>();
    kx.Implements<IPointerUpHandler>();
    kx.Implements<IPointerEnterHandler>();
    kx.Implements<IPointerExitHandler>();
    kx.Implements<ISelectHandler>();
    kx.Implements<IDeselectHandler>();
    kx.Field("m_Navigation", &Self::m_Navigation, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>().FieldAttribute<FormerlySerializedAsAttribute>(&UIFormerName<kFormerNavigation>);
    kx.Field("m_Transition", &Self::m_Transition, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>().FieldAttribute<FormerlySerializedAsAttribute>(&UIFormerName<kFormerTransition>);
    kx.Field("m_Colors", &Self::m_Colors, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>().FieldAttribute<FormerlySerializedAsAttribute>(&UIFormerName<kFormerColors>);
    kx.Field("m_SpriteState", &Self::m_SpriteState, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>().FieldAttribute<FormerlySerializedAsAttribute>(&UIFormerName<kFormerSpriteState>);
    kx.Field("m_AnimationTriggers", &Self::m_AnimationTriggers, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>().FieldAttribute<FormerlySerializedAsAttribute>(&UIFormerName<kFormerAnimationTriggers>);
    kx.Field("m_Interactable", &Self::m_Interactable, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_TargetGraphic", &Self::m_TargetGraphic, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>()
        .FieldAttribute<FormerlySerializedAsAttribute>(&UIFormerName<kFormerHighlightGraphic>)
        .FieldAttribute<FormerlySerializedAsAttribute>(&UIFormerName<kFormerMHighlightGraphic>);
    kx.Field("m_GroupsAllowInteraction", &Self::m_GroupsAllowInteraction, kKavexFieldPrivate);
    kx.Field("m_PendingRemoval", &Self::m_PendingRemoval, kKavexFieldPrivate);
    kx.Field("isPointerInside", &Self::isPointerInside, kKavexFieldPrivate);
    kx.Field("isPointerDown", &Self::isPointerDown, kKavexFieldPrivate);
    kx.Field("hasSelection", &Self::hasSelection, kKavexFieldPrivate);
    kx.Field("m_CanvasGroupCache", &Self::m_CanvasGroupCache, kKavexFieldPrivate);
    kx.StaticField("s_Selectables", &Selectable::s_Selectables, kKavexFieldPrivate);
    kx.StaticField("s_SelectableCount", &Selectable::s_SelectableCount, kKavexFieldPrivate);
    kx.StaticField("s_IsDirty", &Selectable::s_IsDirty, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor");
    kx.Method<&Self::IsInteractable>("IsInteractable", kVirtual);
    kx.Method<&Self::InstantClearState>("InstantClearState", kVirtual);
    kx.Method<&Self::DoStateTransition>("DoStateTransition", kVirtual);
    kx.Method<&Self::FindSelectableOnLeft>("FindSelectableOnLeft", kVirtual);
    kx.Method<&Self::FindSelectableOnRight>("FindSelectableOnRight", kVirtual);
    kx.Method<&Self::FindSelectableOnUp>("FindSelectableOnUp", kVirtual);
    kx.Method<&Self::FindSelectableOnDown>("FindSelectableOnDown", kVirtual);
    kx.Method<&Self::OnMove>("OnMove", kVirtual);
    kx.Method<&Self::IsHighlighted>("IsHighlighted", kVirtual);
    kx.Method<&Self::IsPressed>("IsPressed", kVirtual);
    kx.Method<&Self::OnPointerDown>("OnPointerDown", kVirtual);
    kx.Method<&Self::OnPointerUp>("OnPointerUp", kVirtual);
    kx.Method<&Self::OnPointerEnter>("OnPointerEnter", kVirtual);
    kx.Method<&Self::OnPointerExit>("OnPointerExit", kVirtual);
    kx.Method<&Self::OnSelect>("OnSelect", kVirtual);
    kx.Method<&Self::OnDeselect>("OnDeselect", kVirtual);
    kx.Method<&Self::Select>("Select", kVirtual);
    kx.Method<&Self::Awake>("Awake", kVirtual);
    kx.Method<&Self::OnEnable>("OnEnable", kVirtual);
    kx.Method<&Self::OnDisable>("OnDisable", kVirtual);
    kx.Method<&Self::OnCanvasGroupChanged>("OnCanvasGroupChanged", kVirtual);
    kx.Method<&Self::OnTransformParentChanged>("OnTransformParentChanged", kVirtual);
    kx.Method<&Self::OnDidApplyAnimationProperties>("OnDidApplyAnimationProperties", kVirtual);
    KX_METHOD(get_navigation)
    KX_METHOD(set_navigation)
    KX_METHOD(get_transition)
    KX_METHOD(set_transition)
    KX_METHOD(get_colors)
    KX_METHOD(set_colors)
    KX_METHOD(get_spriteState)
    KX_METHOD(set_spriteState)
    KX_METHOD(get_animationTriggers)
    KX_METHOD(set_animationTriggers)
    KX_METHOD(get_targetGraphic)
    KX_METHOD(set_targetGraphic)
    KX_METHOD(get_interactable)
    KX_METHOD(set_interactable)
    KX_METHOD(get_image)
    KX_METHOD(set_image)
    KX_METHOD(get_currentSelectionState)
    KX_METHOD(FindSelectable)
    kx.StaticMethod<&Self::get_allSelectablesArray>("get_allSelectablesArray");
    kx.StaticMethod<&Self::get_allSelectableCount>("get_allSelectableCount");
    kx.StaticMethod<&Self::AllSelectablesNoAlloc>("AllSelectablesNoAlloc");
KX_END()

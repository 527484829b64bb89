/*
 * Widens a camera's vertical field of view on screens narrower than a reference shape, so that the
 * width in view stays the same. Awake has to run first: it stores the camera and the view it
 * starts with. Update works from that stored view and not from the camera's current one, so
 * repeated changes of shape don't add up.
 */
#include "game/ReferenceViewCamera.h"
#include "game/GameController.h"
#include "game/TouchCalls.h"
#include "managed/CoreModule/CoreGetComponent.h"
#include "managed/CoreModule/CoreMathf.h"
#include "managed/CoreModule/CoreRenderingTypes.h"
#include "managed/SharedInternals/ScriptClassDeclarations.h"

namespace Game
{
using QuarnEngine::Mathf;

namespace
{
constexpr float kDegreesPerRadian = 57.29578f;
} // namespace

float FieldOfViewKeepingWidth(float referenceFieldOfView, float referenceAspect, float aspect)
{
    // The comparison is negated so that a NaN aspect leaves here too, along with zero and negative
    // ones, before the division below.
    if (!(aspect > 0.0f) || aspect >= referenceAspect)
        return referenceFieldOfView;
    // The half width at unit distance, tan(half angle) * reference aspect, is kept, and dividing
    // it by the new aspect gives the half height. With 60 degrees at 1334x750 (1.779), a 4:3
    // screen gets 0.577 * 1.779 / 1.333 = 0.770, about 75.2 degrees.
    const float halfHeight = Mathf::Tan(0.5f * referenceFieldOfView / kDegreesPerRadian) * referenceAspect / aspect;
    return 2.0f * Mathf::Atan(halfHeight) * kDegreesPerRadian;
}

void ReferenceViewCamera::ctor()
{
    referenceWidth = 1334.0f;
    referenceHeight = 750.0f;
}

void ReferenceViewCamera::Awake()
{
    KavexGCWriteBarrier(&m_Camera, QuarnEngine::GetComponent<QuarnEngine::Camera>(this));
    if (IsAlive(m_Camera))
        m_ReferenceFieldOfView = m_Camera->get_fieldOfView();
}

void ReferenceViewCamera::Update()
{
    const int32_t height = ScreenHeight();
    if (!IsAlive(m_Camera) || height <= 0 || referenceHeight <= 0.0f)
        return;
    const float aspect = float(ScreenWidth()) / float(height);
    // An exact comparison is enough, since the same screen size gives the same quotient.
    if (aspect == m_AppliedAspect)
        return;
    m_AppliedAspect = aspect;
    m_Camera->set_fieldOfView(FieldOfViewKeepingWidth(m_ReferenceFieldOfView, referenceWidth / referenceHeight, aspect));
}
} // namespace Game

using Game::ReferenceViewCamera;

KX_CLASS(Game::kGameImage, "Game", "ReferenceViewCamera", ReferenceViewCamera, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(referenceWidth)
    KX_FIELD(referenceHeight)
    kx.Field("m_ReferenceFieldOfView", &Self::m_ReferenceFieldOfView, kKavexFieldPrivate);
    kx.Field("m_AppliedAspect", &Self::m_AppliedAspect, kKavexFieldPrivate);
    kx.Field("m_Camera", &Self::m_Camera, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor");
    KX_METHOD(Awake)
    KX_METHOD(Update)
KX_END()

/*
 * Packs what the pair filter and the queries need to know about a collider into the filter words
 * of its shape, and sets the flags of trigger shapes. A game object's supported-message mask
 * becomes notification bits, which share word 0 with the layer; the address words and the actor
 * kind are added around them.
 */
#include "Modules/Physics/ColliderFilterWords.h"
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/PhysicsScene.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"

namespace ColliderFilterWordsDetail
{
constexpr uint32_t kContactNotifications = 0x21400;
constexpr uint32_t kContactNotificationsWithStay = 0x21C00;
constexpr uint32_t kShapeMeshKind = 0x20;
} // namespace ColliderFilterWordsDetail

using namespace ColliderFilterWordsDetail;

uint32_t TrackedMessageBit(const MessageIdentifier& message)
{
    const int32_t id = message.GetMessageID();
    // An id outside 0 to 31 has no bit in a 32-bit mask, and shifting by it would be undefined.
    if (!message.HasOption(MessageIdentifier::kSupportedMessagesMask) || id < 0 || id >= 32)
        return 0;
    return 1u << id;
}

uint32_t ComputeContactNotificationBits(uint32_t supportedMessages)
{
    // Stay is tested first because its value contains the bits of the other one: 0x21400 | 0x800 =
    // 0x21C00.
    if (supportedMessages & TrackedMessageBit(kOnCollisionStay))
        return kContactNotificationsWithStay;
    if (supportedMessages & (TrackedMessageBit(kOnCollisionEnter) | TrackedMessageBit(kOnCollisionExit)))
        return kContactNotifications;
    return 0;
}

uint32_t ReplaceFilterLayer(uint32_t word0, int32_t layer)
{
    // With word 0x21403 and layer 5 the result is 0x21405.
    return (word0 & ~kShapeFilterLayerMask) | (static_cast<uint32_t>(layer) & kShapeFilterLayerMask);
}

ColliderFilterWords MakeColliderFilterWords(const Collider* collider, int32_t layer, uint32_t notificationBits, bool dynamicActor,
                                            bool concaveGeometry)
{
    ColliderFilterWords words;
    words.simulation.word0 = ReplaceFilterLayer(notificationBits, layer);
    Collider::WriteFilterAddress(collider, words.simulation);
    // Copied once word 0 and the address are in place, so both filters agree on them and differ in
    // word 2.
    words.query = words.simulation;
    words.simulation.word2 = 0;
    words.query.word2 = (concaveGeometry ? kShapeMeshKind : 0u) | (dynamicActor ? kShapeFilterDynamicActor : kShapeFilterStaticActor);
    return words;
}

uint32_t MakeTriggerShapeFlags(uint32_t flags)
{
    return (flags & ~(PhysicsKit::kShapeSimulation | PhysicsKit::kShapeSceneQuery | PhysicsKit::kShapeTrigger)) | PhysicsKit::kShapeTrigger |
           PhysicsKit::kShapeSceneQuery;
}

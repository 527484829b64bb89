#pragma once
// The words a collider writes on its shape: the simulation and query filter
// data the pair filter and the queries read, and the shape flags.
#include <cstdint>
#include "Platform/Physics/PhysicsKitTypes.h"

class Collider;
class MessageIdentifier;

// The message's bit in the game objects' supported-message masks, 0 when they do not track it.
uint32_t TrackedMessageBit(const MessageIdentifier& message);

// The contact notifications a game object's scripts ask for through its
// supported-message mask: 0x21C00 with "OnCollisionStay", 0x21400 with only
// "OnCollisionEnter" or "OnCollisionExit", else 0.
uint32_t ComputeContactNotificationBits(uint32_t supportedMessages);
// Word 0 with its layer (bits 0-7) replaced and its notification bits kept.
uint32_t ReplaceFilterLayer(uint32_t word0, int32_t layer);

struct ColliderFilterWords
{
    PhysicsKit::FilterData simulation;
    PhysicsKit::FilterData query;
};
// Both filter data of a new shape: word 0 the layer and notification bits,
// words 1 and 3 the collider's address halves, query word 2 the kind of
// actor (1 static, 2 dynamic) plus 0x20 for triangle-mesh or height-field geometry.
ColliderFilterWords MakeColliderFilterWords(const Collider* collider, int32_t layer, uint32_t notificationBits, bool dynamicActor,
                                            bool concaveGeometry);

// A trigger shape takes part in queries and reports, never in the simulation.
uint32_t MakeTriggerShapeFlags(uint32_t flags);

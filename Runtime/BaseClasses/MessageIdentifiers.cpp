/*
 * Defines the message identifiers as static objects, each with a name, option bits, a parameter
 * type and an optional scripting method name. Construction only links an identifier; it enters the
 * global list when the start-up entries run and gets its id in InitializeMessageIdentifiers. The
 * names here are distinct, so the order of these lines does not decide the ids. The option numbers
 * are sums of the MessageIdentifier::Options bits, and a null type means that no parameter type is
 * declared.
 */
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageParameterTypes.h"
#include "Runtime/Graphics/Mesh/Mesh.h"

// The 2D trigger messages below store the address of this record, not its contents, so it can be
// filled in after they are constructed. The conflict check compares that address, so a further
// definition of such a message has to name this same record.
Type gCollider2DClassType;

// Each identifier links itself for collection; the start-up pass numbers them.
MessageIdentifier kOnLayersChanged("OnLayersChanged", 0, nullptr, nullptr);
// Options 0 set no bit, so the message is numbered after the mask messages.
MessageIdentifier kOnDidAddComponent("OnDidAddComponent", 0, Component::GetClassType(), nullptr);
MessageIdentifier kOnDidRemoveComponent("OnDidRemoveComponent", 0, Component::GetClassType(), nullptr);
MessageIdentifier kOnDidModifyMeshDelete("OnDidModifyMeshDelete", 0, Mesh::GetClassType(), nullptr);
MessageIdentifier kOnDidModifyMeshBounds("OnDidModifyMeshBounds", 0, nullptr, nullptr);
MessageIdentifier kOnDidModifyMesh("OnDidModifyMesh", 0, nullptr, nullptr);
MessageIdentifier kOnMeshFilterChanged("OnMeshFilterChanged", 0, nullptr, nullptr);
MessageIdentifier kOnDidModifyMotion("OnDidModifyMotion", 0, nullptr, nullptr);
MessageIdentifier kOnDidDeleteMotion("OnDidDeleteMotion", 0, nullptr, nullptr);
MessageIdentifier kOnDidChangeMotionEvents("OnDidChangeMotionEvents", 0, nullptr, nullptr);
MessageIdentifier kOnDidModifyAvatar("OnDidModifyAvatar", 0, nullptr, nullptr);
MessageIdentifier kOnDidModifyAnimatorController("OnDidModifyAnimatorController", 0, nullptr, nullptr);
MessageIdentifier kOnDidModifyOverrideClip("OnDidModifyOverrideClip", 0, nullptr, nullptr);
// The type is an address inside gMessageParameterTypes, worked out from the kind alone, so it can
// be taken before RegisterMessageParameterTypes fills the record.
MessageIdentifier kOnAnimatorMoveBuiltin("OnAnimatorMoveBuiltin", 0, GetMessageParameterType(kMessageParameterRootMotionData), nullptr);
MessageIdentifier kOnSetPolygon2D("OnSetPolygon2D", 0, GetMessageParameterType(kMessageParameterPolygon2D), nullptr);
MessageIdentifier kOnSpriteTilingPropertyChange("OnSpriteTilingPropertyChange", 0, nullptr, nullptr);
MessageIdentifier kOnGridDimensionsChanged("OnGridDimensionsChanged", 0, nullptr, nullptr);
MessageIdentifier kOnTilemapChanged("OnTilemapChanged", 0, nullptr, nullptr);
// The text of this message and the next starts with a lower-case k. Sorting goes by that text, and
// strcmp puts k after O, so both follow the On names of the group without the mask bit.
MessageIdentifier kOnTilemapTilePreChange("kOnTilemapTilePreChange", 0, nullptr, nullptr);
MessageIdentifier kOnTilemapTileChanged("kOnTilemapTileChanged", 0, nullptr, nullptr);
MessageIdentifier kOnCompositeColliderAdded("OnCompositeColliderAdded", 0, nullptr, nullptr);
MessageIdentifier kOnCompositeColliderRemoved("OnCompositeColliderRemoved", 0, nullptr, nullptr);
MessageIdentifier kForceRecreateCollider("ForceRecreateCollider", 0, nullptr, nullptr);
// Options 1 is kSendToScripts. It plays no part in the sort, so these messages mix with those of
// options 0: OnBecameVisible (1) comes before OnCompositeColliderAdded (0).
MessageIdentifier kOnCanvasGroupChanged("OnCanvasGroupChanged", 1, nullptr, nullptr);
MessageIdentifier kOnCanvasHierarchyChanged("OnCanvasHierarchyChanged", 1, nullptr, nullptr);
MessageIdentifier kOnRectTransformRemoved("OnRectTransformRemoved", 1, nullptr, nullptr);
MessageIdentifier kOnRectTransformDimensionsChange("OnRectTransformDimensionsChange", 1, nullptr, nullptr);
MessageIdentifier kOnBeforeTransformParentChanged("OnBeforeTransformParentChanged", 1, nullptr, nullptr);
MessageIdentifier kOnTransformParentChanged("OnTransformParentChanged", 1, nullptr, nullptr);
MessageIdentifier kOnTransformChildrenChanged("OnTransformChildrenChanged", 1, nullptr, nullptr);
MessageIdentifier kOnBecameVisible("OnBecameVisible", 1, nullptr, nullptr);
MessageIdentifier kOnBecameInvisible("OnBecameInvisible", 1, nullptr, nullptr);
MessageIdentifier kOnApplicationPause("OnApplicationPause", 1, GetMessageParameterType(kMessageParameterBool), nullptr);
MessageIdentifier kOnApplicationFocus("OnApplicationFocus", 1, GetMessageParameterType(kMessageParameterBool), nullptr);
MessageIdentifier kOnApplicationQuit("OnApplicationQuit", 1, nullptr, nullptr);
MessageIdentifier kOnLevelWasLoaded("OnLevelWasLoaded", 1, GetMessageParameterType(kMessageParameterInt), nullptr);
// The one entry here with a scripting method name: GetScriptingMethodName returns that text, while
// for the others it falls back to m_Name.
MessageIdentifier kOnTerrainChanged("OnTerrainChanged", 1, GetMessageParameterType(kMessageParameterInt), "TerrainChangedFlags");
MessageIdentifier kOnTriggerEnter("OnTriggerEnter", 1, nullptr, nullptr);
MessageIdentifier kOnTriggerExit("OnTriggerExit", 1, nullptr, nullptr);
MessageIdentifier kOnJointBreak("OnJointBreak", 1, GetMessageParameterType(kMessageParameterFloat), nullptr);
MessageIdentifier kOnParticleCollision("OnParticleCollision", 1, GameObject::GetClassType(), nullptr);
MessageIdentifier kOnParticleTrigger("OnParticleTrigger", 1, nullptr, nullptr);
MessageIdentifier kOnParticleSystemStopped("OnParticleSystemStopped", 1, nullptr, nullptr);
MessageIdentifier kOnControllerColliderHit("OnControllerColliderHit", 1, GetMessageParameterType(kMessageParameterKavexObject), nullptr);
MessageIdentifier kOnJointBreak2D("OnJointBreak2D", 1, nullptr, nullptr);
MessageIdentifier kOnTriggerEnter2D("OnTriggerEnter2D", 1, &gCollider2DClassType, nullptr);
MessageIdentifier kOnTriggerExit2D("OnTriggerExit2D", 1, &gCollider2DClassType, nullptr);
MessageIdentifier kOnTriggerStay2D("OnTriggerStay2D", 1, &gCollider2DClassType, nullptr);
// Options 5 is 1 + 4, kSendToScripts with kDontSendToDisabled; the mask bit, 8, is clear.
MessageIdentifier kOnPreCull("OnPreCull", 5, nullptr, nullptr);
MessageIdentifier kOnPreRender("OnPreRender", 5, nullptr, nullptr);
MessageIdentifier kOnPostRender("OnPostRender", 5, nullptr, nullptr);
// Options 9 is 1 + 8, kSendToScripts with kSupportedMessagesMask. Eleven messages in these
// definitions carry the mask bit (options 9, 12 and 13). In a list of just these definitions they
// would take ids 0 to 10, from OnAnimatorIK to OnWillRenderObject, with OnTriggerStay at 9.
// Setting or clearing the bit on one message shifts the ids of others.
MessageIdentifier kOnTriggerStay("OnTriggerStay", 9, nullptr, nullptr);
MessageIdentifier kOnCollisionEnter("OnCollisionEnter", 9, GetMessageParameterType(kMessageParameterCollision), nullptr);
MessageIdentifier kOnCollisionExit("OnCollisionExit", 9, GetMessageParameterType(kMessageParameterCollision), nullptr);
MessageIdentifier kOnCollisionStay("OnCollisionStay", 9, GetMessageParameterType(kMessageParameterCollision), nullptr);
MessageIdentifier kOnCollisionEnter2D("OnCollisionEnter2D", 9, GetMessageParameterType(kMessageParameterCollision2D), nullptr);
MessageIdentifier kOnCollisionExit2D("OnCollisionExit2D", 9, GetMessageParameterType(kMessageParameterCollision2D), nullptr);
MessageIdentifier kOnCollisionStay2D("OnCollisionStay2D", 9, GetMessageParameterType(kMessageParameterCollision2D), nullptr);
// Options 12 is 4 + 8: a mask message without kSendToScripts.
MessageIdentifier kOnDidVelocityChange("OnDidVelocityChange", 12, GetMessageParameterType(kMessageParameterVector3f), nullptr);
// Options 13 is 1 + 4 + 8, so all three option bits are set.
MessageIdentifier kOnWillRenderObject("OnWillRenderObject", 13, nullptr, nullptr);
// Names are compared whole, so this is a separate message from OnAnimatorMoveBuiltin, and their
// different options and types raise no conflict.
MessageIdentifier kOnAnimatorMove("OnAnimatorMove", 13, nullptr, nullptr);
MessageIdentifier kOnAnimatorIK("OnAnimatorIK", 13, GetMessageParameterType(kMessageParameterInt), nullptr);

/*
 * Keeps one row list that is expanded several times, so the struct's fields, the description rows
 * and the lookups that fill the record stay in step. The first column only names a field; the
 * strings decide what is looked up, so a renamed managed class needs its string changed even if
 * the slot name stays. Class and Method rows use the lookups that log errors, QuietClass rows the
 * one that does not. The accessor builds the record on first use and registers its build and free
 * functions.
 */
#pragma once
// The managed classes and methods that the engine code of the animation module calls, one slot each
// in this order, resolved in "QuarnEngine.AnimationModule.dll" once per scripting domain. Read
// slots through GetAnimationScriptingClasses every time: a domain set-up replaces the record.
#include "Runtime/Scripting/ScriptingClassesTable.h"

// Slot, lookup kind, namespace, class ("/" for nested, "`n" for generic), method.
#define QUARN_ANIMATION_SCRIPTING_CLASSES(X) \
    X(AnimationEvent, Class, "QuarnEngine", "AnimationEvent", "") \
    X(AimConstraint, QuietClass, "QuarnEngine.Animations", "AimConstraint", "") \
    X(AnimationClipPlayable, Class, "QuarnEngine.Animations", "AnimationClipPlayable", "") \
    X(AnimationLayerMixerPlayable, Class, "QuarnEngine.Animations", "AnimationLayerMixerPlayable", "") \
    X(AnimationMixerPlayable, Class, "QuarnEngine.Animations", "AnimationMixerPlayable", "") \
    X(AnimationMotionXToDeltaPlayable, Class, "QuarnEngine.Animations", "AnimationMotionXToDeltaPlayable", "") \
    X(AnimationOffsetPlayable, Class, "QuarnEngine.Animations", "AnimationOffsetPlayable", "") \
    X(AnimationPlayableOutput, Class, "QuarnEngine.Animations", "AnimationPlayableOutput", "") \
    X(AnimationPosePlayable, Class, "QuarnEngine.Animations", "AnimationPosePlayable", "") \
    X(AnimationRemoveScalePlayable, Class, "QuarnEngine.Animations", "AnimationRemoveScalePlayable", "") \
    X(AnimatorControllerPlayable, Class, "QuarnEngine.Animations", "AnimatorControllerPlayable", "") \
    X(ConstraintSource, QuietClass, "QuarnEngine.Animations", "ConstraintSource", "") \
    X(LookAtConstraint, QuietClass, "QuarnEngine.Animations", "LookAtConstraint", "") \
    X(NotKeyableAttribute, Class, "QuarnEngine.Animations", "NotKeyableAttribute", "") \
    X(ParentConstraint, QuietClass, "QuarnEngine.Animations", "ParentConstraint", "") \
    X(PositionConstraint, QuietClass, "QuarnEngine.Animations", "PositionConstraint", "") \
    X(RotationConstraint, QuietClass, "QuarnEngine.Animations", "RotationConstraint", "") \
    X(ScaleConstraint, QuietClass, "QuarnEngine.Animations", "ScaleConstraint", "") \
    X(AnimationState, QuietClass, "QuarnEngine", "AnimationState", "") \
    X(Animator, QuietClass, "QuarnEngine", "Animator", "") \
    X(AnimatorClipInfo, QuietClass, "QuarnEngine", "AnimatorClipInfo", "") \
    X(AnimatorControllerParameter, QuietClass, "QuarnEngine", "AnimatorControllerParameter", "") \
    X(AnimatorOverrideController, QuietClass, "QuarnEngine", "AnimatorOverrideController", "") \
    X(AnimatorOverrideController_OnInvalidateOverrideController, Method, "QuarnEngine", "AnimatorOverrideController", "OnInvalidateOverrideController") \
    X(AnimatorStateInfo, Class, "QuarnEngine", "AnimatorStateInfo", "") \
    X(AnimatorTransitionInfo, Class, "QuarnEngine", "AnimatorTransitionInfo", "") \
    X(Avatar, QuietClass, "QuarnEngine", "Avatar", "") \
    X(AvatarMask, QuietClass, "QuarnEngine", "AvatarMask", "") \
    X(AnimationHumanStream, Class, "QuarnEngine.Experimental.Animations", "AnimationHumanStream", "") \
    X(AnimationScriptPlayable, Class, "QuarnEngine.Experimental.Animations", "AnimationScriptPlayable", "") \
    X(AnimationStream, Class, "QuarnEngine.Experimental.Animations", "AnimationStream", "") \
    X(HumanBone, Class, "QuarnEngine", "HumanBone", "") \
    X(RuntimeAnimatorController, QuietClass, "QuarnEngine", "RuntimeAnimatorController", "") \
    X(SharedBetweenAnimatorsAttribute, Class, "QuarnEngine", "SharedBetweenAnimatorsAttribute", "") \
    X(SkeletonBone, Class, "QuarnEngine", "SkeletonBone", "") \
    X(StateMachineBehaviour, Class, "QuarnEngine", "StateMachineBehaviour", "")

// Holds nothing but the row list's pointer slots: the record is allocated as zeroed slots and cast
// to this type without running a constructor, and a static assertion rejects any other size. The
// 36 rows take 288 bytes with 8-byte pointers.
struct AnimationScriptingClasses
{
    // Slot names become field names, so each must be unique in the list.
    QUARN_ANIMATION_SCRIPTING_CLASSES(QUARN_SCRIPTING_CLASSES_SLOT)
};

// The token must match the one in the .cpp file: it forms the struct's name and also the assembly
// name, "QuarnEngine." + Animation + "Module.dll".
QUARN_DECLARE_SCRIPTING_CLASSES_TABLE(Animation)

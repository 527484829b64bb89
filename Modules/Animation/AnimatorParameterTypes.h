#pragma once
// The kinds of controller parameters and what an access to one did.
#include <cstdint>

enum AnimatorControllerParameterType : int32_t
{
    kAnimatorParameterFloat = 1,
    kAnimatorParameterInt = 3,
    kAnimatorParameterBool = 4,
    kAnimatorParameterTrigger = 9,
};

// On failure nothing changed. An Animator driven by several controller
// playables answers the bitwise OR of their statuses.
enum AnimatorParameterStatus : int32_t
{
    // No controller playable drives the Animator (setters only).
    kAnimatorParameterNothingDone = 0,
    kAnimatorParameterSuccess = 1,
    kAnimatorParameterTypeMismatch = 2,
    kAnimatorParameterNotFound = 4,
    kAnimatorParameterInvalidController = 8,
    kAnimatorParameterControlledByCurve = 16,
    // No playable output is bound to the Animator.
    kAnimatorParameterNotBound = 64,
};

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

// On failure nothing changed.
enum AnimatorParameterStatus : int32_t
{
    kAnimatorParameterSuccess = 1,
    kAnimatorParameterTypeMismatch = 2,
    kAnimatorParameterNotFound = 4,
    kAnimatorParameterInvalidController = 8,
    kAnimatorParameterControlledByCurve = 16,
};

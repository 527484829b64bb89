#pragma once
// The checks that keep values a body cannot simulate away from the kit: a
// value that is not finite, or a rotation that is not a unit quaternion, is
// refused with one error naming the body, and the body keeps what it had.
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

class Object;

// Every component finite and the length within 0.01 of 1.
bool IsUnitQuaternion(const Quaternionf& q);
// False, after the error "<what> is not finite; the body keeps its old value.", when v is not finite.
bool AcceptFiniteBodyVector(const Vector3f& v, const char* what, const Object& body);
bool AcceptFiniteBodyValue(float value, const char* what, const Object& body);
// False, after the error "Rotation quaternions must be unit length.", when q is not a unit quaternion.
bool AcceptBodyRotation(const Quaternionf& q, const Object& body);

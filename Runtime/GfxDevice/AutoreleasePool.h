#pragma once
// Runs a member function inside an autorelease pool where the platform has
// one; Linux has none, so this only makes the call and returns its result.
template <class Object, class Result, class UserData>
Result RunInAutoreleasePool(Object* object, Result (Object::*function)(UserData), UserData userData)
{
    return (object->*function)(userData);
}

#pragma once
// Element types that may be moved by copying their bytes to a new address
// (and forgetting the old copy). Growable arrays relocate their elements with
// realloc, so they only accept such types.
//
// Trivially copyable types qualify by default. An engine type that holds no
// pointer into itself opts in by specialising the trait next to its
// definition. Standard strings, lists and maps never qualify: some
// implementations keep pointers into the object itself.
#include <type_traits>

template <class T>
struct IsTriviallyRelocatable : std::bool_constant<std::is_trivially_copyable_v<T>>
{
};

template <class T>
concept TriviallyRelocatable = IsTriviallyRelocatable<std::remove_cv_t<T>>::value;

#pragma once
// Whether an address lies in a read-only segment of the executable or of the
// image holding the engine's code: the string literals of the code live
// there, never change and stay mapped while that code can run, so two such
// addresses that are equal name the same text. Heap, stack, writable data and
// the images of other libraries answer false.
bool IsConstantImageText(const void* text);

#pragma once
// Defines, in a class's .cpp, the five Object::VirtualTransfer overrides that
// DECLARE_OBJECT_TRANSFER declared, and instantiates the class's Transfer for
// every kind (so that derived classes can call it as their base part). The
// binary and remap kinds run Transfer directly; the type-tree build and the
// tolerant read open the root field "Base" typed by the class name.
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TransferFunctions/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"

#define IMPLEMENT_OBJECT_TRANSFER(Class)                                                                            \
    template void Class::Transfer(BinaryWriteTransfer&);                                                            \
    template void Class::Transfer(BinaryReadTransfer&);                                                             \
    template void Class::Transfer(PPtrRemapTransfer&);                                                              \
    template void Class::Transfer(TypeTreeBuildTransfer&);                                                          \
    template void Class::Transfer(SafeBinaryRead&);                                                                 \
    void Class::VirtualTransfer(BinaryWriteTransfer& transfer) { Transfer(transfer); }                              \
    void Class::VirtualTransfer(BinaryReadTransfer& transfer) { Transfer(transfer); }                               \
    void Class::VirtualTransfer(PPtrRemapTransfer& transfer) { Transfer(transfer); }                                \
    void Class::VirtualTransfer(TypeTreeBuildTransfer& transfer) { transfer.TransferRoot(*this, GetType()->GetName()); } \
    void Class::VirtualTransfer(SafeBinaryRead& transfer) { transfer.TransferRoot(*this, GetType()->GetName()); }

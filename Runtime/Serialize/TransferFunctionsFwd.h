#pragma once
// The five transfer kinds every engine object answers through
// Object::VirtualTransfer. Only the plain binary writer and reader exist so far;
// the other three are declared so that the virtual table keeps its final shape.
class BinaryWriteTransfer;
class BinaryReadTransfer;
class PPtrRemapTransfer;
class TypeTreeBuildTransfer;
class SafeBinaryRead;

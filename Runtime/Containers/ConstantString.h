#pragma once
// An immutable, reference-counted text for names stored many times (object
// and game-object names, field names). A name from the common string block is
// shared with the block and costs no allocation; any other text lives on the
// heap once and is shared by every copy. Copies and destruction may happen on
// any thread; assigning to one object from two threads at once is not allowed.
#include <type_traits>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Containers/TriviallyRelocatable.h"

class ConstantString
{
public:
    // The empty text (the common block's empty string).
    ConstantString();
    ConstantString(const char* text, MemLabelId label);
    ConstantString(const ConstantString& other);
    ConstantString(ConstantString&& other) noexcept;
    ConstantString& operator=(const ConstantString& other);
    ConstantString& operator=(ConstantString&& other) noexcept;
    ~ConstantString();

    // Takes the common block's copy of the text when there is one, otherwise a
    // heap copy under the label. A null text gives the empty text.
    void assign(const char* text, MemLabelId label);
    // Lets go of the text; the value is empty afterwards.
    void cleanup();

    const char* c_str() const { return m_Buffer; }
    bool empty() const { return m_Buffer[0] == '\0'; }
    // True when the text is shared with the common string block.
    bool IsCommonString() const;

    // Same text; equal pointers answer without reading the text.
    bool operator==(const ConstantString& other) const;
    bool operator==(const char* text) const;

private:
    // Drops this value's share of heap text; the pointer is left dangling.
    void Release();

    const char* m_Buffer;
};

// Only a pointer to shared text: moving the bytes moves the value.
template <>
struct IsTriviallyRelocatable<ConstantString> : std::true_type
{
};

#pragma once
// An interned name held as its id. Type trees describe it as a "string"
// node, but the binary form is the 4-byte id alone, never text.
#include <cstdint>

struct PropertyName
{
    int32_t id;

    constexpr bool operator==(const PropertyName&) const = default;

    static const char* GetTypeString() { return "string"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(id, "id");
        transfer.Align();
    }
};

static_assert(sizeof(PropertyName) == 4);

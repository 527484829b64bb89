#pragma once
// The document of the JSON benchmarks: about 1 MiB of records holding ints,
// floats, strings, vectors and int arrays, as native values and as the text
// the writer makes of them.
#include <cstdint>
#include <string>
#include <vector>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

struct JSONBenchItem
{
    int32_t m_Id = 0;
    float m_Weight = 0;
    core::string m_Name{kMemString};
    Vector3f m_Position{0, 0, 0};
    dynamic_array<int32_t> m_Values{kMemDefault};

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Id, "id");
        transfer.Transfer(m_Weight, "weight");
        transfer.Transfer(m_Name, "name");
        transfer.Transfer(m_Position, "position");
        transfer.Transfer(m_Values, "values");
    }
    static const char* GetTypeString() { return "JSONBenchItem"; }
};

const std::vector<JSONBenchItem>& GetJSONBenchItems();
// The compact text of {"items": [...]}.
const std::string& GetJSONBenchText();

/*
 * Builds the benchmark records from their index alone, so each run sees the same data, and prints
 * them through JSONWrite. Both are function-local statics made on first use and then shared;
 * asking for the text first builds the records too.
 */
#include "bench/Modules/JSONSerialize/JSONBenchDocument.h"
#include "Modules/JSONSerialize/Public/JSONWrite.h"

namespace
{
constexpr int32_t kBenchItemCount = 6500;
}

const std::vector<JSONBenchItem>& GetJSONBenchItems()
{
    static const std::vector<JSONBenchItem> items = [] {
        std::vector<JSONBenchItem> made;
        made.resize(kBenchItemCount);
        for (int32_t i = 0; i < kBenchItemCount; ++i)
        {
            JSONBenchItem& item = made[i];
            // Starts negative and stays within int32_t: item 0 gets -100000, item 13 gets 2947.
            item.m_Id = i * 7919 - 100000;
            item.m_Weight = static_cast<float>(i) * 0.37f + 0.125f;
            item.m_Name.assign(("item number " + std::to_string(i)).c_str());
            item.m_Position = Vector3f(static_cast<float>(i), -0.5f * static_cast<float>(i) - 0.25f, 1.0f / static_cast<float>(i + 1));
            for (int32_t v = 0; v < 8; ++v)
                item.m_Values.push_back(i * v - 3 * v);
        }
        return made;
    }();
    return items;
}

const std::string& GetJSONBenchText()
{
    static const std::string text = [] {
        JSONWrite writer;
        // JSONBenchItem::Transfer is not const, hence the cast.
        writer.Transfer(const_cast<std::vector<JSONBenchItem>&>(GetJSONBenchItems()), "items");
        core::string out;
        writer.OutputToString(out, false);
        return std::string(out.c_str(), out.size());
    }();
    return text;
}

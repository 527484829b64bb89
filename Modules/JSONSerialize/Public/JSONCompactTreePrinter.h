#pragma once
// Internal to JSONWrite.cpp: prints a finished tree compactly. The text is
// the compact writer's under Accept byte for byte (the same number and
// string routines), but the walk puts the commas, colons and brackets itself:
// it knows where each value sits, so it keeps none of the writer's per-level
// counts and makes no handler call per value.
#include "Modules/JSONSerialize/Public/JSONPrinter.h"

class JSONCompactTreePrinter : private JSONCompactWriter
{
public:
    // The allocator backs the writer's level stack, which the walk leaves empty.
    JSONCompactTreePrinter(JSONOutputBuffer& buffer, JSONAllocator& allocator) : JSONCompactWriter(buffer, &allocator) {}

    void Print(const JSONValue& value)
    {
        switch (value.GetType())
        {
            case rapidjson::kNullType:
                WriteNull();
                break;
            case rapidjson::kFalseType:
            case rapidjson::kTrueType:
                WriteBool(value.IsTrue());
                break;
            case rapidjson::kObjectType:
                PrintObject(value);
                break;
            case rapidjson::kArrayType:
                PrintArray(value);
                break;
            case rapidjson::kStringType:
                WriteString(value.GetString(), value.GetStringLength());
                break;
            case rapidjson::kNumberType:
                PrintNumber(value);
                break;
        }
    }

private:
    void PrintObject(const JSONValue& object)
    {
        os_->Put('{');
        for (JSONValue::ConstMemberIterator member = object.MemberBegin(), end = object.MemberEnd(); member != end; ++member)
        {
            if (member != object.MemberBegin())
                os_->Put(',');
            WriteString(member->name.GetString(), member->name.GetStringLength());
            os_->Put(':');
            Print(member->value);
        }
        os_->Put('}');
    }

    void PrintArray(const JSONValue& array)
    {
        os_->Put('[');
        for (const JSONValue* element = array.Begin(), *end = array.End(); element != end; ++element)
        {
            if (element != array.Begin())
                os_->Put(',');
            Print(*element);
        }
        os_->Put(']');
    }

    // In Accept's order: a value that fits several forms takes the first.
    void PrintNumber(const JSONValue& number)
    {
        if (number.IsDouble())
            WriteDouble(number.GetDouble());
        else if (number.IsInt())
            WriteInt(number.GetInt());
        else if (number.IsUint())
            WriteUint(number.GetUint());
        else if (number.IsInt64())
            WriteInt64(number.GetInt64());
        else
            WriteUint64(number.GetUint64());
    }
};

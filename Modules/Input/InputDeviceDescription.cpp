/*
 * Turns device description fields into JSON text through a JSONWrite. Both overloads share one
 * helper for the six common fields, and the extended one adds the capabilities before the text is
 * produced.
 */
#include "Modules/Input/InputDeviceDescription.h"
#include "Modules/JSONSerialize/Public/JSONWrite.h"

namespace
{
void TransferDescriptionFields(JSONWrite& writer, const DeviceDescriptionFields& fields)
{
    // The writer takes mutable references; the copies keep the caller's fields untouched.
    core::string values[] = {fields.interface, fields.type, fields.product,
                             fields.manufacturer, fields.serial, fields.version};
    // Paired with values by index, so both lists must keep the same order and length.
    const char* const names[] = {"interface", "type", "product", "manufacturer", "serial", "version"};
    for (size_t i = 0; i < sizeof(names) / sizeof(names[0]); ++i)
        writer.TransferString(values[i], names[i]);
}
} // namespace

core::string WriteDeviceDescription(const DeviceDescriptionFields& fields)
{
    JSONWrite writer;
    TransferDescriptionFields(writer, fields);
    core::string json;
    writer.OutputToString(json);
    return json;
}

core::string WriteDeviceDescription(const DeviceDescriptionFieldsWithCapabilities& fields)
{
    JSONWrite writer;
    TransferDescriptionFields(writer, fields);
    // Copied because the writer needs a mutable string and fields is const.
    core::string capabilities = fields.capabilities;
    writer.TransferString(capabilities, "capabilities");
    core::string json;
    writer.OutputToString(json);
    return json;
}

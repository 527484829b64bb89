/*
 * Turns manifest text into the fields of a plug-in record. The header reader parses the text and
 * visits each member of "properties" with ReadProperty, which stores a typed value under the
 * member's name.
 */
#include "Modules/XR/XRPluginRecord.h"
#include <cstring>
#include "Modules/JSONSerialize/Public/JSONRead.h"

namespace
{
void ReadProperty(JSONRead& reader, const char* name, void* userData)
{
    XRPluginRecord& record = *static_cast<XRPluginRecord*>(userData);
    // Starts as an empty string with a zeroed value, which is what the default case below stores.
    XRPluginProperty property;
    switch (reader.GetCurrentNodeKind())
    {
        case JSONRead::NodeKind::kString:
            reader.ReadString(property.text);
            break;
        // The kind says which union member is valid, so the two must be set together.
        case JSONRead::NodeKind::kInt32:
            property.kind = XRPluginProperty::kInteger;
            reader.ReadInt32(property.value.integer);
            break;
        case JSONRead::NodeKind::kDouble:
            property.kind = XRPluginProperty::kDouble;
            reader.ReadDouble(property.value.number);
            break;
        case JSONRead::NodeKind::kBool:
            property.kind = XRPluginProperty::kBool;
            reader.ReadBool(property.value.boolean);
            break;
        default:
            // Null, objects, arrays and integers beyond i32 are kept as empty strings.
            break;
    }
    // Assignment replaces an earlier value, so a repeated name keeps the one visited last.
    record.properties[core::string(name)] = property;
}
} // namespace

// Cuts at the last slash: "/a/b/m.json" gives "/a/b", and "m.json" gives ".".
core::string XRPluginRecord::GetFolder() const
{
    const char* path = manifestPath.c_str();
    const char* slash = std::strrchr(path, '/');
    return slash ? core::string(path, static_cast<core::string::size_type>(slash - path)) : core::string(".");
}

bool ReadXRPluginManifestHeader(const char* text, XRPluginRecord& record)
{
    JSONRead reader(text, 0);
    if (reader.HasParseError())
        return false;
    reader.TransferString(record.name, "name");
    reader.TransferString(record.version, "version");
    reader.TransferString(record.libraryName, "libraryName");
    reader.TransferBool(record.supportsManagedProviders, "supportsManagedProviders");
    JSONRead::MemberScope scope;
    if (reader.BeginMember("properties", 0, "map", false, scope))
    {
        reader.VisitMembers(&ReadProperty, &record);
        reader.EndMember(scope);
    }
    // Only the name is required, and on false the record may already hold other fields.
    return !record.name.empty();
}

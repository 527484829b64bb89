#pragma once
// The fields of a device description and their compact JSON form.
#include "Runtime/Containers/CoreString.h"

struct DeviceDescriptionFields
{
    core::string interface;
    core::string type;
    core::string product;
    core::string manufacturer;
    core::string serial;
    core::string version;
};

struct DeviceDescriptionFieldsWithCapabilities : DeviceDescriptionFields
{
    core::string capabilities; // JSON text, written as an ordinary string
};

// {"interface":…,"type":…,"product":…,"manufacturer":…,"serial":…,"version":…}
// with every member present, and "capabilities" last in the extended form.
core::string WriteDeviceDescription(const DeviceDescriptionFields& fields);
core::string WriteDeviceDescription(const DeviceDescriptionFieldsWithCapabilities& fields);

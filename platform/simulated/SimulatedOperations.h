// The bodies of the simulated table's operations, each answering from
// simulatedMachine as the Windows call it stands for would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Platform.h"

DeviceHandle simulatedOpenDevice(const char* path, std::uint32_t* lastError);
bool simulatedIoControl(DeviceHandle device, std::uint32_t code, void* record, std::uint32_t size,
                        std::uint32_t* lastError);
void simulatedCloseDevice(DeviceHandle device);

std::int32_t simulatedRegistryOpenKey(RegistryKey root, const char* subKeyPath, RegistryKey* key);
std::int32_t simulatedRegistryQueryValue(RegistryKey key, const char* valueName, std::uint32_t* type,
                                         std::uint8_t* data, std::uint32_t* size);
void simulatedRegistryCloseKey(RegistryKey key);

void simulatedFormatSystemMessage(std::uint32_t code, char* buffer, std::uint32_t size);
std::string simulatedWideToAnsi(const unsigned char* utf16le, std::size_t unitCount);
void simulatedLocaleInfo(std::uint16_t langId, std::uint32_t lcType, char* buffer, std::uint32_t size);

bool simulatedIdFilePresent(const char* fileName);
bool simulatedReadIdFile(const char* fileName, IdFileBytes* bytes);

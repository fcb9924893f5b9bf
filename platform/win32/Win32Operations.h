// The bodies of the Win32 table, one file per group of calls.
#pragma once

#include "platform/Platform.h"

// Win32DeviceIo.cpp
DeviceHandle win32OpenDevice(const char* path, std::uint32_t* lastError);
bool win32IoControl(DeviceHandle device, std::uint32_t code, void* record, std::uint32_t size,
                    std::uint32_t* lastError);
void win32CloseDevice(DeviceHandle device);

// Win32TreeView.cpp
void win32TreeSetChildren(TreeItem item);
TreeItem win32TreeInsert(const TreeInsertRequest& request);
void win32TreeSetText(TreeItem item, const char* text, int textLength);
void win32TreeExpand(TreeItem item);
void win32TreeDeleteAll();
void win32TreeSelect(TreeItem item);

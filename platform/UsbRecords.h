// The Windows USB driver request records, byte for byte as the host
// controller and hub drivers read and write them (packed, little-endian).
// Every platform table fills exactly these, so the scan never knows which
// system answered.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t usbIoControlCode(std::uint32_t function) {
    // CTL_CODE(FILE_DEVICE_USB, function, METHOD_BUFFERED, FILE_ANY_ACCESS)
    return (0x22u << 16) | (function << 2);
}

inline constexpr std::uint32_t IOCTL_GET_HCD_DRIVERKEY_NAME = usbIoControlCode(265);
inline constexpr std::uint32_t IOCTL_USB_GET_ROOT_HUB_NAME = usbIoControlCode(258);
inline constexpr std::uint32_t IOCTL_USB_GET_NODE_INFORMATION = usbIoControlCode(258);
inline constexpr std::uint32_t IOCTL_USB_GET_NODE_CONNECTION_INFORMATION = usbIoControlCode(259);
inline constexpr std::uint32_t IOCTL_USB_GET_DESCRIPTOR_FROM_NODE_CONNECTION = usbIoControlCode(260);
inline constexpr std::uint32_t IOCTL_USB_GET_NODE_CONNECTION_NAME = usbIoControlCode(261);

static_assert(IOCTL_GET_HCD_DRIVERKEY_NAME == 0x220424);
static_assert(IOCTL_USB_GET_ROOT_HUB_NAME == 0x220408);
static_assert(IOCTL_USB_GET_NODE_CONNECTION_INFORMATION == 0x22040C);
static_assert(IOCTL_USB_GET_DESCRIPTOR_FROM_NODE_CONNECTION == 0x220410);
static_assert(IOCTL_USB_GET_NODE_CONNECTION_NAME == 0x220414);

// Bytes of UTF-16LE name text that follow ActualLength in the name records.
inline constexpr int usbNameBytes = 255;
// Bytes of descriptor data in USB_DESCRIPTOR_REQUEST.
inline constexpr int usbDescriptorDataBytes = 255;
inline constexpr int usbMaxPipes = 32;

#pragma pack(push, 1)

struct USB_DEVICE_DESCRIPTOR {
    std::uint8_t bLength;
    std::uint8_t bDescriptorType;
    std::uint16_t bcdUSB;
    std::uint8_t bDeviceClass;
    std::uint8_t bDeviceSubClass;
    std::uint8_t bDeviceProtocol;
    std::uint8_t bMaxPacketSize0;
    std::uint16_t idVendor;
    std::uint16_t idProduct;
    std::uint16_t bcdDevice;
    std::uint8_t iManufacturer;
    std::uint8_t iProduct;
    std::uint8_t iSerialNumber;
    std::uint8_t bNumConfigurations;
};

struct USB_ENDPOINT_DESCRIPTOR {
    std::uint8_t bLength;
    std::uint8_t bDescriptorType;
    std::uint8_t bEndpointAddress;
    std::uint8_t bmAttributes;
    std::uint16_t wMaxPacketSize;
    std::uint8_t bInterval;
};

struct USB_PIPE_INFO {
    USB_ENDPOINT_DESCRIPTOR EndpointDescriptor;
    std::uint32_t ScheduleOffset;
};

struct USB_HCD_DRIVERKEY_NAME {
    std::uint32_t ActualLength;
    std::uint8_t DriverKeyName[usbNameBytes];
};

struct USB_ROOT_HUB_NAME {
    std::uint32_t ActualLength;
    std::uint8_t RootHubName[usbNameBytes];
};

struct USB_HUB_DESCRIPTOR {
    std::uint8_t bDescriptorLength;
    std::uint8_t bDescriptorType;
    std::uint8_t bNumberOfPorts;
    std::uint16_t wHubCharacteristics;
    std::uint8_t bPowerOnToPowerGood;
    std::uint8_t bHubControlCurrent;
    std::uint8_t bRemoveAndPowerMask[64];
};

struct USB_NODE_INFORMATION {
    std::uint32_t NodeType;
    USB_HUB_DESCRIPTOR HubDescriptor;
    std::uint8_t HubIsBusPowered;
    std::uint8_t Reserved[4];  // the 80 bytes the drivers are asked for
};

struct USB_NODE_CONNECTION_INFORMATION {
    std::uint32_t ConnectionIndex;
    USB_DEVICE_DESCRIPTOR DeviceDescriptor;
    std::uint8_t CurrentConfigurationValue;
    std::uint8_t LowSpeed;
    std::uint8_t DeviceIsHub;
    std::uint16_t DeviceAddress;
    std::uint32_t NumberOfOpenPipes;
    std::uint32_t ConnectionStatus;
    USB_PIPE_INFO PipeList[usbMaxPipes];
};

struct USB_NODE_CONNECTION_NAME {
    std::uint32_t ConnectionIndex;
    std::uint32_t ActualLength;
    std::uint8_t NodeName[usbNameBytes];
};

struct USB_SETUP_PACKET {
    std::uint8_t bmRequest;
    std::uint8_t bRequest;
    std::uint16_t wValue;
    std::uint16_t wIndex;
    std::uint16_t wLength;
};

struct USB_DESCRIPTOR_REQUEST {
    std::uint32_t ConnectionIndex;
    USB_SETUP_PACKET SetupPacket;
    std::uint8_t Data[usbDescriptorDataBytes];
};

#pragma pack(pop)

static_assert(sizeof(USB_DEVICE_DESCRIPTOR) == 18);
static_assert(sizeof(USB_PIPE_INFO) == 11);
static_assert(sizeof(USB_HCD_DRIVERKEY_NAME) == 259);
static_assert(sizeof(USB_ROOT_HUB_NAME) == 259);
static_assert(sizeof(USB_NODE_INFORMATION) == 80);
static_assert(sizeof(USB_NODE_CONNECTION_INFORMATION) == 387);
static_assert(sizeof(USB_NODE_CONNECTION_NAME) == 263);
static_assert(sizeof(USB_DESCRIPTOR_REQUEST) == 267);

// Offsets the drivers' answers are written at (the head of the connection
// information record ends before PipeList).
inline constexpr int connectionInformationHeadBytes = 35;
inline constexpr int hubDescriptorOffset = 4;  // in USB_NODE_INFORMATION

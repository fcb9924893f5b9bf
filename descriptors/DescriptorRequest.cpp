#include "descriptors/DescriptorRequest.h"

#include "usbhost/UsbHostAccess.h"

USB_DESCRIPTOR_REQUEST descriptorRequest(std::uint32_t connectionIndex, std::uint16_t wValue,
                                         std::uint16_t wIndex) {
    USB_DESCRIPTOR_REQUEST request{};
    request.ConnectionIndex = connectionIndex;
    request.SetupPacket.bmRequest = 0x80;  // device to host, standard, device
    request.SetupPacket.bRequest = 6;      // GET_DESCRIPTOR
    request.SetupPacket.wValue = wValue;
    request.SetupPacket.wIndex = wIndex;
    request.SetupPacket.wLength = usbDescriptorDataBytes;
    return request;
}

bool sendDescriptorRequest(DeviceHandle hubHandle, USB_DESCRIPTOR_REQUEST& request, std::uint32_t* lastError) {
    return sendHostRequest(hubHandle, IOCTL_USB_GET_DESCRIPTOR_FROM_NODE_CONNECTION, request, lastError);
}

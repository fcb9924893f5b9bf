// usb-probe NODE...: for the live test in the QEMU guest, asks each usbfs
// device node, as root, what a privileged scan gets from it: the language
// list (string 0), every string the descriptors refer to (in the first
// language), and for a hub its hub descriptor. The host side compares
// Vorlank's reports with these answers, so they are taken here with plain
// control requests of their own, not through any of Vorlank's code.
//
// Output, one block per node:
//   device /dev/bus/usb/001/002
//   string0 HEX | string0 error ERRNO
//   string INDEX HEX | string INDEX error ERRNO
//   hub HEX | hub error ERRNO          (hubs only)
#include <fcntl.h>
#include <linux/usb/ch11.h>
#include <linux/usb/ch9.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int controlTimeoutMs = 1000;
constexpr std::uint16_t maxAnswer = 255;

struct Answer {
    bool ok;
    int error;
    std::vector<std::uint8_t> bytes;
};

Answer controlIn(int fd, std::uint8_t requestType, std::uint16_t value, std::uint16_t index) {
    std::vector<std::uint8_t> buffer(maxAnswer, 0);
    usbdevfs_ctrltransfer transfer{};
    transfer.bRequestType = requestType;
    transfer.bRequest = USB_REQ_GET_DESCRIPTOR;
    transfer.wValue = value;
    transfer.wIndex = index;
    transfer.wLength = maxAnswer;
    transfer.timeout = controlTimeoutMs;
    transfer.data = buffer.data();
    int got = ioctl(fd, USBDEVFS_CONTROL, &transfer);
    if (got < 0) return {false, errno, {}};
    buffer.resize(static_cast<std::size_t>(got));
    return {true, 0, buffer};
}

std::string hex(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    char digits[3];
    for (std::uint8_t byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", byte);
        text += digits;
    }
    return text;
}

void printAnswer(const std::string& key, const Answer& answer) {
    if (answer.ok)
        std::printf("%s %s\n", key.c_str(), hex(answer.bytes).c_str());
    else
        std::printf("%s error %d\n", key.c_str(), answer.error);
}

// The device descriptor and every configuration, as read() gives them.
std::vector<std::uint8_t> readDescriptors(int fd) {
    std::vector<std::uint8_t> all;
    std::uint8_t chunk[4096];
    ssize_t got;
    while ((got = read(fd, chunk, sizeof chunk)) > 0) all.insert(all.end(), chunk, chunk + got);
    return all;
}

// String indices named by the device, configuration and interface descriptors.
std::set<std::uint8_t> stringIndices(const std::vector<std::uint8_t>& descriptors) {
    std::set<std::uint8_t> indices;
    if (descriptors.size() >= 18) indices = {descriptors[14], descriptors[15], descriptors[16]};
    for (std::size_t at = 18; at + 1 < descriptors.size() && descriptors[at] >= 2; at += descriptors[at]) {
        std::uint8_t length = descriptors[at];
        std::uint8_t type = descriptors[at + 1];
        if (type == USB_DT_CONFIG && length >= 7 && at + 6 < descriptors.size()) indices.insert(descriptors[at + 6]);
        if (type == USB_DT_INTERFACE && length >= 9 && at + 8 < descriptors.size()) indices.insert(descriptors[at + 8]);
    }
    indices.erase(0);
    return indices;
}

void probeNode(const char* path) {
    std::printf("device %s\n", path);
    int fd = open(path, O_RDWR);
    if (fd < 0) {
        std::printf("open error %d\n", errno);
        return;
    }
    std::vector<std::uint8_t> descriptors = readDescriptors(fd);
    Answer languages = controlIn(fd, USB_DIR_IN, USB_DT_STRING << 8, 0);
    printAnswer("string0", languages);
    std::uint16_t language = 0;
    if (languages.ok && languages.bytes.size() >= 4) language = static_cast<std::uint16_t>(languages.bytes[2] | languages.bytes[3] << 8);
    for (std::uint8_t index : stringIndices(descriptors))
        printAnswer("string " + std::to_string(index),
                    controlIn(fd, USB_DIR_IN, static_cast<std::uint16_t>(USB_DT_STRING << 8 | index), language));
    if (descriptors.size() >= 18 && descriptors[4] == USB_CLASS_HUB) {
        int speed = ioctl(fd, USBDEVFS_GET_SPEED);
        std::uint16_t type = speed >= USB_SPEED_SUPER ? USB_DT_SS_HUB : USB_DT_HUB;
        printAnswer("hub", controlIn(fd, USB_DIR_IN | USB_TYPE_CLASS, static_cast<std::uint16_t>(type << 8), 0));
    }
    close(fd);
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) probeNode(argv[i]);
    return 0;
}

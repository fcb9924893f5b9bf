#include "platform/linux/UsbDeviceEvents.h"

#include <linux/netlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/common/OwnedFile.h"

namespace {

// The kernel's own multicast group; udev's rebroadcast (group 2) comes
// later and only where udevd runs.
constexpr unsigned kernelGroup = 1;

bool hasPair(std::string_view message, std::string_view pair) {
    std::size_t from = 0;
    while (from < message.size()) {
        std::size_t end = message.find('\0', from);
        if (end == std::string_view::npos) end = message.size();
        if (message.substr(from, end - from) == pair) return true;
        from = end + 1;
    }
    return false;
}

}  // namespace

int openUsbDeviceEvents() {
    OwnedFile events(socket(AF_NETLINK, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT));
    if (!events.isOpen()) return -1;
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = kernelGroup;
    if (bind(events.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return -1;
    return events.release();
}

bool isUsbDeviceChange(const char* message, std::size_t size) {
    const std::string_view text(message, size);
    const bool addedOrRemoved = hasPair(text, "ACTION=add") || hasPair(text, "ACTION=remove");
    return addedOrRemoved && hasPair(text, "SUBSYSTEM=usb") && hasPair(text, "DEVTYPE=usb_device");
}

bool readUsbDeviceEvents(int socket) {
    bool changed = false;
    char message[8192];
    for (;;) {
        sockaddr_nl sender{};
        socklen_t senderSize = sizeof sender;
        const ssize_t got =
            recvfrom(socket, message, sizeof message, 0, reinterpret_cast<sockaddr*>(&sender), &senderSize);
        if (got < 0 && errno == EINTR) continue;
        // ENOBUFS: messages were lost while nobody read; something changed.
        if (got < 0) return changed || errno == ENOBUFS;
        if (got == 0) return changed;
        // Only the kernel's own messages count, not a process's imitation.
        if (sender.nl_pid != 0) continue;
        changed = isUsbDeviceChange(message, static_cast<std::size_t>(got)) || changed;
    }
}

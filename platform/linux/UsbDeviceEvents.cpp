/*
 * Turns raw kernel uevents into one answer about USB devices per call. The socket from
 * openUsbDeviceEvents goes to readUsbDeviceEvents, which empties its queue: a message's sender is
 * checked first, then its text is searched for the pairs that mark a USB change, and the last such
 * message decides. Nothing is remembered between calls, so a call that finds no new message
 * returns none even after an earlier one returned changing.
 */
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

// Compares whole NUL-separated fields, so "SUBSYSTEM=usb" does not match "SUBSYSTEM=usbmisc"; the
// last field needs no closing NUL.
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

UeventSender senderOf(const msghdr& header, const sockaddr_nl& address) {
    UeventSender sender;
    sender.truncated = (header.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0;
    sender.netlinkPort = address.nl_pid;
    for (const cmsghdr* control = CMSG_FIRSTHDR(&header); control != nullptr;
         control = CMSG_NXTHDR(const_cast<msghdr*>(&header), const_cast<cmsghdr*>(control))) {
        // Too short a control message is passed over, so the copy below stays within it;
        // hasCredentials then stays false and isKernelMessage refuses the message.
        if (control->cmsg_level != SOL_SOCKET || control->cmsg_type != SCM_CREDENTIALS ||
            control->cmsg_len < CMSG_LEN(sizeof(ucred)))
            continue;
        ucred credentials{};
        std::memcpy(&credentials, CMSG_DATA(control), sizeof credentials);
        sender.hasCredentials = true;
        sender.pid = credentials.pid;
        sender.uid = credentials.uid;
    }
    return sender;
}

}  // namespace

int openUsbDeviceEvents() {
    OwnedFile events(socket(AF_NETLINK, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT));
    if (!events.isOpen()) return -1;
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = kernelGroup;
    const int passCredentials = 1;
    // Credentials are switched on before bind joins the group, so no message can queue up without
    // them and be refused later.
    if (setsockopt(events.fd, SOL_SOCKET, SO_PASSCRED, &passCredentials, sizeof passCredentials) != 0 ||
        bind(events.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return -1;
    return events.release();
}

bool isKernelMessage(const UeventSender& sender) {
    return !sender.truncated && sender.hasCredentials && sender.pid == 0 && sender.uid == 0 && sender.netlinkPort == 0;
}

bool isUsbDeviceChange(const char* message, std::size_t size) {
    const std::string_view text(message, size);
    const bool changed = hasPair(text, "ACTION=add") || hasPair(text, "ACTION=remove") ||
                         hasPair(text, "ACTION=bind") || hasPair(text, "ACTION=unbind");
    const bool usb = hasPair(text, "DEVTYPE=usb_device") || hasPair(text, "DEVTYPE=usb_interface");
    return changed && hasPair(text, "SUBSYSTEM=usb") && usb;
}

bool finishesUsbDeviceChange(const char* message, std::size_t size) {
    const std::string_view text(message, size);
    return (hasPair(text, "ACTION=bind") || hasPair(text, "ACTION=remove")) && hasPair(text, "SUBSYSTEM=usb") &&
           hasPair(text, "DEVTYPE=usb_device");
}

DeviceEvents readUsbDeviceEvents(int socket) {
    DeviceEvents said = DeviceEvents::none;
    char message[8192];
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
    for (;;) {
        // Address and header are set up anew each turn, because recvmsg overwrites the lengths and
        // flags with those of the message it received.
        sockaddr_nl sender{};
        iovec part{message, sizeof message};
        msghdr header{};
        header.msg_name = &sender;
        header.msg_namelen = sizeof sender;
        header.msg_iov = &part;
        header.msg_iovlen = 1;
        header.msg_control = control;
        header.msg_controllen = sizeof control;
        const ssize_t got = recvmsg(socket, &header, 0);
        // An interrupted read is tried again; an empty queue (EAGAIN) is the usual way out below,
        // which relies on the socket being non-blocking.
        if (got < 0 && errno == EINTR) continue;
        // ENOBUFS: messages were lost while nobody read; something changed,
        // and what came last is not known.
        if (got < 0) return errno == ENOBUFS ? DeviceEvents::changing : said;
        if (got == 0) return said;
        if (!isKernelMessage(senderOf(header, sender))) continue;
        const std::size_t size = static_cast<std::size_t>(got);
        // Other messages leave the answer as it was, while a later USB change replaces it: a
        // device's bind followed by another device's add ends as changing.
        if (isUsbDeviceChange(message, size))
            said = finishesUsbDeviceChange(message, size) ? DeviceEvents::settled : DeviceEvents::changing;
    }
}

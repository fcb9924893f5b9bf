// The ID list reader and look-up: the first eight bytes are the vendor and
// product IDs asked for, the rest is the list.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include "lookup/UsbIdDatabase.h"
#include "platform/simulated/SimulatedMachine.h"
#include "platform/simulated/SimulatedPlatform.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in{data, size};
    const std::string vendor = in.bytes(4);
    const std::string product = in.bytes(4);
    simulatedMachine = SimulatedMachine{};
    simulatedMachine.usbIdsGiven = true;
    simulatedMachine.usbIds = in.rest();
    usePlatform(&simulatedPlatform);
    forgetUsbIdDatabase();
    lookupUsbIds(vendor, product);
    lookupUsbIds(product, vendor);  // the second look-up runs on the loaded list
    return 0;
}

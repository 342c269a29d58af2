/*
 * Builds small copies of the kernel's network folder in a temp folder and checks which adapter's
 * address is chosen from them. The lookup is given the net folder to search, so the machine's real
 * adapters play no part. The last test does read the real host, asking for its processor signature
 * and system volume id.
 */
#include "platform/machine_identity.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {
namespace fs = std::filesystem;

class AdapterTree : public ::testing::Test {
  protected:
    // An interface folder as the kernel shows it; device is the bus path of
    // its hardware, empty for virtual interfaces.
    void addInterface(const std::string& name, const std::string& address,
                      const std::string& length, const std::string& device, bool wireless = false) {
        const auto folder = root / "net" / name;
        dir.write("net/" + name + "/address", address + "\n");
        dir.write("net/" + name + "/addr_len", length + "\n");
        if (!device.empty()) {
            // The bus path is part of the link's target, which is how an adapter on PCI differs
            // from one on USB. The address files written above have already made the folder that
            // holds the link.
            fs::create_directories(root / "devices" / device);
            fs::create_symlink(root / "devices" / device, folder / "device");
        }
        if (wireless) fs::create_directories(folder / "wireless");
    }

    testsupport::TempDir dir;
    // Declared after dir, because members are initialised in the order of their declaration.
    fs::path root = dir.path();
};

TEST_F(AdapterTree, FirstPciOrWirelessAdapterWithSixByteAddressWins) {
    addInterface("br0", "02:42:ac:11:00:01", "6", "");  // virtual
    addInterface("enp0s3", "08:00:27:AB:cd:EF", "6", "pci0000:00/0000:00:03.0");
    addInterface("eth9", "08:00:27:00:00:01", "6", "pci0000:00/0000:00:04.0");
    addInterface("ib0", "80:00:00:48:fe:80:00:00:00:00:00:00:00:00:00:00:00:00:00:01", "20",
                 "pci0000:00/0000:00:05.0");
    addInterface("lo", "00:00:00:00:00:00", "6", "");
    const auto mac = platform::primaryAdapterAddress(root / "net");
    ASSERT_TRUE(mac.has_value());
    // br0 has no device and is passed over; eth9 would qualify too but comes after enp0s3. The
    // mixed-case AB:cd:EF is read as 0xab, 0xcd, 0xef.
    EXPECT_EQ(*mac, (platform::MacAddress{0x08, 0x00, 0x27, 0xab, 0xcd, 0xef}));
}

TEST_F(AdapterTree, WirelessWithoutPciCounts) {
    addInterface("usb0", "aa:bb:cc:dd:ee:01", "6", "usb1/1-1");
    addInterface("wlx0", "aa:bb:cc:dd:ee:02", "6", "usb1/1-2", true);
    const auto mac = platform::primaryAdapterAddress(root / "net");
    ASSERT_TRUE(mac.has_value());
    // usb0 has hardware but is neither on PCI nor wireless. The two addresses differ only in the
    // last byte, so 0x02 means wlx0.
    EXPECT_EQ((*mac)[5], 0x02);
}

TEST_F(AdapterTree, MalformedAddressesAreSkipped) {
    int index = 0;
    for (const char* bad : {"08:00:27:ab:cd", "08-00-27-ab-cd-ef", "0x:00:27:ab:cd:ef", "",
                            "08:00:27:ab:cd:efX", "08:00:27:ab:cd:eg"}) {
        // Appending, not "a" + ..., which GCC 12 at -O3 falsely reports (-Wrestrict).
        std::string name = "a";
        name += std::to_string(index++);
        addInterface(name, bad, "6", "pci0000:00/" + name);
    }
    // One accepted address out of the six would be enough to give a value, so an empty result
    // means all were refused.
    EXPECT_FALSE(platform::primaryAdapterAddress(root / "net").has_value());
    EXPECT_FALSE(platform::primaryAdapterAddress(root / "missing").has_value());
}

TEST(MachineIdentity, HostFactsAreAvailable) {
#if defined(__x86_64__)
    const auto cpu = platform::cpuSignature();
    ASSERT_TRUE(cpu.has_value());
    EXPECT_NE(cpu->eax, 0u);  // family/model/stepping are never all zero
#endif
    EXPECT_TRUE(platform::systemVolumeId().has_value());
}

}  // namespace

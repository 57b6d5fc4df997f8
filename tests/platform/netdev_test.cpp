/*
 * Sums the byte counters of a hand-written device table, judged by state files in a temporary
 * folder, so the machine's own interfaces have no influence.
 */
#include "platform/netdev.h"

#include <gtest/gtest.h>

#include "support/support.h"

using razad_platform::NetCounters;
using razad_platform::read_net_counters;

TEST(NetDev, SumsInterfacesThatAreUpAndNotLoopback) {
    razad_test::TempDir dir;
    razad_test::write_text(dir / "dev",
                           "Inter-|   Receive                                                |  Transmit\n"
                           " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls carrier compressed\n"
                           "    lo: 9000000     100    0    0    0     0          0         0  9000000     100    0    0    0     0       0          0\n"
                           "  eth0:  1000      10    0    0    0     0          0         0     200       2    0    0    0     0       0          0\n"
                           "wlan0: 18446744073709551000 5 0 0 0 0 0 0 300 3 0 0 0 0 0 0\n"
                           " eth1:  5000      10    0    0    0     0          0         0     700       2    0    0    0     0       0          0\n"
                           "  lo2:  7000      10    0    0    0     0          0         0     800       2    0    0    0     0       0          0\n"
                           "broken: 12 x\n");
    {
        // Writes the two state files of one interface, each ending in a newline as under
        // /sys/class/net. Type 1 is Ethernet, 772 is loopback.
        auto state = [&](const char* name, const char* oper, const char* type) {
            razad_test::write_text(dir / "net" / name / "operstate", std::string(oper) + "\n");
            razad_test::write_text(dir / "net" / name / "type", std::string(type) + "\n");
        };
        state("lo", "unknown", "772");
        state("eth0", "up", "1");
        state("wlan0", "up", "1");
        state("eth1", "down", "1");
        // This one is up, so only its type can keep its 7000 and 800 bytes out of the sum.
        state("lo2", "up", "772");
        // Up and Ethernet, but its table row has too few columns and adds nothing.
        state("broken", "up", "1");
    }
    auto sum = read_net_counters(dir / "dev", dir / "net");
    ASSERT_TRUE(sum);
    // Only eth0 and wlan0 count. The received sum passes 2^64 and wraps: 18446744073709551000 +
    // 1000 gives 384; sent is 500.
    EXPECT_EQ(*sum, (NetCounters{1000 + 18446744073709551000ull, 200 + 300}));

    // A missing table gives no value, while a table whose state files are missing gives zero
    // counters.
    EXPECT_FALSE(read_net_counters(dir / "fehlt", dir / "net"));
    EXPECT_EQ(read_net_counters(dir / "dev", dir / "keine"), NetCounters{});
}

#include "platform/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// Memory readied for filling keeps what it holds, whether it starts and ends on page boundaries
// or not, and takes what is written afterwards.
TEST(Memory, MappedInMemoryKeepsItsContents) {
    std::vector<std::uint32_t> buffer(6u << 20);
    for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<std::uint32_t>(i * 2654435761u);
    const std::vector<std::uint32_t> before = buffer;
    struct Case {
        std::size_t first, count;
    };
    for (const Case c : {Case{0, buffer.size()}, Case{3, buffer.size() - 7}, Case{1000, 600'000}, Case{5, 10}}) {
        razad_platform::map_in(buffer.data() + c.first, c.count * sizeof buffer[0]);
        EXPECT_EQ(buffer, before) << c.first << " " << c.count;
    }
    buffer[12345] = 7;
    EXPECT_EQ(buffer[12345], 7u);
}

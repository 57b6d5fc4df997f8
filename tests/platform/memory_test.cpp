#include "platform/memory.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// A vector given room a little at a time (as a kept mesh takes a frame's few new items) moves
// only now and then, keeping what it holds; room for less than it has changes nothing.
TEST(Memory, RoomGivenALittleAtATimeMovesSeldom) {
    for (const bool mapped : {false, true}) {
        std::vector<std::uint32_t> v(1000, 7);
        int moves = 0;
        for (std::size_t n = 1010; n <= 100'000; n += 10) {
            const std::uint32_t* was = v.data();
            if (mapped)
                razad_platform::reserve_mapped(v, n);
            else
                razad_platform::reserve_growing(v, n);
            EXPECT_GE(v.capacity(), n);
            moves += v.data() != was;
            v.resize(n, 7);
        }
        EXPECT_LE(moves, 12) << mapped;
        EXPECT_EQ(std::count(v.begin(), v.end(), 7u), static_cast<std::ptrdiff_t>(v.size()));
        const std::size_t room = v.capacity();
        razad_platform::reserve_growing(v, 10);
        EXPECT_EQ(v.capacity(), room);
    }
}

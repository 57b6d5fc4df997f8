#include "platform/channel.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace std::chrono_literals;
using razad_platform::channel;
using razad_platform::RecvStatus;

TEST(Channel, ValuesArriveInOrderAndSenderLossIsSeen) {
    auto [tx, rx] = channel<int>();
    EXPECT_EQ(rx.status(), RecvStatus::Empty);
    EXPECT_FALSE(rx.try_recv());
    EXPECT_TRUE(tx.send(1));
    auto tx2 = tx;
    EXPECT_TRUE(tx2.send(2));
    EXPECT_EQ(rx.status(), RecvStatus::Value);
    tx.reset();
    tx2.reset();
    // Queued values are still delivered after the senders are gone.
    EXPECT_EQ(rx.try_recv(), 1);
    EXPECT_EQ(rx.recv_for(1h), 2);  // returns at once: a value waits
    EXPECT_EQ(rx.status(), RecvStatus::Disconnected);
    EXPECT_FALSE(rx.recv());          // does not block without senders
    EXPECT_FALSE(rx.recv_for(1h));    // nor does the timed receive
}

TEST(Channel, ReceiverLossIsSeenBySenders) {
    auto [tx, rx] = channel<std::string>();
    EXPECT_TRUE(tx.receiver_alive());
    rx.reset();
    EXPECT_FALSE(tx.receiver_alive());
    EXPECT_FALSE(tx.send("verloren"));
}

TEST(Channel, TimedReceiveGivesUpAfterTheTimeout) {
    auto [tx, rx] = channel<int>();
    EXPECT_FALSE(rx.recv_for(2ms));
    EXPECT_EQ(rx.status(), RecvStatus::Empty);
}

TEST(Channel, ManySendersOnThreads) {
    auto [tx, rx] = channel<int>();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([tx = tx, t] {
            for (int i = 0; i < 1000; ++i) tx.send(t * 1000 + i);
        });
    tx.reset();
    long sum = 0;
    int count = 0;
    std::vector<int> last(8, -1);
    while (auto v = rx.recv()) {
        sum += *v;
        ++count;
        int t = *v / 1000;
        EXPECT_GT(*v % 1000, last[t]);  // each sender's values stay in order
        last[t] = *v % 1000;
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(count, 8000);
    EXPECT_EQ(sum, 8000L * 7999 / 2);
}

TEST(Channel, DroppingTheReceiverReleasesQueuedSenders) {
    // A queued value that holds a sender of its own channel must not deadlock the drop.
    auto [tx, rx] = channel<razad_platform::Sender<int>>();
    auto [inner_tx, inner_rx] = channel<int>();
    tx.send(inner_tx);
    inner_tx.reset();
    EXPECT_EQ(inner_rx.status(), RecvStatus::Empty);
    rx.reset();
    EXPECT_EQ(inner_rx.status(), RecvStatus::Disconnected);
}

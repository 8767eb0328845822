#include "common/containers/Queue.h"

#include "common/containers/Array.h"
#include "tests/support/Containers.h"
#include "tests/support/HeapProbe.h"

#include <vector>

namespace velora::common {
namespace {

/// The parameter is the block size.
class QueueTest : public testing::TestWithParam<int>
{};

INSTANTIATE_TEST_SUITE_P(Blocks, QueueTest, testing::Values(1, 3));

std::vector<int> drain(Queue<int>& queue)
{
    std::vector<int> values;
    while (!queue.isEmpty())
        values.push_back(queue.pop());
    return values;
}

TEST_P(QueueTest, KeepsTheOrderWhateverIsRemoved)
{
    Queue<int> queue(GetParam());
    for (int const value : {1, 2, 3, 2, 4, 5})
        ASSERT_EQ(queue.push(value), RC_OK);
    for (int const value : {1, 2, 5})
        EXPECT_TRUE(queue.remove(value));
    EXPECT_FALSE(queue.remove(1));
    ASSERT_EQ(queue.push(6), RC_OK);

    EXPECT_EQ(queue.front(), 3);
    EXPECT_EQ(drain(queue), (std::vector{3, 2, 4, 6}));
    EXPECT_EQ(queue.pop(), 0);
    EXPECT_EQ(queue.size(), 0);
}

TEST_P(QueueTest, LetsGoOfWhatLeavesIt)
{
    auto const samples = Array<short>::of({1});
    {
        Queue<Array<short>> queue(GetParam());
        ASSERT_EQ(queue.push(samples), RC_OK);
        ASSERT_EQ(queue.push(samples), RC_OK);
        queue.pop();
        queue.clear();
        EXPECT_FALSE(samples.isShared());
        ASSERT_EQ(queue.push(samples), RC_OK);
    }
    EXPECT_FALSE(samples.isShared());
}

TEST_P(QueueTest, AFailedPushChangesNothing)
{
    test::failEachAllocation([](test::HeapProbe& heap) {
        Queue<int> queue(GetParam());
        std::vector<int> accepted;
        for (int value = 0; value < 8; ++value) {
            if (queue.push(value) == RC_OK)
                accepted.push_back(value);
        }
        EXPECT_EQ(queue.size(), heap.hasFailed() ? 7 : 8);
        EXPECT_EQ(drain(queue), accepted);
    });
}

TEST(Queue, WithBlocksAllocatesNothingOnceWarm)
{
    Queue<int> queue(4);
    ASSERT_EQ(queue.push(0), RC_OK);
    test::HeapProbe heap;
    for (int value = 1; value < 100; ++value) {
        ASSERT_EQ(queue.push(value), RC_OK);
        ASSERT_EQ(queue.pop(), value - 1);
    }
    EXPECT_EQ(heap.allocations(), 0);
}

} // namespace
} // namespace velora::common

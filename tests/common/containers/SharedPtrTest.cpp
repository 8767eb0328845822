#include "common/containers/SharedPtr.h"

#include "tests/support/HeapProbe.h"

#include <atomic>
#include <thread>
#include <vector>

namespace velora::common {
namespace {

struct First
{
    virtual ~First() = default;
};

struct Second
{
    virtual ~Second() = default;
    SharedPtr<Second> next;
};

/// With two bases, so that a conversion moves the address.
struct Object : First, Second
{
    explicit Object(std::atomic<int>& counter) : deletions(counter) {}
    ~Object() override { ++deletions; }

    std::atomic<int>& deletions;
};

class SharedPtrTest : public testing::Test
{
protected:
    SharedPtr<Object> make() { return SharedPtr<Object>(new Object(deletions)); }

    std::atomic<int> deletions{0};
};

TEST_F(SharedPtrTest, TheLastOwnerOfAnyTypeDeletes)
{
    SharedPtr<Second> base = make();
    auto* const object = static_cast<Object*>(base.get());
    EXPECT_FALSE(base.downcast<Object>(nullptr));

    SharedPtr<Object> derived = base.downcast(object);
    base = {};
    EXPECT_EQ(derived.get(), object);
    EXPECT_EQ(deletions, 0);
    derived = {};
    EXPECT_EQ(deletions, 1);
}

TEST_F(SharedPtrTest, MayBeAssignedWhatOnlyItKeepsAlive)
{
    SharedPtr<Second> head = make();
    head->next = make();
    head = *&head;
    EXPECT_EQ(deletions, 0);
    head = head->next;
    EXPECT_TRUE(head);
    EXPECT_EQ(deletions, 1);
}

TEST_F(SharedPtrTest, WithoutMemoryDeletesTheObjectAtOnce)
{
    test::HeapProbe heap;
    heap.failAllocation(1);
    SharedPtr<Object> const pointer = make();
    EXPECT_FALSE(pointer);
    EXPECT_EQ(deletions, 1);
}

TEST_F(SharedPtrTest, OwnersInSeveralThreadsDeleteOnce)
{
    std::vector<std::thread> threads;
    {
        SharedPtr<Object> const shared = make();
        for (int id = 0; id < 4; ++id) {
            threads.emplace_back([shared] {
                for (int round = 0; round < 5000; ++round)
                    ASSERT_EQ(SharedPtr<Object>(shared)->deletions, 0);
            });
        }
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(deletions, 1);
}

} // namespace
} // namespace velora::common

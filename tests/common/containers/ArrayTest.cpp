#include "common/containers/Array.h"

#include "tests/support/Containers.h"
#include "tests/support/HeapProbe.h"

#include <gmock/gmock.h>

#include <cstddef>
#include <string>
#include <thread>

namespace velora::common {
namespace {

using testing::ElementsAre;

/// An element that shows when it is read after it was moved or destroyed, and when it is not destroyed exactly once.
struct Tracked
{
    static constexpr int kGone = -99;
    static inline int alive = 0;

    Tracked(int number = 0) : value(number) { ++alive; }
    Tracked(Tracked const& other) : Tracked(other.value) {}
    Tracked(Tracked&& other) noexcept : Tracked(std::exchange(other.value, kGone)) {}
    Tracked& operator=(Tracked const&) = default;
    Tracked& operator=(Tracked&& other) noexcept
    {
        value = std::exchange(other.value, kGone);
        return *this;
    }
    ~Tracked()
    {
        const_cast<int volatile&>(value) = kGone;
        --alive;
    }
    bool operator==(Tracked const& other) const { return value == other.value; }

    int value;
};

using Records = Array<Tracked>;
using Ints = Array<int>;

std::vector<int> valuesOf(Records const& records)
{
    std::vector<int> values;
    for (Tracked const& record : records)
        values.push_back(record.value);
    return values;
}

struct SameParity final : IComparator<Tracked>
{
    int compare(Tracked const& later, Tracked const& earlier) const override
    {
        return (later.value - earlier.value) % 2;
    }
};

struct sChange
{
    char const* name;
    void (*apply)(Records&, bool* ok);
    std::vector<int> result; ///< of {1, 2, 3, 2}
};

// Wherever an operation takes an element, it is given one of the array's own.
std::vector<sChange> const kChanges{
    {"insert in front", [](Records& a, bool* ok) { a.insert(0, a[2], ok); }, {3, 1, 2, 3, 2}},
    {"insert in between", [](Records& a, bool* ok) { a.insert(2, a[2], ok); }, {1, 2, 3, 3, 2}},
    {"append", [](Records& a, bool* ok) { a.append(a[0], ok); }, {1, 2, 3, 2, 1}},
    {"appendAll", [](Records& a, bool* ok) { a.appendAll(3, a.data(), ok); }, {1, 2, 3, 2, 1, 2, 3}},
    {"set", [](Records& a, bool* ok) { a.set(1, a[2], ok); }, {1, 3, 3, 2}},
    {"set to itself", [](Records& a, bool* ok) { a.set(2, a[2], ok); }, {1, 2, 3, 2}},
    {"erase", [](Records& a, bool* ok) { a.erase(1, 2, ok); }, {1, 2}},
    {"erase past the end", [](Records& a, bool* ok) { a.erase(1, INT_MAX, ok); }, {1}},
    {"eraseAll", [](Records& a, bool* ok) { a.eraseAll(a[1], ok); }, {1, 3}},
    {"removeDuplicates", [](Records& a, bool* ok) { a.removeDuplicates(SameParity(), ok); }, {1, 2}},
    {"popLast", [](Records& a, bool* ok) { EXPECT_EQ(a.popLast(ok).value, 2); }, {1, 2, 3}},
    {"reserve", [](Records& a, bool* ok) { a.reserve(20, ok); }, {1, 2, 3, 2}},
    {"shrink", [](Records& a, bool* ok) { a.resize(2, ok); }, {1, 2}},
    {"grow", [](Records& a, bool* ok) { a.resize(7, ok); }, {1, 2, 3, 2, 0, 0, 0}},
    {"getWritable", [](Records& a, bool* ok) { a.getWritable(0, ok)->value = 0; }, {0, 2, 3, 2}},
    {"writableAt",
     [](Records& a, bool* ok) {
         if (Tracked* const last = a.writableAt(3, ok))
             last->value = 0;
     },
     {1, 2, 3, 0}},
};

TEST(Array, ChangesGiveTheSameResultOnAFullASpaciousAndASharedBody)
{
    Records::dummy();
    int const aliveBefore = Tracked::alive;
    for (sChange const& change : kChanges) {
        for (int const capacity : {4, 7}) {
            for (bool const shared : {false, true}) {
                SCOPED_TRACE(testing::Message() << change.name << ", capacity " << capacity << ", shared " << shared);
                auto array = Records::of({1, 2, 3, 2});
                array.reserve(capacity);
                Records const copy = shared ? array : Records::of({1, 2, 3, 2});

                bool ok = true;
                change.apply(array, &ok);
                EXPECT_TRUE(ok);
                EXPECT_EQ(valuesOf(array), change.result);
                EXPECT_THAT(valuesOf(copy), ElementsAre(1, 2, 3, 2));
            }
        }
        EXPECT_EQ(Tracked::alive, aliveBefore) << change.name;
    }
}

TEST(Array, WithoutMemoryTurnsInvalidAndKeepsItsContent)
{
    for (sChange const& change : kChanges) {
        SCOPED_TRACE(change.name);
        auto const copy = Records::of({1, 2, 3, 2});
        Records array = copy;
        test::HeapProbe heap;
        heap.failAllocation(1);

        bool ok = true;
        change.apply(array, &ok);
        EXPECT_FALSE(ok);
        EXPECT_FALSE(array.isValid());
        array.setValid();
        EXPECT_THAT(valuesOf(array), ElementsAre(1, 2, 3, 2));
    }
}

TEST(Array, InvalidShowsNothingAndRefusesChanges)
{
    auto array = Ints::of({1, 2});
    array.setInvalid();
    EXPECT_EQ(array.count(), 0);
    EXPECT_FALSE(array.isEmpty());
    EXPECT_EQ(array.data(), nullptr);
    EXPECT_EQ(array.get(0), Ints::dummy());
    EXPECT_FALSE(array == array);

    bool ok = true;
    array.popLast(&ok);
    EXPECT_TRUE(ok);
    array.append(3, &ok);
    EXPECT_FALSE(ok);
    array.setValid();
    EXPECT_THAT(array, ElementsAre(1, 2));

    Ints::sharedInvalid().setValid();
    EXPECT_FALSE(Ints::sharedInvalid().isValid());
}

TEST(Array, BadIndicesAndNegativeCountsChangeNothing)
{
    auto array = Ints::of({1, 2});
    array.reserve(4);
    bool ok = true;
    for (int const index : {-1, 3, INT_MIN, INT_MAX}) {
        array.insert(index, 9, &ok);
        array.erase(index, 1, &ok);
        EXPECT_FALSE(array.set(index, 9, &ok));
        EXPECT_EQ(array[index], 0);
        EXPECT_EQ(array.getWritable(index, &ok), Ints::dummy());
        EXPECT_EQ(array.writableAt(index, &ok), nullptr);
        EXPECT_EQ(array.indexOf(1, index), -1);
    }
    array.appendAll(-1, array.data(), &ok);
    array.erase(0, -1, &ok);
    array.reserve(-1, &ok);
    EXPECT_TRUE(Ints(-1, &ok).isEmpty());
    EXPECT_EQ(Ints().popLast(&ok), 0);
    EXPECT_TRUE(ok);
    EXPECT_THAT(array, ElementsAre(1, 2));
}

TEST(Array, ASizeThatOverflowsFailsLikeAnAllocation)
{
    // In 32 bits, this many ints would take four bytes.
    constexpr int kWraps = (1 << 30) + 1;
    for (auto const grow :
         {+[](Ints&a, bool*ok) { a.reserve(kWraps, ok); }, +[](Ints&a, bool*ok) { a.resize(kWraps, ok); },
          +[](Ints&a, bool*ok) { a.resizeForOverwrite(kWraps, ok); },
          +[](Ints&a, bool*ok) { a.appendAll(INT_MAX, a.data(), ok); }}) {
        auto array = Ints::of({1, 2});
        bool ok = true;
        grow(array, &ok);
        EXPECT_FALSE(ok);
        EXPECT_FALSE(array.isValid());
        array.setValid();
        EXPECT_THAT(array, ElementsAre(1, 2));
    }
}

TEST(Array, CapacityIsExactAndSpareRoomIsUsedWithoutAllocating)
{
    test::HeapProbe heap;
    Ints array(0);
    EXPECT_EQ(heap.allocations(), 0);

    array.reserve(10);
    for (int number = 0; number < 8; ++number)
        array.append(number);
    array.clear();
    EXPECT_NE(array.resizeForOverwrite(9), nullptr);
    EXPECT_TRUE(Ints(array).isShared());
    EXPECT_TRUE(array.isSafe());
    EXPECT_EQ(heap.allocations(), 1);

    array.reserve(0);
    EXPECT_EQ(array.capacity(), 9);
    array.append(1);
    EXPECT_EQ(array.capacity(), 10);
    array.resize(0);
    EXPECT_EQ(heap.liveBlocks(), 0);
}

TEST(Array, IsSearchedAndCombinedAsASet)
{
    auto const array = Ints::of({1, 1, 2, 4});
    EXPECT_EQ(array.indexOf(1, 1), 1);
    EXPECT_EQ(array.indexOf(4, 0, 3), -1);
    EXPECT_EQ(array.indexOf(4, 0, 99), 3);
    EXPECT_EQ(array.indexOf(1, 0, -2), -1);
    EXPECT_TRUE(array == Ints::of({1, 1, 2, 4}));
    EXPECT_TRUE(array != Ints::of({1, 1, 2}));

    EXPECT_THAT(array + Ints::of({2, 3, 3}), ElementsAre(1, 1, 2, 4, 3));
    EXPECT_THAT(array + 2 + 5, ElementsAre(1, 1, 2, 4, 5));
    EXPECT_THAT(array - Ints::of({2, 3}), ElementsAre(1, 1, 4));
    EXPECT_FALSE((array + Ints::sharedInvalid()).isValid());
    EXPECT_FALSE((array - Ints::sharedInvalid()).isValid());
    EXPECT_FALSE((Ints(array) += Ints::sharedInvalid()).isValid());
}

TEST(Array, ElementsAreAligned)
{
    Array<std::max_align_t> const array(1);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(array.data()) % alignof(std::max_align_t), 0U);
}

TEST(Array, ThreadsShareBodiesAndStatics)
{
    // The header lies directly before the elements.
    auto const emptyBody = [] {
        constexpr std::size_t kSize = sizeof(RefCountedArray<int>);
        return std::string(reinterpret_cast<char const*>(Ints().data()) - kSize, kSize);
    };
    std::string const untouched = emptyBody();
    auto const shared = Ints::of({1, 2, 3});

    std::vector<std::thread> threads;
    for (int id = 0; id < 4; ++id) {
        threads.emplace_back([id, &shared] {
            for (int round = 0; round < 1000; ++round) {
                Ints own = shared;
                own.set(0, id);
                Ints empty;
                empty.clear();
                empty.resizeForOverwrite(0);
                ASSERT_EQ(own[0], id);
                ASSERT_FALSE(Ints::sharedInvalid().isValid());
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_THAT(shared, ElementsAre(1, 2, 3));
    EXPECT_FALSE(shared.isShared());
    EXPECT_EQ(emptyBody(), untouched);
}

} // namespace
} // namespace velora::common

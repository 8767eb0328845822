#include "common/containers/HashTable.h"

#include "tests/support/Containers.h"
#include "tests/support/HeapProbe.h"
#include "tests/support/LogCapture.h"

#include <array>
#include <set>

namespace velora::common {
namespace {

String keyOf(int number)
{
    return String::format("key %d", number);
}

TEST(HashTable, FindsEveryKeyAfterGrowingAndReplacesValues)
{
    HashTable<String, int> table;
    for (int number = 0; number < 500; ++number)
        table.insert(keyOf(number), -1);
    for (int number = 0; number < 500; ++number)
        table.insert(keyOf(number), number);
    EXPECT_EQ(table.count(), 500);

    for (int number = 0; number < 500; ++number) {
        auto found = table.getFirst(keyOf(number));
        EXPECT_EQ(found.getKey(), keyOf(number));
        EXPECT_EQ(found.getValue(), number);
        EXPECT_FALSE(found.next());
    }

    auto const missing = table.getFirst("missing");
    EXPECT_FALSE(missing.isValid());
    EXPECT_FALSE(missing.getKey().isValid());
    EXPECT_EQ(missing.getValue(), 0);
}

TEST(HashTable, ErasingDuringAWalkVisitsEachEntryOnce)
{
    HashTable<String, int> table;
    for (int number = 0; number < 300; ++number)
        table.insert(keyOf(number), number);

    std::set<int> seen;
    for (auto position = table.getIterator(); position.isValid();) {
        EXPECT_TRUE(seen.insert(position.getValue()).second);
        if (position.getValue() % 3 != 0)
            table.erase(position);
        else
            position.next();
    }
    EXPECT_EQ(seen.size(), 300U);
    EXPECT_EQ(table.count(), 100);
    for (int number = 0; number < 300; ++number)
        EXPECT_EQ(table.contains(keyOf(number)), number % 3 == 0) << number;
}

TEST(HashTable, OnlyAnotherIteratorsEraseMakesAnIteratorStale)
{
    test::LogCapture log;
    std::array<int, 3> const objects{};
    HashTable<int const*, char const*> table;
    table.insert(&objects[0], "a");
    table.insert(&objects[1], "b");

    auto erasing = table.getIterator();
    auto walking = erasing;
    auto erasingLater = erasing;
    table.insert(&objects[2], "c");
    EXPECT_TRUE(walking.isValid());

    table.erase(erasing);
    EXPECT_TRUE(erasing.isValid());
    EXPECT_EQ(walking.getKey(), nullptr) << "its entry is freed";
    EXPECT_FALSE(walking.next());
    EXPECT_FALSE(walking.next());
    EXPECT_EQ(log.errors().size(), 1U);

    table.erase(erasingLater);
    EXPECT_EQ(table.count(), 2);
    EXPECT_EQ(log.errors().size(), 2U);
}

TEST(HashTable, KeepsItsEntriesWhenMemoryRunsOut)
{
    test::failEachAllocation([](test::HeapProbe& heap) {
        std::array<int, 12> const objects{};
        HashTable<int const*, int> table;
        EXPECT_EQ(table.isValid(), !heap.hasFailed());

        bool ok = true;
        int inserted = 0;
        for (int const& object : objects) {
            table.insert(&object, 1, &ok);
            inserted += ok ? 1 : 0;
        }
        EXPECT_EQ(ok, !heap.hasFailed());
        EXPECT_EQ(table.isValid(), ok);
        EXPECT_EQ(table.contains(&objects[0]), ok);
        EXPECT_EQ(table.getIterator().isValid(), ok);

        table.setValid();
        EXPECT_EQ(table.count(), inserted);
        for (int index = 0; index < 12; ++index)
            EXPECT_EQ(table.contains(&objects[index]), index < inserted);
    });
}

} // namespace
} // namespace velora::common

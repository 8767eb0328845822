/*
 * Checks the value rules of String: null makes an invalid string that spreads through
 * concatenation, copies keep their text when the original grows, and a bad number or a failed
 * allocation is reported without an exception.
 */
#include "common/text/String.h"

#include "tests/support/Containers.h"
#include "tests/support/HeapProbe.h"

namespace velora::common {
namespace {

TEST(String, MadeFromNullIsInvalidAndSpreads)
{
    String const none(nullptr);
    EXPECT_EQ(none.c_str(), nullptr);
    EXPECT_STREQ(none.printable(), "");
    EXPECT_NE(none, none);
    EXPECT_FALSE((String("a") + none).isValid());
    EXPECT_FALSE((none + "a").isValid());
    EXPECT_STREQ(String().c_str(), "");
}

TEST(String, AppendingLeavesCopiesAloneAndMayRepeatItself)
{
    String text = StringConst("ab");
    String const copy = text;
    // The left append runs first and makes "abab", so the pointer then names its last "b". That
    // argument lies inside the very buffer that the second append may have to grow.
    text.append(text).append(text.c_str() + 3);
    EXPECT_EQ(text, "ababb");
    EXPECT_EQ(copy, "ab");
}

TEST(String, IsSearchedCutAndParsed)
{
    String const path = String::format("%s:out:%d", "proc", 2);
    EXPECT_EQ(path.indexOf(":"), 4);
    EXPECT_EQ(path.indexOf(":", 5), 8);
    EXPECT_LT(path.indexOf("x"), 0);
    EXPECT_EQ(path.subString(0, 4), "proc");
    EXPECT_EQ(path.subString(5), "out:2");
    EXPECT_EQ(path.subString(99), "");

    EXPECT_EQ(String("-12").toInt(), -12);
    // Empty text, trailing characters and a number too big for int each give 0. `ok` starts as
    // true so that a missing report shows.
    for (char const* notAnInt : {"", "1x", "99999999999"}) {
        bool ok = true;
        EXPECT_EQ(String(notAnInt).toInt(&ok), 0);
        EXPECT_FALSE(ok) << notAnInt;
    }
}

TEST(String, TurnsInvalidWhenMemoryRunsOut)
{
    test::failEachAllocation([](test::HeapProbe& heap) {
        String const text = (String("a") + "b" + String::format("%d", 1)).subString(1);
        EXPECT_EQ(text.isValid(), !heap.hasFailed());
    });
}

} // namespace
} // namespace velora::common

#pragma once

#include <QTest>

#include <utility>

// What `read` gives once it equals `expected`, handling events meanwhile, or
// what it gives when `deadlineMs` have passed without (a ceiling for a loaded
// machine, not a wait). For a check that shows what came instead:
//   EXPECT_EQ(eventually([&] { return feed.count(); }, 3), 3);
// The toolkit's QTRY_ macros report to its own test runner only: under
// GoogleTest a failed one ends the case silently, as if it had passed.
template<typename Read, typename Expected>
auto eventually(Read &&read, const Expected &expected, int deadlineMs = 5000)
{
    (void)QTest::qWaitFor([&] { return read() == expected; }, deadlineMs);
    return read();
}

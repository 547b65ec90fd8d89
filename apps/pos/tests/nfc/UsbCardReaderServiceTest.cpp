/*
 * Sends synthetic key events to a window and checks which bursts of keys the service reports as
 * card ids and which key-downs it keeps from the screen. The fixture replaces the service's clock
 * with a counter in microseconds, so the gaps between keys are exact and do not depend on the
 * machine's speed. Keys go to the native window, an event filter on the widget behind it counts
 * the presses that got through, and a listener collects the ids. The last test leaves the fixture
 * out and types into a focused field on the real clock.
 */
#include "platform/i18n/LanguageCase.h"
#include "core/hardware/nfc/UsbCardReaderService.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

// One key of a synthetic burst: the key, the text it produces and the time
// since the previous key-down.
struct Key
{
    Qt::Key key;
    QString text;
    int gapMs = 30;
};

// Letters must be ASCII, because the key code is the upper-case letter's distance from 'A': 'c'
// gives Key_A + 2 = Key_C. The text keeps the case that was passed in, which is what the
// upper-casing tests rely on. A character that is no digit, letter or hyphen gets Key_Space but
// keeps its own text.
QList<Key> typed(const QString &chars, int gapMs = 30)
{
    QList<Key> keys;
    for (QChar c : chars) {
        const Qt::Key key = c.isDigit() ? Qt::Key(Qt::Key_0 + c.digitValue())
                : c.isLetter() ? Qt::Key(Qt::Key_A + (upperAscii(QString(c)).at(0).unicode() - 'A'))
                : c == QLatin1Char('-') ? Qt::Key_Minus
                                        : Qt::Key_Space;
        keys.append(Key{key, QString(c), gapMs});
    }
    return keys;
}

Key enter(int gapMs = 30, Qt::Key key = Qt::Key_Return)
{
    return Key{key, QStringLiteral("\r"), gapMs};
}

class UsbCardReaderTest : public ::testing::Test
{
protected:
    // The window has to be shown first: windowHandle(), which send() delivers to, is null until
    // the native window exists.
    void SetUp() override
    {
        m_window.installEventFilter(&m_widgetKeyPresses);
        m_window.resize(200, 100);
        m_window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
        // The lambda reads the member at each call, so a test moves the service's time just by
        // changing m_nowMicros.
        m_service.setClockForTests([this] { return m_nowMicros; });
        m_id = m_service.addListener([this](const QString &uid) { m_uids.append(uid); });
    }

    // Sends the keys to the window as the window system would, advancing the
    // clock by each key's gap. Returns whether each key-down was handled.
    QList<bool> send(const QList<Key> &keys)
    {
        QList<bool> handled;
        for (const Key &k : keys) {
            // The clock moves before the key-down, 30 ms being 30,000 µs. The first key's gap
            // therefore counts from the last key of the previous send(), so a burst can be split
            // over several calls.
            m_nowMicros += qint64(k.gapMs) * 1000;
            QKeyEvent press(QEvent::KeyPress, k.key, Qt::NoModifier, k.text);
            // The service's answer can't be read from sendEvent here, so it is inferred: if the
            // widget's count is unchanged after the press, the press was stopped at the window.
            const int before = m_widgetKeyPresses.count;
            QCoreApplication::sendEvent(m_window.windowHandle(), &press);
            handled.append(m_widgetKeyPresses.count == before);
            QKeyEvent release(QEvent::KeyRelease, k.key, Qt::NoModifier, k.text);
            QCoreApplication::sendEvent(m_window.windowHandle(), &release);
        }
        return handled;
    }

    // Counts the key presses that got past the window to the screen itself.
    struct KeyPressCounter : QObject
    {
        int count = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::KeyPress)
                ++count;
            // False lets the press go on to the widget; the filter only counts.
            return false;
        }
    };

    // Members are destroyed in reverse order, so the service goes before the window it listens to,
    // and this filter outlives the window.
    KeyPressCounter m_widgetKeyPresses;
    QWidget m_window;
    UsbCardReaderService m_service;
    UsbCardReaderService::ListenerId m_id = 0;
    qint64 m_nowMicros = 1'000'000'000;
    QStringList m_uids;
};

} // namespace

TEST_F(UsbCardReaderTest, BurstsBecomeUidsTypingDoesNot)
{
    struct Case
    {
        const char *name;
        QList<Key> keys;
        QStringList expected;
    };
    // The long gap lies before the third key, so "04" is dropped and only "A7" is left at the
    // Enter, too short for a card.
    QList<Key> gapInside = typed(QStringLiteral("04A7"));
    gapInside[2].gapMs = 150;
    QList<Key> exactly100 = typed(QStringLiteral("04A7"), 100);
    // Shift has no text and must neither join the burst nor empty it. From B to C 20 + 30 = 50 ms
    // pass, within the limit whether or not Shift restarts the gap.
    QList<Key> withShift = typed(QStringLiteral("AB"));
    withShift.append(Key{Qt::Key_Shift, QString(), 20});
    withShift.append(typed(QStringLiteral("CD")));
    // The cases pin both sides of each limit: gaps of 100 and 101 ms, lengths of 3 and 4, 20 and
    // 21. After the space in "ab c12" only "c12" remains, three characters, so nothing is
    // reported.
    const Case cases[] = {
            {"a fast burst ended by Enter",
             typed(QStringLiteral("04A7")) << enter(),
             {QStringLiteral("04A7")}},
            {"150 ms inside the burst drops the earlier keys", gapInside << enter(), {}},
            {"exactly 100 ms still belongs to the burst",
             exactly100 << enter(100),
             {QStringLiteral("04A7")}},
            {"a late Enter finds the buffer emptied",
             typed(QStringLiteral("04A7")) << enter(101),
             {}},
            {"lower case is emitted upper case",
             typed(QStringLiteral("ab12")) << enter(),
             {QStringLiteral("AB12")}},
            {"a space empties the buffer", typed(QStringLiteral("ab c12")) << enter(), {}},
            {"three characters are too few", typed(QStringLiteral("04A")) << enter(), {}},
            {"twenty characters are the most",
             typed(QStringLiteral("0123456789-ABCDEFGHI")) << enter(),
             {QStringLiteral("0123456789-ABCDEFGHI")}},
            {"a 21st character empties the buffer",
             typed(QStringLiteral("0123456789-ABCDEFGHIJ")) << enter(),
             {}},
            {"keys without a character are passed over",
             withShift << enter(),
             {QStringLiteral("ABCD")}},
            {"the keypad Enter ends a card too",
             typed(QStringLiteral("9F00")) << enter(30, Qt::Key_Enter),
             {QStringLiteral("9F00")}},
            {"two cards back to back",
             typed(QStringLiteral("1111")) << enter() << typed(QStringLiteral("2222")) << enter(),
             {QStringLiteral("1111"), QStringLiteral("2222")}},
            {"a person typing slowly", typed(QStringLiteral("1234"), 250) << enter(250), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_uids.clear();
        // One second is far beyond the 100 ms limit, so characters left over from one case can't
        // join the next.
        m_nowMicros += 1'000'000; // a pause between cases
        send(c.keys);
        EXPECT_EQ(m_uids, c.expected);
    }
}

TEST_F(UsbCardReaderTest, OnlyTheEnterThatEndsACardIsConsumed)
{
    // The character keys go through even when they turn out to belong to a card; only the Enter is
    // held back, and only after at least four characters.
    EXPECT_EQ(send(typed(QStringLiteral("04A")) << enter()),
              QList<bool>({false, false, false, false}));
    m_nowMicros += 1'000'000;
    EXPECT_EQ(send(typed(QStringLiteral("04A7")) << enter()),
              QList<bool>({false, false, false, false, true}));
}

TEST_F(UsbCardReaderTest, RepeatsAndReleasesAreIgnored)
{
    // The last argument marks the event as an auto-repeat. It falls inside the burst, so a counted
    // repeat would give "ABXCD".
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"), true);
    send(typed(QStringLiteral("AB")));
    m_nowMicros += 20'000;
    QCoreApplication::sendEvent(m_window.windowHandle(), &repeat);
    send(typed(QStringLiteral("CD")) << enter());
    EXPECT_EQ(m_uids, QStringList{QStringLiteral("ABCD")});
}

TEST_F(UsbCardReaderTest, ListenersInOrderAFailingOneDoesNotStopTheOthers)
{
    QStringList calls;
    // Zero means not added yet, so the second card does not add another late listener.
    UsbCardReaderService::ListenerId late = 0;
    m_service.addListener([&](const QString &) {
        calls << QStringLiteral("throws");
        throw std::runtime_error("listener broke");
    });
    m_service.addListener([&](const QString &uid) {
        calls << QStringLiteral("adds-late:") + uid;
        // Added during a card: called from the next card on.
        if (!late)
            late = m_service.addListener([&](const QString &) { calls << QStringLiteral("late"); });
    });
    send(typed(QStringLiteral("AAAA")) << enter());
    EXPECT_EQ(m_uids, QStringList{QStringLiteral("AAAA")});
    EXPECT_EQ(calls, QStringList({QStringLiteral("throws"), QStringLiteral("adds-late:AAAA")}));

    calls.clear();
    m_nowMicros += 1'000'000;
    send(typed(QStringLiteral("BBBB")) << enter());
    EXPECT_EQ(calls,
              QStringList({QStringLiteral("throws"), QStringLiteral("adds-late:BBBB"),
                           QStringLiteral("late")}));
}

TEST_F(UsbCardReaderTest, TheSameFunctionAddedTwiceIsCalledTwiceUntilRemoved)
{
    int count = 0;
    auto listener = [&](const QString &) { ++count; };
    // Each addition has its own id, so removing the first leaves the second in place: two calls
    // for the first card and one for the next make 3.
    const auto first = m_service.addListener(listener);
    m_service.addListener(listener);
    send(typed(QStringLiteral("CAFE")) << enter());
    EXPECT_EQ(count, 2);
    m_service.removeListener(first);
    m_nowMicros += 1'000'000;
    send(typed(QStringLiteral("CAFE")) << enter());
    EXPECT_EQ(count, 3);
}

TEST_F(UsbCardReaderTest, LastRemovalDetachesAndForgetsTheHalfReadCard)
{
    send(typed(QStringLiteral("04A")));
    m_service.removeListener(m_id);
    EXPECT_FALSE(m_service.isAttached());

    // Detached: keys no longer reach the service, and Enter is never consumed.
    EXPECT_EQ(send(typed(QStringLiteral("7")) << enter()), QList<bool>({false, false}));

    m_id = m_service.addListener([this](const QString &uid) { m_uids.append(uid); });
    EXPECT_TRUE(m_service.isAttached());
    // The clock shows that the timeout is not what empties the buffer: from the "A" to this "7"
    // only 30 + 30 + 30 = 90 ms pass. A buffer kept across the detaching would still be valid and
    // give "04A7".
    send(typed(QStringLiteral("7")) << enter(10));
    EXPECT_TRUE(m_uids.isEmpty()) << "the characters typed before detaching must be gone";
}

// The real delivery path: the window system's key events reach the window and
// then the focused field. Each key must count once, the field keeps receiving
// what a person types, and the Enter of a card never reaches it.
TEST(UsbCardReaderDelivery, CardEnterNeverReachesTheFocusedField)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *field = new QLineEdit(&window);
    layout->addWidget(field);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }));

    UsbCardReaderService service; // real clock: the test types far faster than 100 ms per key
    QStringList uids;
    const auto id = service.addListener([&](const QString &uid) { uids << uid; });
    int returns = 0;
    QObject::connect(field, &QLineEdit::returnPressed, [&] { ++returns; });

    // The lower-case 'a' tells the two receivers apart: the id comes out as "04A7" while the field
    // holds "04a7" as typed.
    for (char c : {'0', '4', 'a', '7'})
        QTest::keyClick(window.windowHandle(), c);
    QTest::keyClick(window.windowHandle(), Qt::Key_Return);
    EXPECT_EQ(uids, QStringList{QStringLiteral("04A7")});
    EXPECT_EQ(returns, 0);
    EXPECT_EQ(field->text(), QStringLiteral("04a7"));

    // One character is too short for a card, so this Enter must reach the field and raise
    // returnPressed once.
    QTest::keyClick(window.windowHandle(), 'x');
    QTest::keyClick(window.windowHandle(), Qt::Key_Return);
    EXPECT_EQ(returns, 1) << "an Enter that ends no card goes on to the field";
    service.removeListener(id);
}

#include "core/hardware/nfc/NfcService.h"
#include "core/hardware/nfc/PcscNfcReader.h"
#include "core/hardware/nfc/ScriptedNfcReader.h"

#include <QElapsedTimer>
#include <QTest>

#include <QCoroTask>

#include <gtest/gtest.h>

using namespace velmora::pos;

using namespace std::chrono_literals;

namespace {

// What a listener of one poll stream saw.
struct StreamLog
{
    QList<NfcEvent> events;
    bool ended = false;
    QObject context; // disconnects the listeners when the log goes away

    void listen(NfcEventStream *stream)
    {
        QObject::connect(stream, &NfcEventStream::cardEvent, &context,
                         [this](const NfcEvent &e) { events.append(e); });
        QObject::connect(stream, &NfcEventStream::finished, &context, [this] { ended = true; });
    }
    QStringList cards() const
    {
        QStringList uids;
        for (const NfcEvent &e : events)
            if (e.card)
                uids << e.card->uid;
        return uids;
    }
    int unavailable() const
    {
        return int(std::count_if(events.begin(), events.end(),
                                 [](const NfcEvent &e) { return e.unavailable; }));
    }
    QStringList errors() const
    {
        QStringList texts;
        for (const NfcEvent &e : events)
            if (e.error)
                texts << *e.error;
        return texts;
    }
};

// The poll loop's pauses shrunk 20-fold, keeping their proportions.
NfcTimings fastTimings()
{
    NfcTimings t;
    t.pollWindow = 250ms;
    t.afterCard = 100ms;
    t.unavailableRetry = 100ms;
    t.betweenPolls = 25ms;
    t.readOnceTimeout = 150ms;
    return t;
}

class NfcServiceTest : public ::testing::Test
{
protected:
    NfcServiceTest()
    {
        auto reader = std::make_unique<ScriptedNfcReader>();
        m_reader = reader.get();
        m_service = std::make_unique<NfcService>(std::move(reader), fastTimings());
    }
    ~NfcServiceTest() override
    {
        m_service->stopPolling();
        m_service.reset();
        // A poll loop caught in a pause sees the service gone when it wakes and
        // ends; let it, so nothing of it outlives the test.
        QTest::qWait(300);
    }

    ScriptedNfcReader *m_reader = nullptr;
    std::unique_ptr<NfcService> m_service;
};

} // namespace

TEST_F(NfcServiceTest, WithoutAReaderTheStreamOnlyReportsUnavailable)
{
    m_reader->setAvailable(false);
    StreamLog log;
    log.listen(m_service->startPolling());
    QTest::qWait(560);
    // One report per 100 ms pause: about five, nothing else, and no poll at all.
    EXPECT_GE(log.unavailable(), 4);
    EXPECT_LE(log.unavailable(), 7);
    EXPECT_EQ(log.events.size(), log.unavailable());
    EXPECT_EQ(m_reader->pollCount(), 0);
}

TEST_F(NfcServiceTest, AFailingAvailabilityQueryCountsAsUnavailable)
{
    m_reader->setAvailabilityFails(true);
    EXPECT_FALSE(QCoro::waitFor(m_service->isAvailable()));
    m_reader->setAvailabilityFails(false);
    EXPECT_TRUE(QCoro::waitFor(m_service->isAvailable()));
}

TEST_F(NfcServiceTest, CardsErrorsAndQuietTimeouts)
{
    StreamLog log;
    log.listen(m_service->startPolling());
    m_reader->queueCard(QStringLiteral("04a7ff"));
    m_reader->queueError(QStringLiteral("Timeout while waiting"));
    m_reader->queueError(QStringLiteral("Reader unplugged"));
    m_reader->queueCard(QStringLiteral("0BEEF1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.cards().size() == 2; }, 3000));
    EXPECT_EQ(log.cards(), QStringList({QStringLiteral("04A7FF"), QStringLiteral("0BEEF1")}));
    EXPECT_EQ(log.errors(), QStringList{QStringLiteral("Reader unplugged")})
            << "a time-out is the normal end of a poll";
    EXPECT_EQ(log.unavailable(), 0);
    EXPECT_GE(m_reader->finishCount(), m_reader->pollCount()) << "every poll's session is finished";
}

TEST_F(NfcServiceTest, ACardHeldStillIsReportedOncePerPause)
{
    m_reader->holdCard(QStringLiteral("HELD01"));
    StreamLog log;
    log.listen(m_service->startPolling());
    QTest::qWait(650);
    // A card held still comes again after each 100 ms pause plus the 25 ms gap:
    // about five times in 650 ms, never once per poll of the reader's speed.
    EXPECT_GE(log.cards().size(), 3);
    EXPECT_LE(log.cards().size(), 7);
}

TEST_F(NfcServiceTest, StopEndsTheStreamAndThePolling)
{
    StreamLog log;
    log.listen(m_service->startPolling());
    QTest::qWait(50);
    m_service->stopPolling();
    EXPECT_TRUE(log.ended);
    EXPECT_FALSE(m_service->isPolling());

    // A card shown after the stop reaches nobody, and the loop ends after the
    // poll already under way.
    m_reader->queueCard(QStringLiteral("AFTER1"));
    QTest::qWait(400);
    EXPECT_TRUE(log.cards().isEmpty());
    const int polls = m_reader->pollCount();
    QTest::qWait(400);
    EXPECT_EQ(m_reader->pollCount(), polls);

    m_service->stopPolling(); // again, harmless
}

TEST_F(NfcServiceTest, AStopEndsOnlyTheStreamCurrentWhenItWasCalled)
{
    StreamLog first;
    first.listen(m_service->startPolling());
    m_service->stopPolling();
    StreamLog second;
    second.listen(m_service->startPolling()); // the earlier loop is still in its poll
    EXPECT_TRUE(first.ended);
    EXPECT_FALSE(second.ended);

    m_reader->queueCard(QStringLiteral("C0FFEE"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !second.cards().isEmpty(); }, 2000));
    EXPECT_EQ(second.cards(), QStringList{QStringLiteral("C0FFEE")});
    EXPECT_TRUE(first.cards().isEmpty());

    // Restarting while polling replaces the stream and ends the earlier one.
    StreamLog third;
    third.listen(m_service->startPolling());
    EXPECT_TRUE(second.ended);
    m_reader->queueCard(QStringLiteral("D00D"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !third.cards().isEmpty(); }, 2000));
    EXPECT_EQ(second.cards().size(), 1);
}

TEST_F(NfcServiceTest, ReadOnceGivesTheCardOrNothing)
{
    m_reader->queueCard(QStringLiteral("ab12cd"));
    const auto card = QCoro::waitFor(m_service->readOnce());
    ASSERT_TRUE(card.has_value());
    EXPECT_EQ(card->uid, QStringLiteral("AB12CD"));

    EXPECT_FALSE(QCoro::waitFor(m_service->readOnce()).has_value()) << "time-out";
    m_reader->queueError(QStringLiteral("Card removed too early"));
    EXPECT_FALSE(QCoro::waitFor(m_service->readOnce()).has_value()) << "read failure";
    EXPECT_EQ(m_reader->finishCount(), 3);
}

TEST(NfcServiceShutdown, DestroyingTheServiceDoesNotWaitOutAPoll)
{
    auto reader = std::make_unique<ScriptedNfcReader>();
    auto service = std::make_unique<NfcService>(std::move(reader)); // real 5 s poll window
    StreamLog log;
    log.listen(service->startPolling());
    QTest::qWait(100);
    QElapsedTimer clock;
    clock.start();
    service.reset();
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_TRUE(log.ended);
    QTest::qWait(50); // the suspended loop wakes up to a destroyed service and ends quietly
}

// Without pcscd or a reader (as on the build machines) the PC/SC reader is
// simply unavailable, and a poll fails with an error instead of crashing.
TEST(PcscNfcReader, NoServiceOrReaderIsUnavailable)
{
    PcscNfcReader reader;
    if (reader.isAvailable())
        GTEST_SKIP() << "a card reader is attached to this machine";
    EXPECT_THROW(reader.poll(100ms), NfcReaderError);
    EXPECT_NO_THROW(reader.finish());

    NfcService service(std::make_unique<PcscNfcReader>());
    EXPECT_FALSE(QCoro::waitFor(service.isAvailable()));
    EXPECT_FALSE(QCoro::waitFor(service.readOnce()).has_value());
}

#include "core/board/AudioAlert.h"

#include "ChildTempFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSoundEffect>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cstdlib>
#include <functional>

#include <gtest/gtest.h>

// The new-order sound through a private PulseAudio server whose only output
// is a null sink; what reached the sink is read from its monitor. The sound
// system is chosen when a program first plays, so each case runs in a child
// of this test program with PULSE_SERVER set.
namespace {

const char *kChildMarker = "VELMORA_KDS_AUDIO_CHILD";

bool insideAudioChild()
{
    return qEnvironmentVariableIsSet(kChildMarker);
}

// A private server in its own runtime folder, stopped when the object goes.
class PrivatePulseAudio
{
public:
    PrivatePulseAudio()
    {
        const QString pulseaudio = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        if (pulseaudio.isEmpty() || !m_runtime.isValid())
            return;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        env.insert(QStringLiteral("HOME"), m_runtime.path());
        m_server.setProcessEnvironment(env);
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        m_server.start(pulseaudio,
                       {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                        QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--disable-shm=yes"),
                        QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=test"),
                        QStringLiteral("-L"),
                        QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=")
                                + socketPath()});
        m_ready = QTest::qWaitFor([&] { return QFile::exists(socketPath()); }, 15000);
    }
    ~PrivatePulseAudio()
    {
        m_server.terminate();
        if (!m_server.waitForFinished(5000)) {
            m_server.kill();
            m_server.waitForFinished(5000);
        }
    }
    bool ready() const { return m_ready; }
    QString socketPath() const { return m_runtime.filePath(QStringLiteral("native")); }
    QString address() const { return QStringLiteral("unix:") + socketPath(); }

private:
    QTemporaryDir m_runtime;
    QProcess m_server;
    bool m_ready = false;
};

// Runs one child case with the sound system at `pulseServer`; its exit code.
int runChild(const QString &testCase, const QString &pulseServer)
{
    const ChildTempFolder temp;
    QProcessEnvironment env = temp.environment();
    env.insert(QString::fromLatin1(kChildMarker), QStringLiteral("1"));
    env.insert(QStringLiteral("PULSE_SERVER"), pulseServer);
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=KdsAudioChild.") + testCase});
    child.waitForFinished(60000);
    if (child.exitCode() != 0)
        ADD_FAILURE() << child.readAll().toStdString();
    return child.exitCode();
}

// The loudest sample of 16-bit mono audio.
int peakOf(const QByteArray &pcm)
{
    int peak = 0;
    for (qsizetype i = 0; i + 1 < pcm.size(); i += 2)
        peak = std::max(peak, std::abs(int(qFromLittleEndian<qint16>(pcm.constData() + i))));
    return peak;
}

// What the null sink played while `play` ran. parec writes to a file, so a
// recording is never held up by a pipe nobody reads while the child plays.
QByteArray recorded(const PrivatePulseAudio &pulse, const std::function<void()> &play)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("monitor.raw"));
    QProcess parec;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_SERVER"), pulse.address());
    parec.setProcessEnvironment(env);
    parec.setStandardOutputFile(file);
    parec.start(QStringLiteral("parec"),
                // Without a short latency parec holds seconds of audio and a
                // stop loses them.
                {QStringLiteral("--latency-msec=20"), QStringLiteral("-d"),
                 QStringLiteral("test.monitor"), QStringLiteral("--raw"),
                 QStringLiteral("--format=s16le"), QStringLiteral("--rate=22050"),
                 QStringLiteral("--channels=1")});
    parec.waitForStarted(10000);
    // Recording has begun once the monitor's silence arrives.
    (void)QTest::qWaitFor([&] { return QFileInfo(file).size() > 4096; }, 10000);
    play();
    QTest::qWait(500);
    parec.terminate();
    parec.waitForFinished(5000);
    QFile raw(file);
    return raw.open(QIODevice::ReadOnly) ? raw.readAll() : QByteArray();
}

TEST(KdsAudioAlert, ANewOrderSoundsThroughTheOutputAndNotWhenOff)
{
    if (insideAudioChild())
        GTEST_SKIP() << "the outer case";
    if (QStandardPaths::findExecutable(QStringLiteral("parec")).isEmpty())
        GTEST_SKIP() << "pulseaudio-utils is not installed";
    PrivatePulseAudio pulse;
    ASSERT_TRUE(pulse.ready()) << "the private PulseAudio server did not start";

    const QByteArray sounded =
            recorded(pulse, [&] { EXPECT_EQ(runChild("Plays", pulse.address()), 0); });
    EXPECT_GT(peakOf(sounded), 2000) << sounded.size() << " bytes recorded";
    const QByteArray silent =
            recorded(pulse, [&] { EXPECT_EQ(runChild("PlaysWithSoundOff", pulse.address()), 0); });
    EXPECT_LT(peakOf(silent), 50);
}

TEST(KdsAudioAlert, WithoutASoundServerItIsQuietAndFailsNothing)
{
    if (insideAudioChild())
        GTEST_SKIP() << "the outer case";
    QTemporaryDir nowhere;
    EXPECT_EQ(runChild("Plays", QStringLiteral("unix:") + nowhere.filePath("none")), 0);
}

// The child cases: play once (or with the sound off) and give the sound time.
TEST(KdsAudioChild, Plays)
{
    if (!insideAudioChild())
        GTEST_SKIP() << "runs in the child started by KdsAudioAlert";
    int fallbacks = 0;
    velmora::kds::AudioAlert alert([&] { ++fallbacks; });
    QTest::qWait(300);
    alert.playNewOrder();
    QTest::qWait(900);
    EXPECT_EQ(alert.played(), 1);
}

TEST(KdsAudioChild, PlaysWithSoundOff)
{
    if (!insideAudioChild())
        GTEST_SKIP() << "runs in the child started by KdsAudioAlert";
    int fallbacks = 0;
    velmora::kds::AudioAlert alert([&] { ++fallbacks; });
    alert.setEnabled(false);
    QTest::qWait(300);
    alert.playNewOrder();
    QTest::qWait(900);
    EXPECT_EQ(alert.played(), 0);
    EXPECT_EQ(fallbacks, 0);
}

TEST(KdsAudioAlertFallback, ASoundThatCannotLoadFallsBackForTheRestOfTheRun)
{
    if (insideAudioChild())
        GTEST_SKIP() << "the outer case";
    int fallbacks = 0;
    velmora::kds::AudioAlert alert([&] { ++fallbacks; },
                                   QUrl(QStringLiteral("qrc:/sounds/missing.wav")));
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                alert.playNewOrder();
                return alert.usesFallback();
            },
            5000));
    const int before = fallbacks;
    alert.playNewOrder();
    alert.playNewOrder();
    EXPECT_EQ(fallbacks, before + 2);
}

// The sound loads and plays on a thread of its own, so an order that comes
// before its load has failed must still be heard, through the fallback.
TEST(KdsAudioAlertFallback, AnOrderDuringAFailingLoadIsStillHeard)
{
    if (insideAudioChild())
        GTEST_SKIP() << "the outer case";
    int fallbacks = 0;
    // A source of its own: the toolkit keeps a failed sound and never reports
    // its failure to a second player of the same source.
    velmora::kds::AudioAlert alert([&] { ++fallbacks; },
                                   QUrl(QStringLiteral("qrc:/sounds/missing-while-playing.wav")));
    alert.playNewOrder();
    ASSERT_TRUE(QTest::qWaitFor([&] { return alert.usesFallback() && fallbacks == 1; }, 5000))
            << fallbacks << " fallbacks";
    alert.setEnabled(false);
    alert.playNewOrder();
    QCoreApplication::processEvents();
    EXPECT_EQ(fallbacks, 1);
}

} // namespace

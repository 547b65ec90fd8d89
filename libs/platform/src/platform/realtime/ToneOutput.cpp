/*
 * Synthesises alert tones as PCM and plays them through the default audio output. ToneOutput::play
 * only queues a call; the worker's thread then finds the device, builds the samples and starts a
 * sink, whose state change later frees sink and buffer. The destructor ends that thread's event
 * loop and waits for it.
 */
#include "platform/realtime/ToneOutput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velmora::platform {

namespace {

// Fades at each step's ends; shorter steps fade over a quarter of their length.
constexpr int kFadeMs = 5;
// Half the 16-bit peak, about 16383, so a rounded sample always fits qint16.
constexpr double kAmplitude = 0.5 * 32767;

} // namespace

QList<ToneStep> toneSequence(AlertTones::Tone tone)
{
    switch (tone) {
    case AlertTones::Tone::order: return {{880, 200}, {1100, 160}};
    case AlertTones::Tone::bill: return {{700, 140}, {950, 140}, {1250, 220}};
    case AlertTones::Tone::manager: return {{600, 180}, {1200, 180}, {600, 180}, {1200, 260}};
    }
    return {};
}

QByteArray synthesizeTones(const QList<ToneStep> &steps, int sampleRate)
{
    QByteArray pcm;
    for (const ToneStep &step : steps) {
        // Widened to 64 bits before multiplying. 200 ms at 22050 Hz gives 4410 samples; a negative
        // length gives none.
        const qint64 count = qint64(std::max(step.durationMs, 0)) * sampleRate / 1000;
        // At 22050 Hz the 5 ms fade is 110 samples, but a step of 100 samples fades over 25.
        const qint64 fade = std::min<qint64>(qint64(kFadeMs) * sampleRate / 1000,
                                             std::max<qint64>(count / 4, 1));
        const qsizetype start = pcm.size();
        pcm.resize(start + count * 2);
        auto *out = reinterpret_cast<uchar *>(pcm.data() + start);
        for (qint64 i = 0; i < count; ++i) {
            double gain = 1.0;
            if (i < fade)
                gain = double(i) / fade;
            else if (count - 1 - i < fade)
                gain = double(count - 1 - i) / fade;
            const double phase = 2 * std::numbers::pi * step.frequencyHz * double(i) / sampleRate;
            const auto sample = qint16(std::lround(kAmplitude * gain * std::sin(phase)));
            qToLittleEndian<qint16>(sample, out + i * 2);
        }
    }
    return pcm;
}

// Plays on the thread it lives in; each sequence has its own sink, so two
// may sound over each other.
class ToneWorker : public QObject
{
public:
    void play(AlertTones::Tone tone)
    {
        // Looked up for each tone, so a new default output is used from the next tone on.
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull())
            return;
        QAudioFormat format;
        format.setSampleRate(ToneOutput::kSampleRate);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        if (!device.isFormatSupported(format))
            return;

        auto *buffer = new QBuffer(this);
        buffer->setData(synthesizeTones(toneSequence(tone), ToneOutput::kSampleRate));
        buffer->open(QIODevice::ReadOnly);
        auto *sink = new QAudioSink(device, format, this);
        connect(sink, &QAudioSink::stateChanged, this, [sink, buffer](QAudio::State state) {
            // Played to the end, or the device failed: either way it is over.
            if (state == QAudio::IdleState || state == QAudio::StoppedState) {
                // Disconnected first, because stop can change the state and run this handler
                // again. Deletion is deferred since the sink is still emitting the signal being
                // handled.
                sink->disconnect();
                sink->stop();
                sink->deleteLater();
                buffer->deleteLater();
            }
        });
        sink->start(buffer);
    }
};

ToneOutput::ToneOutput()
{
    m_thread.setObjectName(QStringLiteral("tones"));
    // Made without a parent, as Qt cannot move an object that has one to another thread.
    m_worker = new ToneWorker;
    m_worker->moveToThread(&m_thread);
    // Qt still handles deferred deletions as a thread finishes, so the worker is deleted there,
    // with any sinks and buffers it still owns.
    QObject::connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
}

ToneOutput::~ToneOutput()
{
    m_thread.quit();
    m_thread.wait();
}

void ToneOutput::play(AlertTones::Tone tone)
{
    QMetaObject::invokeMethod(
            m_worker, [worker = m_worker, tone] { worker->play(tone); }, Qt::QueuedConnection);
}

} // namespace velmora::platform

#pragma once

#include "platform/realtime/AlertTones.h"

#include <QByteArray>
#include <QList>
#include <QThread>

#include <memory>

namespace velmora::platform {

// One step of a tone sequence.
struct ToneStep
{
    int frequencyHz = 0;
    int durationMs = 0;
};

// The sequence each alert tone plays.
QList<ToneStep> toneSequence(AlertTones::Tone tone);

// The steps as 16-bit signed little-endian mono PCM at `sampleRate`: a sine
// per step, durationMs × sampleRate / 1000 samples long, each faded in and out
// over a few milliseconds so the joins do not click.
QByteArray synthesizeTones(const QList<ToneStep> &steps, int sampleRate);

class ToneWorker;

// The program's tone output: each tone is synthesised and played through the
// default audio output on a worker thread of its own; the caller never waits.
// Without an audio output device (or one that cannot play the format) the
// tones are quiet and nothing is reported.
class ToneOutput final : public AlertTones
{
public:
    static constexpr int kSampleRate = 22050;

    ToneOutput();
    ~ToneOutput() override;
    ToneOutput(const ToneOutput &) = delete;
    ToneOutput &operator=(const ToneOutput &) = delete;

    void play(AlertTones::Tone tone) override;

private:
    QThread m_thread;
    ToneWorker *m_worker = nullptr; // lives in m_thread; deleted when it ends
};

} // namespace velmora::platform

// The alert tones as samples: their length, their pitch and no clicks.
#include "platform/realtime/ToneOutput.h"

#include <QElapsedTimer>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace velmora::platform;

namespace {

// Reads the bytes as 16-bit little-endian samples whatever the byte order of the machine. The i +
// 1 bound leaves out an odd last byte instead of reading past the end.
QList<qint16> samplesOf(const QByteArray &pcm)
{
    QList<qint16> samples;
    for (qsizetype i = 0; i + 1 < pcm.size(); i += 2)
        samples.append(qFromLittleEndian<qint16>(pcm.constData() + i));
    return samples;
}

// Upward zero crossings: about one per period.
int crossings(const QList<qint16> &samples)
{
    // A tone that starts at zero and rises has no negative sample before it, so its first period
    // is not counted. The pitch check therefore allows a difference of 2.
    int count = 0;
    for (qsizetype i = 1; i < samples.size(); ++i)
        if (samples[i - 1] < 0 && samples[i] >= 0)
            ++count;
    return count;
}

TEST(ToneSynthesisTest, EachStepLastsItsTimeAtItsPitch)
{
    struct Case
    {
        ToneStep step;
        int rate;
    };
    // The first case, 880 Hz for 200 ms at 22050 samples a second, must give 4410 samples and
    // about 176 crossings. The three rates differ, so a length or pitch tied to one fixed rate
    // would show up.
    for (const Case &c :
         {Case{{880, 200}, 22050}, Case{{1250, 220}, 44100}, Case{{600, 180}, 8000}}) {
        SCOPED_TRACE(c.step.frequencyHz);
        const QList<qint16> samples = samplesOf(synthesizeTones({c.step}, c.rate));
        EXPECT_EQ(samples.size(), qint64(c.step.durationMs) * c.rate / 1000);
        const double expected = c.step.frequencyHz * c.step.durationMs / 1000.0;
        EXPECT_NEAR(crossings(samples), expected, 2);
        const auto loudest = *std::max_element(samples.cbegin(), samples.cend());
        EXPECT_GT(loudest, 8000); // clearly audible
    }
}

TEST(ToneSynthesisTest, StepsStartAndEndSilentSoTheJoinsDoNotClick)
{
    const QList<ToneStep> steps = toneSequence(AlertTones::Tone::manager);
    ASSERT_EQ(steps.size(), 4);
    const int rate = ToneOutput::kSampleRate;
    const QList<qint16> samples = samplesOf(synthesizeTones(steps, rate));
    // Walks the joined samples step by step: start is the first sample of the current step, and
    // the first and last samples of each must be close to zero on a scale that reaches 32767.
    qsizetype start = 0;
    for (const ToneStep &step : steps) {
        const qsizetype count = qsizetype(step.durationMs) * rate / 1000;
        EXPECT_LT(std::abs(samples[start]), 200);
        EXPECT_LT(std::abs(samples[start + count - 1]), 200);
        start += count;
    }
    // The step lengths add up to the whole, so no samples lie between the steps or after the last
    // one.
    EXPECT_EQ(start, samples.size());
    // No jump between neighbours larger than a full-scale sine allows.
    for (qsizetype i = 1; i < samples.size(); ++i)
        ASSERT_LT(std::abs(samples[i] - samples[i - 1]), 6000) << i;
}

TEST(ToneSynthesisTest, PlayingReturnsAtOnceWithOrWithoutAnAudioDevice)
{
    QElapsedTimer timer;
    timer.start();
    {
        ToneOutput output;
        for (int i = 0; i < 3; ++i)
            output.play(AlertTones::Tone::manager); // 0.8 s each, had they blocked
        // Read before the output is destroyed, so the time its destructor takes does not count.
        // Three blocking calls would need about 2.4 s, far above this limit.
        EXPECT_LT(timer.elapsed(), 500);
    } // ends cleanly with tones possibly still sounding
}

} // namespace

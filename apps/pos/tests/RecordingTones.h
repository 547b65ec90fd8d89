/*
 * Collects the alert tones in playing order, registering itself as the sink when built and
 * clearing the sink when destroyed, so tests can inspect them.
 */
#pragma once

#include "core/realtime/AlertTones.h"

#include <QList>

// Records the alert tones played while it lives.
class RecordingTones final : public AlertTones::Sink
{
public:
    RecordingTones() { AlertTones::setSink(this); }
    ~RecordingTones() override { AlertTones::setSink(nullptr); }
    RecordingTones(const RecordingTones &) = delete;
    RecordingTones &operator=(const RecordingTones &) = delete;

    void play(AlertTones::Tone tone) override { played.append(tone); }

    QList<AlertTones::Tone> played;
};

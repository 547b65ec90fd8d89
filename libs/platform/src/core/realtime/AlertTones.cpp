/*
 * Forwards a chosen tone to one process-wide sink; with no sink set, the request is dropped
 * without an error.
 */
#include "core/realtime/AlertTones.h"

namespace {
AlertTones::Sink *g_sink = nullptr;

void play(AlertTones::Tone tone)
{
    if (g_sink)
        g_sink->play(tone);
}
} // namespace

void AlertTones::playAlert()
{
    play(Tone::order);
}
void AlertTones::playAlertBill()
{
    play(Tone::bill);
}
void AlertTones::playAlertManager()
{
    play(Tone::manager);
}
void AlertTones::setSink(Sink *sink)
{
    g_sink = sink;
}

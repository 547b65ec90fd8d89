#pragma once

namespace velmora::platform {

// The alert tones of the terminal (the kitchen display plays `order` when its
// own sound cannot play). Playing starts a tone and returns at once; nothing
// waits for it and a failure is silent. The program's owner makes the audio
// output and hands it to the services that sound tones through their
// constructors; tests hand them a recording one, and a service made without
// audio gets QuietTones.
class AlertTones
{
public:
    enum class Tone { order, bill, manager };

    virtual ~AlertTones() = default;
    virtual void play(Tone tone) = 0;

    // An incoming order, lines about to print, a printed cancellation chit, a
    // low-stock warning, the optional beep after a receipt.
    void playAlert() { play(Tone::order); }
    void playAlertBill() { play(Tone::bill); }
    void playAlertManager() { play(Tone::manager); }
};

// Tones that sound nowhere.
class QuietTones final : public AlertTones
{
public:
    void play(Tone) override { }
};

} // namespace velmora::platform

#pragma once

// The alert tones of the terminal (the kitchen display plays `order` when its
// own sound cannot play). Playing starts a tone and returns at
// once; nothing waits for it and a failure is silent. Until a sink is
// installed (the program's audio output, or a recording fake in tests) the
// tones are quiet.
class AlertTones
{
public:
    enum class Tone { order, bill, manager };

    // An incoming order, lines about to print, a printed cancellation chit, a
    // low-stock warning, the optional beep after a receipt.
    static void playAlert();
    static void playAlertBill();
    static void playAlertManager();

    class Sink
    {
    public:
        virtual ~Sink() = default;
        virtual void play(Tone tone) = 0;
    };
    // Not owned; nullptr makes the tones quiet again.
    static void setSink(Sink *sink);
};

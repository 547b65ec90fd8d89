#pragma once

#include <QString>

#include <chrono>
#include <stdexcept>

namespace velmora::pos {

// A failure of the NFC reader. A poll that ends without a card throws one whose
// text contains "Timeout"; callers treat that as the normal, quiet outcome.
class NfcReaderError : public std::runtime_error
{
public:
    explicit NfcReaderError(const QString &text)
        : std::runtime_error(text.toStdString())
    {
    }
    QString text() const { return QString::fromStdString(what()); }
};

// The platform's NFC reader as NfcService sees it. Every call but interrupt()
// blocks, so NfcService makes them on its own reader thread, one at a time.
class NfcReader
{
public:
    virtual ~NfcReader() = default;

    // Whether a reader is attached and usable now. May throw.
    virtual bool isAvailable() = 0;

    // Waits up to timeout for a card and gives its identifier (any case).
    // Throws NfcReaderError; the time-out's text contains "Timeout".
    virtual QString poll(std::chrono::milliseconds timeout) = 0;

    // Ends the reader session left by poll (the card connection and the like).
    // May throw; callers ignore the failure.
    virtual void finish() = 0;

    // Thread-safe: makes a poll under way return soon. Used when the program
    // shuts down so it does not wait out a poll window.
    virtual void interrupt() { }
};

} // namespace velmora::pos

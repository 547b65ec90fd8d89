#pragma once

#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

namespace velmora::uikit {
class AppDialog;
}

namespace velmora::pos {

class UsbCardReaderService;

// The small dialog that waits for one card on the USB card reader `reader`
// (which outlives the dialog) while a card is being linked. It hands `onDone` the card's UID (upper
// case) 350 ms after the read, or nothing when it was cancelled, dismissed or no card came within
// 30 s; `onDone` is called only while `context` lives. A second card read in
// those 350 ms is ignored: the dialog closes once, with the first UID. NFC
// cards are read by the callers themselves.
class CardScanDialog
{
public:
    static velmora::uikit::AppDialog *open(QWidget *context, UsbCardReaderService &reader,
                                           const QString &title,
                                           std::function<void(std::optional<QString> uid)> onDone);

    static constexpr std::chrono::milliseconds kTimeout{30000};
    static constexpr std::chrono::milliseconds kShowReadCard{350};

    // Tests shorten the 30 s limit; a zero duration restores it.
    static void setTimeoutForTests(std::chrono::milliseconds timeout);
};

} // namespace velmora::pos

#pragma once

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <chrono>
#include <optional>

// The small dialog that waits for one card on the USB card reader while a card
// is being linked. It gives the card's UID (upper case) 350 ms after the read,
// or nothing when it was cancelled, dismissed or no card came within 30 s.
// A second card read in those 350 ms is ignored: the dialog closes once, with
// the first UID. NFC cards are read by the callers themselves.
class CardScanModal {
public:
    static QCoro::Task<std::optional<QString>> show(QWidget *context, const QString &title);

    static constexpr std::chrono::milliseconds kTimeout{30000};
    static constexpr std::chrono::milliseconds kShowReadCard{350};

    // Tests shorten the 30 s limit; a zero duration restores it.
    static void setTimeoutForTests(std::chrono::milliseconds timeout);
};

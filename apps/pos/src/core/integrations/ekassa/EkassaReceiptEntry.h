#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace velmora::pos {

// The back end's fiscal receipt record of one order: the fiscal id the fiscal
// service issued, the link printed as the receipt's QR code, the taxpayer id,
// the amount and the submission status with its retries.
struct EkassaReceiptEntry
{
    QString id;
    QString adapter = QStringLiteral("mock");
    QString status; // "sent", "pending", "failed"; other words kept as they are
    std::optional<QString> fiscalId;
    std::optional<QString> qrUrl;
    std::optional<QString> taxpayerId;
    double totalAmount = 0;
    std::optional<QDateTime> submittedAt; // local time
    std::optional<QString> errorMessage;
    int retryCount = 0;
    QDateTime createdAt; // local time
    std::optional<QString> orderNumber;

    bool operator==(const EkassaReceiptEntry &) const = default;

    bool isSent() const { return status == QLatin1String("sent"); }
    bool isPending() const { return status == QLatin1String("pending"); }
    bool isFailed() const { return status == QLatin1String("failed"); }
    bool hasFiscalId() const { return fiscalId && !fiscalId->isEmpty(); }

    // Strict about types: a required member missing or not a text, an optional
    // one of a wrong type, or a "createdAt" that is no date-time throws
    // DataFormatError.
    static EkassaReceiptEntry fromJson(const QJsonObject &json);
};

// One page of fiscal receipt records, in the order of the reply.
struct EkassaReceiptList
{
    QList<EkassaReceiptEntry> items;
    int total = 0;

    bool operator==(const EkassaReceiptList &) const = default;
};

// What the fiscal receipts screen shows at once: its filter's newest records
// and the three counts, each the number of all records of that status on the
// back end.
struct EkassaReceiptsLoad
{
    QList<EkassaReceiptEntry> items;
    int sent = 0;
    int pending = 0;
    int failed = 0;

    bool operator==(const EkassaReceiptsLoad &) const = default;
};

} // namespace velmora::pos

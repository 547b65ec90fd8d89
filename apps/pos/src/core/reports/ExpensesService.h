#pragma once

#include "platform/result/Result.h"

#include <QCoroTask>

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora::platform {
class ApiClient;
}

namespace velmora::pos {

// A period of the expenses list: its first moment and now.
struct ExpenseRange
{
    QDateTime from;
    QDateTime to;
};

// What one load of the expenses screen gathers, records as the server sent them.
struct ExpensesLoad
{
    QList<QJsonObject> expenses;
    QList<QJsonObject> categories;
};

// A new expense as the editor holds it; the amount in whole qəpik.
struct ExpenseDraft
{
    QString categoryId;
    qint64 amountQepik = 0;
    QDateTime expenseDate;    // sent as the local wall clock, without a zone
    QString note;             // trimmed; empty is sent as null
    QString paymentMethod;    // "CASH", "CARD", "BANK_TRANSFER" or "OTHER"
    bool affectsCash = false; // sent only with "CASH"
    std::optional<QString> invoiceImageUrl;
};

// The terminal's client of the restaurant's expenses: the list of a period
// with the categories, a new category, a new expense and its receipt photo.
// Nothing is kept here. A create goes out with the caller's "Idempotency-Key",
// so the same key after a lost answer makes no second record. Failures come
// back as a Failure whose message is the text the screens show.
class ExpensesService
{
public:
    explicit ExpensesService(velmora::platform::ApiClient &api);

    // The server takes no larger file.
    static constexpr qint64 kMaxPhotoBytes = 4 * 1024 * 1024;
    static constexpr int kListLimit = 100;

    // The expenses of [from, to] (UTC on the wire, at most kListLimit) and the
    // categories, asked together; either failing fails the load.
    QCoro::Task<velmora::platform::Result<ExpensesLoad>> load(QDateTime from, QDateTime to);
    QCoro::Task<velmora::platform::Result<QJsonObject>> createCategory(QString name, QString color,
                                                                       QString idempotencyKey);
    QCoro::Task<velmora::platform::Result<>> createExpense(ExpenseDraft draft,
                                                           QString idempotencyKey);
    // Uploads the file as it is; the address the server gives, or none.
    QCoro::Task<velmora::platform::Result<std::optional<QString>>> uploadPhoto(QString filePath);

private:
    velmora::platform::ApiClient &m_api;
};

// "today" (and any other word): from local midnight; "week": from midnight
// six calendar days before today; "month": from midnight of the 1st. Up to `now`.
ExpenseRange expenseRange(const QString &period, const QDateTime &now);
// A typed amount: 1 to 7 digits, optionally "," or "." and 1 or 2 more,
// above 0; in whole qəpik, or none.
std::optional<qint64> expenseAmountQepik(const QString &text);
// The body of a new expense, its keys in the order the server reads them.
QByteArray expenseBody(const ExpenseDraft &draft);
// The colours a new category may take ("#" and six hexadecimal digits), in the
// order they are offered; the fourth is the one chosen at first.
const QStringList &expenseCategoryColours();

} // namespace velmora::pos

/*
 * Talks to the server about expenses and holds the plain rules around them: period bounds, amount
 * parsing and the request body. A typed amount becomes whole qəpik in expenseAmountQepik, stays so
 * in the draft and is written as a decimal by expenseBody, with no floating-point step between. A
 * photo's address reaches an expense only through the draft, so the upload has to come before the
 * create. The service methods turn standard exceptions into a logged Failure with a prefixed text,
 * and load gives a 403 its own message.
 */
#include "core/reports/ExpensesService.h"

#include "platform/api/ApiClient.h"
#include "platform/api/ApiException.h"
#include "platform/api/FriendlyErrors.h"
#include "core/audit/AuditService.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QUrlQuery>

using namespace velmora::platform;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcExpenses, "velmora.expenses")

namespace {

const QString kLoadFailedPrefix = QStringLiteral("Yüklənmə xətası: ");
const QString kNotAllowed = QStringLiteral("Bu bölmə üçün icazəniz yoxdur (Owner/Manager/Admin)");
const QString kSaveFailedPrefix = QStringLiteral("Xəta: ");
const QString kUploadFailedPrefix = QStringLiteral("Yükləmə xətası: ");

// Takes either a bare array or an object with the array under "data". Any other shape gives an
// empty list, not an error, and rows that are not objects are skipped.
QList<QJsonObject> expenseRecords(const QJsonValue &answer)
{
    QJsonValue rows = answer;
    if (answer.isObject())
        rows = answer.toObject().value(QLatin1String("data"));
    QList<QJsonObject> out;
    for (const QJsonValue &row : rows.toArray())
        if (row.isObject())
            out.append(row.toObject());
    return out;
}

// The raw error goes to the log only; the screen's text is the prefix and the friendly message.
Failure expenseFailure(const std::exception &error, const QString &prefix, const char *what)
{
    qCWarning(lcExpenses) << what << "failed:" << error.what();
    return Failure{failureKindOf(error), prefix + friendlyMessageOf(error)};
}

QByteArray jsonText(const QString &text)
{
    // A one-element array gives the string's JSON form with its escapes.
    QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    // Cuts off the brackets: ["a"] is 5 bytes, and the 3 from index 1 are "a" with its quotes.
    return array.mid(1, array.size() - 2);
}

// One GET that never throws, so two can run at once and both be awaited.
struct ExpenseAnswer
{
    QJsonValue value;
    // Null when the request succeeded.
    std::exception_ptr error;
};

QCoro::Task<ExpenseAnswer> expenseFetch(ApiClient &api, QString path, QUrlQuery query)
{
    try {
        co_return ExpenseAnswer{co_await api.get(std::move(path), std::move(query)), nullptr};
    } catch (...) {
        // Keeps the exception's own type, so that load can rethrow it and still tell an
        // ApiException from the rest.
        co_return ExpenseAnswer{QJsonValue(), std::current_exception()};
    }
}

} // namespace

ExpenseRange expenseRange(const QString &period, const QDateTime &now)
{
    // startOfDay gives the day's first moment even where a clock change skips midnight.
    const QDateTime today = now.date().startOfDay();
    if (period == QLatin1String("week"))
        // Six calendar days back: 6 × 24 hours would miss midnight across a clock change.
        return {now.date().addDays(-6).startOfDay(), now};
    if (period == QLatin1String("month"))
        return {QDate(now.date().year(), now.date().month(), 1).startOfDay(), now};
    return {today, now};
}

std::optional<qint64> expenseAmountQepik(const QString &text)
{
    // The text is not trimmed here, so a leading blank gives none. The digit limits keep the
    // result small: 9999999,99 is 999,999,999 qəpik.
    static const QRegularExpression amount(QStringLiteral("^(\\d{1,7})(?:[.,](\\d{1,2}))?$"));
    const QRegularExpressionMatch m = amount.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // Pads on the right because a single digit means tens: "12,5" gives "50" and so 1250, where a
    // bare 5 would make 1205. A missing fraction becomes "00".
    const QString fraction = m.captured(2).leftJustified(2, QLatin1Char('0'));
    const qint64 qepik = m.captured(1).toLongLong() * 100 + fraction.toLongLong();
    // "0" and "0,00" fit the pattern, so zero has to be turned away separately.
    if (qepik <= 0)
        return std::nullopt;
    return qepik;
}

// The body is put together as text because a QJsonObject would sort its keys and hold the amount
// as a double. The qəpik part is padded on the left: 1205 is written as 12.05, and without the
// zero it would read 12.5.
QByteArray expenseBody(const ExpenseDraft &draft)
{
    const QString note = draft.note.trimmed();
    // A draft may still have affectsCash set after its method was changed; any method but "CASH"
    // sends false.
    const bool cash = draft.paymentMethod == QLatin1String("CASH");
    QByteArray body = "{\"categoryId\":" + jsonText(draft.categoryId);
    // Written from whole qəpik, so 12,50 leaves as 12.50 and never as 12.499999.
    body += ",\"amount\":" + QByteArray::number(draft.amountQepik / 100) + '.'
            + QByteArray::number(draft.amountQepik % 100).rightJustified(2, '0');
    body += ",\"expenseDate\":"
            + jsonText(draft.expenseDate.toLocalTime().toString(
                    QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
    body += ",\"note\":" + (note.isEmpty() ? QByteArray("null") : jsonText(note));
    body += ",\"paymentMethod\":" + jsonText(draft.paymentMethod);
    body += ",\"affectsCash\":" + QByteArray(cash && draft.affectsCash ? "true" : "false");
    // Without a photo the key is left out altogether, unlike an empty note, which is sent as null.
    if (draft.invoiceImageUrl)
        body += ",\"invoiceImageUrl\":" + jsonText(*draft.invoiceImageUrl);
    return body + '}';
}

const QStringList &expenseCategoryColours()
{
    // Built once on the first call; the returned reference stays valid from then on.
    static const QStringList colours{
            QStringLiteral("#EF4444"), QStringLiteral("#F59E0B"), QStringLiteral("#10B981"),
            QStringLiteral("#3B82F6"), QStringLiteral("#8B5CF6"), QStringLiteral("#EC4899"),
            QStringLiteral("#14B8A6"), QStringLiteral("#64748B"),
    };
    return colours;
}

// Only a reference is kept, so the client has to outlive the service and its running requests.
ExpensesService::ExpensesService(ApiClient &api)
    : m_api(api)
{
}

QCoro::Task<Result<ExpensesLoad>> ExpensesService::load(QDateTime from, QDateTime to)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("from"), auditWireTime(from));
    query.addQueryItem(QStringLiteral("to"), auditWireTime(to));
    query.addQueryItem(QStringLiteral("limit"), QString::number(kListLimit));
    try {
        // Both go out before either is awaited, and both are awaited.
        QCoro::Task<ExpenseAnswer> expensesTask =
                expenseFetch(m_api, QStringLiteral("/expenses"), query);
        QCoro::Task<ExpenseAnswer> categoriesTask =
                expenseFetch(m_api, QStringLiteral("/expense-categories"), QUrlQuery());
        // expenseFetch hands its error back as a value, so a failed first request does not skip
        // the wait for the second.
        const ExpenseAnswer expenses = co_await std::move(expensesTask);
        const ExpenseAnswer categories = co_await std::move(categoriesTask);
        // When both fail, the error of the expenses is the one reported.
        for (const std::exception_ptr &error : {expenses.error, categories.error})
            if (error)
                std::rethrow_exception(error);
        co_return ExpensesLoad{expenseRecords(expenses.value), expenseRecords(categories.value)};
    } catch (const ApiException &error) {
        // Only a 403 is singled out as a missing permission; other statuses get the general load
        // text.
        if (error.status() == 403) {
            qCWarning(lcExpenses) << "expenses refused:" << error.what();
            co_return Failure{FailureKind::refused, kNotAllowed};
        }
        co_return expenseFailure(error, kLoadFailedPrefix, "load");
    } catch (const std::exception &error) {
        co_return expenseFailure(error, kLoadFailedPrefix, "load");
    }
}

QCoro::Task<Result<QJsonObject>> ExpensesService::createCategory(QString name, QString color,
                                                                 QString idempotencyKey)
{
    // The name is trimmed, but the colour goes out as given, without a check against
    // expenseCategoryColours.
    const QJsonObject body{{QStringLiteral("name"), name.trimmed()},
                           {QStringLiteral("color"), color}};
    ApiRequestOptions options;
    options.idempotencyKey = idempotencyKey;
    try {
        const QJsonValue answer =
                co_await m_api.post(QStringLiteral("/expense-categories"), body, options);
        if (!answer.isObject())
            throw DataFormatError("expense category: the answer is not an object");
        // The new record may come wrapped in "data" or be the answer itself; both give the caller
        // the bare record.
        const QJsonValue data = answer.toObject().value(QLatin1String("data"));
        co_return data.isObject() ? data.toObject() : answer.toObject();
    } catch (const std::exception &error) {
        co_return expenseFailure(error, kSaveFailedPrefix, "category");
    }
}

QCoro::Task<Result<>> ExpensesService::createExpense(ExpenseDraft draft, QString idempotencyKey)
{
    ApiRequestOptions options;
    options.idempotencyKey = idempotencyKey;
    try {
        // The answer's content is not looked at: a call that ends without an exception counts as
        // stored.
        co_await m_api.postJsonText(QStringLiteral("/expenses"), expenseBody(draft), options);
        co_return Result<>{};
    } catch (const std::exception &error) {
        co_return expenseFailure(error, kSaveFailedPrefix, "expense");
    }
}

QCoro::Task<Result<std::optional<QString>>> ExpensesService::uploadPhoto(QString filePath)
{
    try {
        // A missing file has size 0 and passes this check; opening it then fails and gives the
        // read error.
        const QFileInfo info(filePath);
        // Refused before it is read: the server takes no larger file.
        if (info.size() > kMaxPhotoBytes)
            throw DataFormatError("the photo is larger than 4 MiB");
        QFile file(filePath);
        if (!file.open(QIODevice::ReadOnly))
            throw DataFormatError("the photo cannot be read");
        // Asks for one byte above the limit, so a file that grew after the size check is still
        // noticed without being read whole.
        QByteArray bytes = file.read(kMaxPhotoBytes + 1);
        if (bytes.size() > kMaxPhotoBytes)
            throw DataFormatError("the photo is larger than 4 MiB");
        // The type is judged from the content, not the file's suffix, and has to be found before
        // the bytes are moved into the part.
        const QByteArray mime = QMimeDatabase().mimeTypeForData(bytes).name().toUtf8();
        MultipartFile part{QStringLiteral("file"), info.fileName(), mime, std::move(bytes)};
        const QJsonValue answer =
                co_await m_api.postMultipart(QStringLiteral("/storage/upload"), std::move(part));
        if (!answer.isObject())
            throw DataFormatError("upload: the answer is not an object");
        // An upload answered without a text address is a success with no address, not a Failure.
        const QJsonValue url = answer.toObject().value(QLatin1String("url"));
        co_return url.isString() ? std::optional<QString>(url.toString()) : std::nullopt;
    } catch (const std::exception &error) {
        co_return expenseFailure(error, kUploadFailedPrefix, "photo upload");
    }
}

} // namespace velmora::pos

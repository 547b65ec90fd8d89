/*
 * Fetches waiting print jobs from the server, runs them through a handler and reports each outcome
 * back. start() stores the getter and begins the ticks; a tick leads to poll(), which calls
 * claimAndRun() and, through it, runJob() for one job after another. m_busy keeps polls apart, and
 * an empty m_getter marks the client as stopped. Failures of a single job are dealt with in
 * runJob(), so the following jobs still run, while the rest end up in the log through poll().
 */
#include "core/realtime/PrintJobsClient.h"

#include "platform/api/ApiBase.h"
#include "platform/api/ApiClient.h"
#include "platform/async/Detached.h"
#include "printing/PrintFormat.h"
#include "core/sync/SyncTicker.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <QPointer>

#include <exception>

using namespace velmora::platform;
using namespace velmora::printing;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcPrintJobs, "velmora.realtime.printjobs")

using namespace std::chrono_literals;

namespace {

// The text goes to the log and, for a failed job, into the note sent to the server. The pointer
// must not be null.
QString failureText(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

// The claim reply's jobs: the body itself or its "data", when that is a list.
QJsonArray jobsOf(const QJsonValue &reply)
{
    QJsonValue jobs = reply;
    if (reply.isObject()) {
        const QJsonValue data = reply.toObject().value(QLatin1String("data"));
        // A reply object whose data is missing or null stays the object itself, which the
        // conversion below turns into an empty list: no jobs, not an error.
        if (!data.isUndefined() && !data.isNull())
            jobs = data;
    }
    return jobs.toArray();
}

} // namespace

// Only connects the ticker; it does not run until start(). Without a device id source an empty id
// is sent.
PrintJobsClient::PrintJobsClient(ApiClient &api, Options options, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_ticker(options.ticker ? std::move(options.ticker) : std::make_unique<IntervalTicker>(10s))
    , m_deviceId(options.deviceId ? std::move(options.deviceId)
                                  : []() -> QCoro::Task<QString> { co_return QString(); })
{
    connect(m_ticker.get(), &SyncTicker::tick, this,
            [this] { startDetached(poll(), "print job poll"); });
}

PrintJobsClient::~PrintJobsClient()
{
    m_ticker->stop();
}

// Can be called again while running: the getter is replaced and the ticker is left alone, but a
// poll is still tried at once instead of waiting for the next tick.
void PrintJobsClient::start(std::function<QObject *()> notifications)
{
    m_getter = std::move(notifications);
    if (!m_running) {
        m_running = true;
        m_ticker->start();
    }
    startDetached(poll(), "print job poll");
}

void PrintJobsClient::stop()
{
    if (m_running)
        m_ticker->stop();
    m_running = false;
    // Makes a later poll() return at once, even one called directly and not by the ticker.
    m_getter = nullptr;
}

QCoro::Task<> PrintJobsClient::poll()
{
    if (m_busy || !m_getter)
        co_return;
    // Set before the first wait, so a tick that arrives while this poll is suspended returns at
    // the check above.
    m_busy = true;
    // A poll already running when stop() comes finishes with the getter it began with.
    std::function<QObject *()> getter = m_getter;
    try {
        co_await claimAndRun(std::move(getter));
    } catch (...) {
        qCWarning(lcPrintJobs).noquote()
                << "[PrintJobs] Poll xətası: " + failureText(std::current_exception());
    }
    // Reached after success and failure alike, since the catch takes every exception; left set, it
    // would block all later polls.
    m_busy = false;
}

QCoro::Task<> PrintJobsClient::claimAndRun(std::function<QObject *()> getter)
{
    // A getter that returns null and an object of another type both give a null handler, and
    // poll() logs the exception.
    auto *handler = dynamic_cast<PrintJobHandler *>(getter());
    if (!handler)
        throw std::runtime_error("no print job handler");
    // Asked before the claim, because a claimed job is no longer offered to other terminals.
    if (!co_await handler->canClaimPrintJobs())
        co_return; // the jobs stay on the server for a terminal that prints
    const QString deviceId = co_await m_deviceId();
    // The server hands a job out once: a claim whose answer is lost is asked
    // again under the same key and gets the same jobs, or they would stay
    // claimed by this terminal and never print anywhere.
    const QJsonValue reply = co_await m_api.post(QStringLiteral("/print-jobs/claim"),
                                                 QJsonObject{{"deviceId", deviceId}},
                                                 ApiRequestOptions{.idempotent = true});
    const QJsonArray jobs = jobsOf(reply);
    if (jobs.isEmpty())
        co_return;
    // Fetched again because the object may have been replaced or have gone away during the waits
    // above.
    handler = dynamic_cast<PrintJobHandler *>(getter());
    if (!handler)
        throw std::runtime_error("no print job handler");
    for (const QJsonValue &job : jobs) {
        // Awaited inside the loop, so jobs run one at a time in the server's order; entries that
        // are not objects are passed over.
        if (job.isObject())
            co_await runJob(*handler, deviceId, job.toObject());
    }
}

// The id and the job are taken by value so that the coroutine keeps its own copies across waits;
// the handler is a reference and must outlive the call.
QCoro::Task<> PrintJobsClient::runJob(PrintJobHandler &handler, QString deviceId, QJsonObject job)
{
    const std::optional<QString> id = jsonText(job.value(QLatin1String("id")));
    if (!id) {
        qCWarning(lcPrintJobs) << "[PrintJobs] a job without an id is skipped";
        co_return;
    }
    // The checked form goes into the acknowledgement's path, the raw id only into log lines.
    const std::optional<QString> segment = apiPathSegment(*id);
    if (!segment) {
        qCWarning(lcPrintJobs).noquote() << "[PrintJobs] a job id that names no path is skipped";
        co_return;
    }
    const std::optional<QString> orderId = jsonText(job.value(QLatin1String("orderId")));

    bool success = false;
    std::optional<QString> note;
    if (!orderId) {
        // Left claimed it would never print anywhere; the server learns why.
        note = QStringLiteral("orderId missing");
    } else {
        try {
            // Only the order id is required. A missing kind or order number is passed as an empty
            // string, a payload that is not an object as an empty one.
            success = co_await handler.handleQueueJob(
                    jsonText(job.value(QLatin1String("kind"))).value_or(QString()), *orderId,
                    jsonText(job.value(QLatin1String("orderNumber"))).value_or(QString()),
                    job.value(QLatin1String("payload")).toObject());
        } catch (...) {
            const QString failure = failureText(std::current_exception());
            qCWarning(lcPrintJobs).noquote()
                    << "[PrintJobs] İş emalı xətası (" + *id + "): " + failure;
            success = false;
            // A message of 400 characters is cut to its first 250. A handler that returns false
            // without throwing leaves the note unset, so the server gets the failure without a
            // text.
            note = failure.left(kMaxNoteLength);
        }
    }

    QJsonObject body{{"deviceId", deviceId}, {"success", success}};
    if (note)
        body.insert(QStringLiteral("note"), *note);
    // Has its own try block, so a failed acknowledgement is logged and the remaining jobs of the
    // claim still run.
    try {
        co_await m_api.post(QStringLiteral("/print-jobs/") + *segment + QStringLiteral("/ack"),
                            body, ApiRequestOptions{.idempotent = true});
    } catch (...) {
        qCWarning(lcPrintJobs).noquote() << "[PrintJobs] Ack göndərilmədi (" + *id
                        + "): " + failureText(std::current_exception());
    }
}

} // namespace velmora::pos

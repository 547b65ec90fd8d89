#include "core/orderprinting/waiter/PrintConfigSync.h"

#include "core/update/TerminalVersion.h"
#include "platform/api/ApiClient.h"
#include "core/hardware/printer/PrintDispatch.h"
#include "core/orderprinting/waiter/WaiterPrinterDeviceService.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/sync/SyncServiceInterface.h"
#include "core/sync/SyncJson.h"
#include "platform/utils/JsonText.h"
#include "platform/i18n/keys/printConfig.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSet>

#include <exception>

using namespace velmora::platform;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcPrintConfigSync, "velmora.hardware.printconfigsync")

namespace {

// Printers are compared as people write them: blanks and case do not count.
QString normalized(const QString &target)
{
    return target.trimmed().toLower();
}

// What a printer is compared by: one target of a field in its canonical form,
// so "network:10.0.0.8" and "network:10.0.0.8:9100", or "printer:XP" and
// "system:XP", are one printer.
QString comparable(const QString &printer)
{
    const QString target = PrintDispatch::normalizeTarget(printer);
    const QString network = QStringLiteral("network:");
    if (!target.startsWith(network))
        return target;
    const PrintDispatch::NetworkAddress address =
            PrintDispatch::networkAddress(target.mid(network.size()));
    return network + address.host + QLatin1Char(':') + QString::number(address.port);
}

// Each target of a field ("a | b" prints on both) is a printer of its own.
void addPrinter(QStringList &printers, const QString &field)
{
    for (const QString &target : PrintDispatch::splitTargets(field)) {
        const QString printer = normalized(target);
        if (!printer.isEmpty())
            printers.append(printer);
    }
}

// Each printer once, so a warning names a shared printer once even when
// several of our stations use it.
QStringList ownPrinters(const PrintConfigUpload &upload)
{
    QStringList printers;
    for (const auto &[station, target] : upload.stations)
        addPrinter(printers, target);
    addPrinter(printers, upload.kitchenTarget);
    QStringList once;
    QSet<QString> seen;
    for (const QString &printer : std::as_const(printers)) {
        if (!seen.contains(comparable(printer)))
            once.append(printer);
        seen.insert(comparable(printer));
    }
    return once;
}

QStringList printersOf(const QJsonObject &config)
{
    QStringList printers;
    const QJsonObject stations = config.value(QStringLiteral("stations")).toObject();
    for (auto it = stations.begin(); it != stations.end(); ++it)
        if (!it.value().isNull())
            addPrinter(printers, jsonValueText(it.value()));
    const QJsonValue kitchen = config.value(QStringLiteral("kitchen"));
    if (kitchen.isString())
        addPrinter(printers, kitchen.toString());
    return printers;
}

// The server's list: an array, or an object whose "data" is one; anything
// else holds no records.
QJsonArray recordsOf(const QJsonValue &answer)
{
    if (answer.isArray())
        return answer.toArray();
    const QJsonValue data = answer.toObject().value(QStringLiteral("data"));
    return data.isArray() ? data.toArray() : QJsonArray();
}

QString nameOf(const QJsonObject &record)
{
    const QJsonValue name = record.value(QStringLiteral("deviceName"));
    return jsonValueText(
            name.isUndefined() || name.isNull() ? record.value(QStringLiteral("deviceId")) : name);
}

} // namespace

PrintConfigSync::PrintConfigSync(ApiClient &api, SyncServiceInterface &sync,
                                 const WaiterPrinterDeviceService &waiterDevice)
    : m_api(api)
    , m_sync(sync)
    , m_waiterDevice(waiterDevice)
{
}

QByteArray PrintConfigSync::uploadBody(const QString &deviceId, const PrintConfigUpload &upload)
{
    SyncJson stations;
    for (const auto &[station, target] : upload.stations)
        stations.text(station, target);
    SyncJson config;
    config.object(QStringLiteral("stations"), stations)
            .text(QStringLiteral("kitchen"), upload.kitchenTarget)
            .boolean(QStringLiteral("waiterAutoprintEnabled"), upload.waiterAutoprint)
            .text(QStringLiteral("appVersion"), terminalVersion());
    SyncJson body;
    body.text(QStringLiteral("deviceId"), deviceId)
            .text(QStringLiteral("deviceName"), upload.deviceName)
            .object(QStringLiteral("config"), config);
    return body.bytes();
}

QCoro::Task<QStringList> PrintConfigSync::pushAndCheckConflicts(PrintConfigUpload upload)
{
    QJsonArray records;
    QString ownId;
    try {
        ownId = co_await m_sync.getDeviceId();
        co_await m_api.putJsonText(QStringLiteral("/print-configs/mine"), uploadBody(ownId, upload),
                                   {.idempotent = true});
        records = recordsOf(co_await m_api.get(QStringLiteral("/print-configs")));
    } catch (const std::exception &error) {
        qCWarning(lcPrintConfigSync) << "printer set-up not uploaded or compared:" << error.what();
        co_return QStringList();
    }

    const QStringList ours = ownPrinters(upload);
    const bool terminalChosen = m_waiterDevice.deviceId().has_value();
    QStringList warnings;
    for (const QJsonValue &element : std::as_const(records)) {
        if (!element.isObject())
            continue;
        const QJsonObject record = element.toObject();
        if (record.value(QStringLiteral("deviceId")) == QJsonValue(ownId))
            continue;
        const QJsonValue config = record.value(QStringLiteral("config"));
        if (!config.isObject())
            continue;
        QSet<QString> theirs;
        for (const QString &printer : printersOf(config.toObject()))
            theirs.insert(comparable(printer));
        QStringList shared;
        for (const QString &printer : ours)
            if (theirs.contains(comparable(printer)))
                shared.append(printer);
        // Each order still prints once when one terminal is chosen for them, or
        // when only one of the two prints waiter orders at all.
        const bool bothAutoprint = upload.waiterAutoprint
                && config.toObject().value(QStringLiteral("waiterAutoprintEnabled"))
                        == QJsonValue(true);
        if (shared.isEmpty() || !bothAutoprint || terminalChosen)
            continue;
        warnings.append(t(tr::printConfigSharedPrinter)
                                .arg(nameOf(record), shared.join(QStringLiteral(", "))));
    }
    co_return warnings;
}

} // namespace velmora::pos

#include "ui/widgets/ConnectionBanner.h"

const QColor ConnectionBanner::kDanger(0xE9, 0x4D, 0x6A);
const QColor ConnectionBanner::kPending(0xE8, 0x95, 0x00);
const QColor ConnectionBanner::kSuccess(0x16, 0xA3, 0x4A);

ConnectionBanner ConnectionBanner::resolve(ConnectionStatus status, int n, const Translations &t)
{
    switch (status) {
    case ConnectionStatus::offline:
        return {kDanger, Symbol::wifiOff, QStringLiteral("📡"),
                n == 0 ? t.t(QStringLiteral("cat.connOfflineLocal"))
                       : t.t(QStringLiteral("cat.connOfflinePendingPrefix")) + QString::number(n)
                             + t.t(QStringLiteral("cat.connOfflinePendingSuffix"))};
    case ConnectionStatus::serverDown:
        return {kDanger, Symbol::cloudOff, QStringLiteral("🔴"), t.t(QStringLiteral("cat.connServerDownLabel"))};
    case ConnectionStatus::online:
        break;
    }
    if (n == 0)
        return {kSuccess, Symbol::cloudDone, QStringLiteral("🟢"), t.t(QStringLiteral("cat.connOnlineSynced"))};
    return {kPending, Symbol::cloudSync, QStringLiteral("🟠"),
            QString::number(n) + t.t(QStringLiteral("cat.connSyncPendingSuffix"))};
}

QString ConnectionBanner::badgeText(int n)
{
    if (n <= 0)
        return {};
    return n >= 10 ? QStringLiteral("9+") : QString::number(n);
}

QString ConnectionBanner::titleFor(const QString &tag, const Translations &t)
{
    if (tag == QStringLiteral("🟢")) return t.t(QStringLiteral("cat.connTitleConnected"));
    if (tag == QStringLiteral("🟠")) return t.t(QStringLiteral("cat.connTitleSyncPending"));
    if (tag == QStringLiteral("🔴")) return t.t(QStringLiteral("cat.connTitleServerDown"));
    if (tag == QStringLiteral("📡")) return t.t(QStringLiteral("cat.connTitleOffline"));
    return t.t(QStringLiteral("cat.connStatusTitle"));
}

QString ConnectionBanner::descriptionFor(const QString &tag, const Translations &t)
{
    if (tag == QStringLiteral("🟢")) return t.t(QStringLiteral("cat.connDescConnected"));
    if (tag == QStringLiteral("🟠")) return t.t(QStringLiteral("cat.connDescSyncPending"));
    if (tag == QStringLiteral("🔴")) return t.t(QStringLiteral("cat.connDescServerDown"));
    if (tag == QStringLiteral("📡")) return t.t(QStringLiteral("cat.connDescOffline"));
    return {};
}

#pragma once

#include <QDateTime>
#include <QString>
#include <QWidget>

#include <functional>

class ApiClient;
class HardwareConfigService;
class JournalReprint;
class PrintJournal;
class PrintRoutingService;
class SettingsService;

// What the print centre and its tabs read, change and print through.
struct PrintCenterDeps
{
    // The three settings screens in their embedded form.
    std::function<QWidget *()> printerTab;
    std::function<QWidget *()> routingTab;
    std::function<QWidget *()> receiptTab;
    SettingsService &settings;
    HardwareConfigService &hardware;
    PrintRoutingService &routing;
    PrintJournal &journal;
    JournalReprint &reprint;
    ApiClient &api;
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    // Leaves the screen.
    std::function<void(const QString &)> go;
};

/*
 * Plays the start-up steps without doing any of their work: a call becomes an entry in `calls`,
 * and one chosen step can be made to fail. Plain and coroutine steps both end up in sync(), so
 * `calls` keeps one shared order. Arguments worth checking go into the entry's text or into a
 * field of their own.
 */
#pragma once

#include "core/startup/StartupSteps.h"

#include <QStringList>

#include <stdexcept>

// Records every start-up step by name; the step named in `failing` throws.
class RecordingSteps : public velmora::pos::StartupSteps
{
public:
    QStringList calls;
    QString failing;
    QString fatalError;
    QString seenDeviceId;

    QCoro::Task<> initToolkit() override { co_await step("initToolkit"); }
    void installCertificates() override { sync("installCertificates"); }
    void disableFontDownloads() override { sync("disableFontDownloads"); }
    void limitImageCache(int images, qint64 bytes) override
    {
        sync(QStringLiteral("limitImageCache(%1,%2)").arg(images).arg(bytes));
    }
    void requestLandscape() override { sync("requestLandscape"); }
    void initWindow(const QString &title, int w, int h) override
    {
        sync(QStringLiteral("initWindow(%1,%2x%3)").arg(title).arg(w).arg(h));
    }
    QCoro::Task<> initDisplay() override { co_await step("initDisplay"); }
    void applyDisplay() override { sync("applyDisplay"); }
    QCoro::Task<> restoreSecureStore() override { co_await step("restoreSecureStore"); }
    QCoro::Task<> loadDiagnostics() override { co_await step("loadDiagnostics"); }
    QCoro::Task<> initializeDatabase() override { co_await step("initializeDatabase"); }
    QCoro::Task<> initHardware() override { co_await step("initHardware"); }
    QCoro::Task<> startSync() override { co_await step("startSync"); }
    QCoro::Task<QString> deviceId() override
    {
        co_await step("deviceId");
        co_return QStringLiteral("pos-42");
    }
    QCoro::Task<> startLanSync(QString id) override
    {
        // Kept before the step is recorded, so the id can be read even when this step is the one
        // that throws.
        seenDeviceId = id;
        co_await step("startLanSync");
    }
    QCoro::Task<> startWaiterPrinterDevice() override { co_await step("startWaiterPrinterDevice"); }
    QCoro::Task<> initTheme() override { co_await step("initTheme"); }
    QCoro::Task<> initUiScale() override { co_await step("initUiScale"); }
    QCoro::Task<> loadPrintJournal() override { co_await step("loadPrintJournal"); }
    void showRoot() override { sync("showRoot"); }
    void showFatal(const QString &error, const QString &) override
    {
        // Goes round sync(), so reporting a failure cannot itself throw, whatever `failing` holds.
        calls << QStringLiteral("showFatal");
        fatalError = error;
    }

private:
    void sync(const QString &name)
    {
        // Recorded before the throw, so a failing step still appears in `calls`.
        calls << name;
        // A prefix is enough: `limitImageCache` matches the entry that carries its arguments too.
        // Every string starts with the empty one, hence the second test.
        if (name.startsWith(failing) && !failing.isEmpty())
            throw std::runtime_error((name + QStringLiteral(" broke")).toStdString());
    }
    // A throw from sync() is held by the task and comes out at the caller's co_await.
    QCoro::Task<> step(const QString &name)
    {
        sync(name);
        co_return;
    }
};

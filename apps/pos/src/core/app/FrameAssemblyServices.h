#pragma once

#include <QObject>

#include <functional>

class AppDatabase;
class SessionInterface;
class LowStockNotifier;
class PosSocketService;
class PrintJobsClient;
class SyncService;

// The program's services the frame, its start-up and the signed-in session use.
struct FrameAssemblyServices
{
    SessionInterface &session;
    SyncService &sync;
    PosSocketService &socket;
    PrintJobsClient &printJobs;
    LowStockNotifier &lowStock;
    // The incoming-notification holder, made at its first use.
    std::function<QObject *()> notifications;
    // The local store the signed-in sessions' selling-screen data reads.
    AppDatabase &database;
};

#pragma once

#include "core/app/SignedInSession.h"
#include "core/auth/AuthSession.h"
#include "core/hardware/config/TerminalPeripherals.h"
#include "core/realtime/ToneOutput.h"

#include <QObject>

#include <functional>

class AuthService;
class LowStockNotifier;
class PosSocketService;
class PrintJobsClient;
class SyncService;

// The program's services the root application and the start-up steps reach
// through the neighbours.
struct ProgramNeighbourServices
{
    AuthService &auth;
    SyncService &sync;
    PosSocketService &socket;
    PrintJobsClient &printJobs;
    LowStockNotifier &lowStock;
    // The incoming-notification holder, made at its first use.
    std::function<QObject *()> notifications;
};

// Installs the program's services where the frame reaches them: the sign-in
// session, the sync service, the printer and cash drawer, the realtime socket,
// the print-job poll, the holders the root application keeps (incoming orders
// and calls, the low-stock list) and the alert tones' audio output. They stay
// installed as long as this object lives; then the stand-ins answer again.
class ProgramNeighbours
{
public:
    explicit ProgramNeighbours(ProgramNeighbourServices services);
    ~ProgramNeighbours();
    ProgramNeighbours(const ProgramNeighbours &) = delete;
    ProgramNeighbours &operator=(const ProgramNeighbours &) = delete;

    // The sign-in service as the application frame sees it.
    SessionInterface &session() { return m_session; }
    // What a signed-in session starts and stops.
    SignedInChannels signedInChannels() const;

private:
    ProgramNeighbourServices m_services;
    AuthSession m_session;
    TerminalPeripherals m_peripherals;
    ToneOutput m_tones;
};

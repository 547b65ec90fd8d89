#pragma once

#include "core/router/RouterSession.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class LowStockInterface;
class PosSocketServiceInterface;
class PrintJobsClientInterface;
class SessionInterface;
class SyncServiceInterface;

// The services a signed-in session starts and stops.
struct SignedInChannels
{
    PosSocketServiceInterface &socket;
    PrintJobsClientInterface &printJobs;
    SyncServiceInterface &sync;
    LowStockInterface &lowStock;
    // The incoming-notification holder the print-job poll hands its jobs to.
    std::function<QObject *()> notifications;
};

// What lives while a staff member is signed in: made at sign-in, it connects
// the realtime socket, starts the print-job poll and runs one sync and a
// low-stock refresh (none awaited); destroyed at sign-out, it disconnects the
// socket and stops the poll. The sync service keeps running while signed out.
class SignedInSession
{
public:
    explicit SignedInSession(SignedInChannels channels);
    ~SignedInSession();
    SignedInSession(const SignedInSession &) = delete;
    SignedInSession &operator=(const SignedInSession &) = delete;

private:
    SignedInChannels m_channels;
};

// Makes the signed-in session when a staff member signs in and destroys it
// when they sign out, following the sign-in service's changes.
class SignedInSessions : public QObject
{
    Q_OBJECT
public:
    SignedInSessions(SessionInterface &session, SignedInChannels channels,
                     QObject *parent = nullptr);
    ~SignedInSessions() override;

    // One change of the session; no previous state counts as signed out.
    void onChange(const std::optional<RouterSession> &previous, const RouterSession &next);

    // The live session, or null while nobody is signed in.
    SignedInSession *current() const { return m_current.get(); }

private:
    SignedInChannels m_channels;
    std::unique_ptr<SignedInSession> m_current;
};

// A sign-out, however it came, empties the cart: no staff member finds
// another's lines (the sign-out screens ask first). A sign-in, or a change of a
// signed-in session, leaves the cart alone.
void dropCartOnSignOut(const std::optional<RouterSession> &previous, const RouterSession &next);

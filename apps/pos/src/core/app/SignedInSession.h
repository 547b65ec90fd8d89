#pragma once

#include "core/router/RouterSession.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace velmora::pos {

class AppDatabase;
class CartNotifier;
class CartSend;
class LowStockInterface;
class SellingScreenData;
class SyncStatusSource;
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
    // What the session's selling-screen data reads: the local store and the
    // sync status (none: the status stays loading).
    AppDatabase &db;
    SyncStatusSource *syncStatus = nullptr;
    // Makes the Send of the session's cart.
    std::function<std::unique_ptr<CartSend>(CartNotifier &)> cartSend;
};

// A new set of selling-screen data over the store and sync status of `channels`.
std::shared_ptr<SellingScreenData> sellingDataOf(const SignedInChannels &channels);

// What lives while a staff member is signed in: made at sign-in, it connects
// the realtime socket, starts the print-job poll and runs one sync and a
// low-stock refresh (none awaited), and makes the selling-screen data, so the
// catalog's controls and the cart start fresh for each staff member; destroyed
// at sign-out, it disconnects the socket, stops the poll, empties the cart and
// lets the data go. The sync service keeps running while signed out.
class SignedInSession
{
public:
    explicit SignedInSession(SignedInChannels channels);
    ~SignedInSession();
    SignedInSession(const SignedInSession &) = delete;
    SignedInSession &operator=(const SignedInSession &) = delete;

    // The pages and dialogs built during the session share it (see
    // keepSellingData), so a page dropped only after the sign-out still reads
    // live data; the session itself lets it go when it ends.
    std::shared_ptr<SellingScreenData> sellingData() const { return m_sellingData; }
    // The session's cart (in its selling-screen data).
    CartNotifier &cart() const;

private:
    SignedInChannels m_channels;
    std::shared_ptr<SellingScreenData> m_sellingData;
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

    // The selling-screen data for a page or dialog about to be built: the live
    // session's; while nobody is signed in (only a page built on its own, as
    // the routes of the data's screens need a signed-in session), data of the
    // signed-out time, dropped at the next sign-in.
    std::shared_ptr<SellingScreenData> sellingData();

private:
    SignedInChannels m_channels;
    std::unique_ptr<SignedInSession> m_current;
    std::shared_ptr<SellingScreenData> m_signedOutData;
};

} // namespace velmora::pos

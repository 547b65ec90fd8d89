/*
 * Ties the realtime channels and the selling-screen data to the span of one sign-in through object
 * lifetime. SignedInSessions turns a flip of the signedIn flag into making or destroying a
 * SignedInSession, whose constructor starts the channels and whose destructor stops them.
 * sellingData() picks what a new page gets: the live session's data, or a signed-out set made when
 * first asked for. The data is shared, so it can outlive the session that made it.
 */
#include "SignedInSession.h"

#include "platform/async/Detached.h"
#include "core/cart/CartNotifier.h"
#include "core/checkout/SellingScreenData.h"
#include "core/auth/SessionInterface.h"
#include "core/realtime/RealtimeInterfaces.h"
#include "core/sync/SyncServiceInterface.h"

using namespace velmora::platform;

namespace velmora::pos {

std::shared_ptr<SellingScreenData> sellingDataOf(const SignedInChannels &channels)
{
    // The lambda keeps its own copy of the status pointer, since the data may outlive the
    // `channels` it was made from.
    return std::make_shared<SellingScreenData>(
            channels.db, [status = channels.syncStatus] { return status; }, channels.cartSend);
}

// m_channels must stay declared before m_sellingData: members initialise in declaration order, and
// the data is built from the member because the parameter has been moved out.
SignedInSession::SignedInSession(SignedInChannels channels)
    : m_channels(std::move(channels))
    , m_sellingData(sellingDataOf(m_channels))
{
    startDetached(m_channels.socket.connect(), "socket connect");
    m_channels.printJobs.start(m_channels.notifications);
    startDetached(m_channels.sync.syncNow(), "sync");
    startDetached(m_channels.lowStock.refreshFromServer(), "low-stock refresh");
}

SignedInSession::~SignedInSession()
{
    m_channels.socket.disconnect();
    m_channels.printJobs.stop();
    // A page still showing the cart until the sign-out's navigation replaces it
    // shows it empty, as the lines left with the staff member who signed out.
    cart().clear();
}

CartNotifier &SignedInSession::cart() const
{
    return m_sellingData->cart();
}

SignedInSessions::SignedInSessions(SessionInterface &session, SignedInChannels channels,
                                   QObject *parent)
    : QObject(parent)
    , m_channels(std::move(channels))
{
    connect(&session, &SessionInterface::changed, this,
            [this](const RouterSession &previous, const RouterSession &next) {
                onChange(previous, next);
            });
}

SignedInSessions::~SignedInSessions() = default;

void SignedInSessions::onChange(const std::optional<RouterSession> &previous,
                                const RouterSession &next)
{
    const bool wasSignedIn = previous && previous->signedIn;
    if (next.signedIn && !wasSignedIn) {
        m_signedOutData.reset();
        if (!m_current)
            m_current = std::make_unique<SignedInSession>(m_channels);
    } else if (!next.signedIn && wasSignedIn) {
        m_current.reset();
    }
}

std::shared_ptr<SellingScreenData> SignedInSessions::sellingData()
{
    if (m_current)
        return m_current->sellingData();
    if (!m_signedOutData)
        m_signedOutData = sellingDataOf(m_channels);
    return m_signedOutData;
}

} // namespace velmora::pos

/*
 * Keeps a request from being carried on by a redirect its rule does not allow. Once prepare() has
 * set the policy, Qt holds each redirect until redirectAllowed is emitted, and the constructor's
 * handler either emits it or records the target, logs it and aborts.
 */
#include "platform/api/RedirectGuard.h"

#include "platform/api/ApiBase.h"
#include "platform/support/DiagnosticsLog.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace velmora::platform {

void RedirectGuard::prepare(QNetworkRequest &request)
{
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
}

RedirectGuard::RedirectGuard(QNetworkReply *reply, QString what, Follow follow)
    : m_origin(reply->url())
    , m_refused(std::make_shared<std::optional<QUrl>>())
{
    // The handler captures copies of the origin and of the shared pointer, so it keeps working
    // after the guard itself is gone.
    QObject::connect(
            reply, &QNetworkReply::redirected, reply,
            [reply, follow, origin = m_origin, refused = m_refused,
             what = std::move(what)](const QUrl &target) {
                // A relative target such as "/login" takes its scheme, host and port from the
                // origin.
                const QUrl resolved = origin.resolved(target);
                if (follow == Follow::withinOrigin && isSameOrigin(origin, resolved)) {
                    emit reply->redirectAllowed();
                    return;
                }
                *refused = resolved;
                DiagnosticsLog::instance().add(
                        QStringLiteral("network"), QStringLiteral("error"),
                        QStringLiteral("Redirect refused"),
                        QStringLiteral("%1 at %2 was redirected to %3 and stopped there: nothing "
                                       "meant for %2 went anywhere else.")
                                .arg(what, serverAddressOf(origin), serverAddressOf(resolved)));
                // The target is stored before this, since abort() emits finished and a slot there
                // may already ask for it.
                reply->abort();
            });
}

QString RedirectGuard::message() const
{
    return QStringLiteral("Redirect from %1 to %2 refused")
            .arg(serverAddressOf(m_origin),
                 m_refused->has_value() ? serverAddressOf(**m_refused) : QString());
}

} // namespace velmora::platform

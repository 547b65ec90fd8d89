#pragma once

#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class QNetworkReply;
class QNetworkRequest;

namespace velmora::platform {

// No network access of the terminal follows a redirect off the origin the
// request was sent to (scheme, host and port). Anywhere else it would carry on
// what was meant for that server alone: the token and the tenant, a body with
// a PIN, a password or orders, and, from https, all of it over plain http.
//
// prepare() puts every redirect of a request to the guard; a guard made on its
// reply right after sending follows what its rule allows and refuses the rest:
// the reply is aborted before anything goes to the new address, refused()
// names that address, and a "network" line in the diagnostics log says what
// was refused.
class RedirectGuard
{
public:
    enum class Follow {
        never,        // any redirect ends the request
        withinOrigin, // to the same scheme, host and port only
    };

    static void prepare(QNetworkRequest &request);

    // `what` names the request in the diagnostics log ("GET /orders").
    RedirectGuard(QNetworkReply *reply, QString what, Follow follow);

    // The address of a refused redirect; none while none was refused.
    std::optional<QUrl> refused() const { return *m_refused; }
    // "Redirect from <server> to <server> refused", for logs and failures.
    QString message() const;

private:
    QUrl m_origin;
    std::shared_ptr<std::optional<QUrl>> m_refused;
};

} // namespace velmora::platform

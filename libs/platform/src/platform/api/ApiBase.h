#pragma once

#include <QString>
#include <QUrl>

#include <optional>

class QUrlQuery;

namespace velmora::platform {

// The back end's base address: the configured server address (the build-time
// default, overridden by the environment variable VELMORA_SERVER_URL) with
// "/api/v<N>" ensured at its end. Formed once per process.
const QString &kApiBaseUrl();

// Trims blanks and trailing slashes; keeps an address that already ends in
// "/api/v<digits>", else appends "/api/v1"; nothing left gives `fallback`.
QString normalizeApiBase(const QString &configured, const QString &fallback);

// The configured server address before normalisation.
QString configuredServerAddress();
// The operator's server built into the program, without the API path.
QString builtInServerAddress();

// True for 127.0.0.0/8, ::1 and "localhost".
bool isLoopbackHost(const QString &host);

// Requests (PINs, passwords, tokens, orders) travel only over https, or to
// this machine (the demo and the tests run a plain-HTTP server on the loopback
// interface).
bool maySendTo(const QUrl &url);
// An absolute "https" address with a host.
bool isHttpsAddress(const QString &address);

// Whether two addresses name the same server: the same scheme, host and port
// (the scheme's own port when none is written). A redirect is followed only
// within the origin the request was sent to.
bool isSameOrigin(const QUrl &a, const QUrl &b);

// A server as people are shown it: scheme, host and port of the address, without
// user name, password, path, query or fragment ("http://pos.example:8080").
QString serverAddressOf(const QUrl &url);

// Outside text (an id) as one segment of a request path: percent-encoded, so
// that "/", "?", "#" and "%" stay inside the segment. The empty text, "." and
// ".." give none: placed in a path they would name another resource.
std::optional<QString> apiPathSegment(const QString &text);

// A request's query as sent: every value fully percent-encoded. QUrlQuery
// leaves a "+" as it is, which servers read as a blank ("+994 50" would be a
// search for " 994 50"), so a "+" goes out as %2B.
QString encodedQueryText(const QUrlQuery &query);
// Outside text as a value for QUrlQuery::addQueryItem, which reads "%" followed
// by two hex digits as an encoding ("%2B" would go out as "+"): every "%" is
// written as "%25", so the text arrives as it was typed.
QString literalQueryValue(const QString &text);

} // namespace velmora::platform

/*
 * Builds the failure object; the base class is initialised first, so what() gets its UTF-8 copy
 * before the message is moved into its member.
 */
#include "platform/api/ApiException.h"

namespace velmora::platform {

ApiException::ApiException(ApiErrorKind kind, QString message, QByteArray method, QUrl url,
                           std::optional<int> status, QJsonValue body)
    : std::runtime_error(message.toStdString())
    , m_kind(kind)
    , m_message(std::move(message))
    , m_method(std::move(method))
    , m_url(std::move(url))
    , m_status(status)
    , m_body(std::move(body))
{
}

} // namespace velmora::platform

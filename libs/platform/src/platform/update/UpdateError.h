#pragma once

#include <QString>

#include <stdexcept>

namespace velmora::platform {

// A failure of the download or the hand-over to the installer. Its text is
// shown to the user after "Update failed: ", so it must read as a sentence.
class UpdateError : public std::runtime_error
{
public:
    explicit UpdateError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }

    const QString &message() const { return m_message; }

private:
    QString m_message;
};

} // namespace velmora::platform

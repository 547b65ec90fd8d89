#pragma once

#include "platform/api/FriendlyErrors.h"

#include <QWidget>

#include <exception>
#include <functional>

namespace velmora::uikit {
class RoundedPanel;
}

class QLabel;
class QPushButton;

namespace velmora::pos {

// A centred panel describing a failure (describeError) in the current
// language, with a retry button when retrying makes sense.
class FriendlyErrorView : public QWidget
{
    Q_OBJECT
public:
    FriendlyErrorView(const std::exception &error, std::function<void()> retry = {},
                      QWidget *parent = nullptr);

    const velmora::platform::FriendlyError &record() const { return m_record; }

private:
    void rebuild();

    std::exception_ptr m_error;
    std::function<void()> m_retry;
    velmora::platform::FriendlyError m_record;
    velmora::uikit::RoundedPanel *m_disc;
    QLabel *m_icon;
    QLabel *m_title;
    QLabel *m_message;
    QPushButton *m_retryButton;
};

} // namespace velmora::pos

#pragma once

#include "platform/api/FriendlyErrors.h"

#include <QWidget>

#include <exception>
#include <functional>

class QLabel;
class QPushButton;
class RoundedPanel;

// A centred panel describing a failure (describeError) in the current
// language, with a retry button when retrying makes sense.
class FriendlyErrorView : public QWidget
{
    Q_OBJECT
public:
    FriendlyErrorView(const std::exception &error, std::function<void()> retry = {},
                      QWidget *parent = nullptr);

    const FriendlyError &record() const { return m_record; }

private:
    void rebuild();

    std::exception_ptr m_error;
    std::function<void()> m_retry;
    FriendlyError m_record;
    RoundedPanel *m_disc;
    QLabel *m_icon;
    QLabel *m_title;
    QLabel *m_message;
    QPushButton *m_retryButton;
};

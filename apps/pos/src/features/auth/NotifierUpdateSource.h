#pragma once

#include "features/auth/LoginDevices.h"

namespace velmora::platform {
class UpdateNotifier;
}

namespace velmora::pos {

// The sign-in screen's view of the program's update check (UpdateNotifier).
class NotifierUpdateSource : public LoginUpdateSource
{
    Q_OBJECT
public:
    explicit NotifierUpdateSource(velmora::platform::UpdateNotifier &notifier,
                                  QObject *parent = nullptr);
    std::optional<LoginUpdateOffer> state() const override;
    QCoro::Task<bool> check() override;

private:
    velmora::platform::UpdateNotifier &m_notifier;
};

} // namespace velmora::pos

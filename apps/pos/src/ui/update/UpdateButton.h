#pragma once

#include "platform/update/UpdateInfo.h"

#include <QAbstractButton>
#include <QPointer>

#include <optional>

namespace velmora::uikit {
class AppDialog;
}
namespace velmora::platform {
class Translations;
}
namespace velmora::platform {
class UpdateInstallerService;
}
namespace velmora::platform {
class UpdateNotifier;
}

namespace velmora::pos {

class UpdateRunProgress;

// The amber button of the selling screen's top bar that offers a newer version.
// It is shown only while the watched update state holds a version newer than
// this program's; a tap opens the new-version dialog, which leads through a
// confirmation to the download (with its progress dialog) and the hand-over to
// the installer.
class UpdateButton : public QAbstractButton
{
    Q_OBJECT
public:
    // Watches `notifier`; `installer` downloads the offered version and hands
    // over to it. Both outlive the button.
    UpdateButton(velmora::platform::UpdateNotifier &notifier,
                 velmora::platform::UpdateInstallerService &installer, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The version the button offers right now (empty while hidden).
    QString offeredVersion() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    void startDialogs();
    void confirmAndUpdate(const velmora::platform::UpdateInfo &info);
    void runAutoUpdate(const velmora::platform::UpdateInfo &info);
    void install(const QString &installer,
                 const QPointer<velmora::uikit::AppDialog> &progressDialog,
                 const QPointer<UpdateRunProgress> &progress);
    void endRun(const std::optional<QString> &failure,
                const QPointer<velmora::uikit::AppDialog> &progressDialog);

    velmora::platform::UpdateNotifier &m_notifier;
    velmora::platform::UpdateInstallerService &m_installer;
    std::optional<velmora::platform::UpdateInfo> m_shown;
    bool m_dialogsOpen = false;
};

} // namespace velmora::pos

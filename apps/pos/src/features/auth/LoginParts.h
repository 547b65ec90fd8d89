#pragma once

#include "features/auth/LoginDevices.h"
#include "features/settings/login_templates/LoginTemplate.h"
#include "uikit/DataLabel.h"

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <functional>

class QPushButton;

namespace velmora::pos {

class HeroPicture;
class SmallSpinner;

// What a background choice of the sign-in screen shows.
struct LoginBackground
{
    enum class Kind { templateImage, file, network };
    Kind kind = Kind::templateImage;
    LoginTemplate tmpl = LoginTemplate::teal(); // also the fallback of file and network
    QString address;                            // file path or https address
};

// The background of a choice: "template:<id>", "file:<path>", "url:<address>"
// or an address beginning with "http"; everything else, an unknown template
// and a network address that is not https, give the "teal" template.
LoginBackground resolveLoginBackground(const QString &choice);

// The background choice of the sign-in screen: the restaurant setting when it
// is not empty, else "url:" and the legacy custom address, else "template:teal".
QString loginBackgroundChoice(const QString &settingValue,
                              const std::optional<QString> &customAddress);

// Puts a background on the staff sign-in screen's hero picture: the picture
// of a file or an https address over the template, or the template alone.
void showLoginBackground(HeroPicture &hero, const LoginBackground &background);

// A one-line label that shortens its text with "…" to the width the layout
// gives it, and asks for the whole text's width when there is room.
class ElidedLabel : public velmora::uikit::DataLabel
{
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget *parent = nullptr);
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The online indicator of the sign-in top bar: a green Wi-Fi icon, or a red
// Wi-Fi-off icon with a red diagonal stroke, with a tooltip.
class WifiIndicator : public QWidget
{
    Q_OBJECT
public:
    explicit WifiIndicator(QWidget *parent = nullptr);
    void setOnline(bool online);
    bool online() const { return m_online; }
    void retranslate();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_online = true;
};

// A grey 16 icon, a gap and a text; clickable when an action is given.
class InfoRow : public QWidget
{
    Q_OBJECT
public:
    InfoRow(char32_t glyph, const QString &text, std::function<void()> onTap = {},
            QWidget *parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void()> m_onTap;
};

// The bottom bar of the staff sign-in screen: version with a manual update
// check, terminal name, venue name and, when NFC is available, an NFC chip.
class LoginBottomInfo : public QWidget
{
    Q_OBJECT
public:
    LoginBottomInfo(LoginUpdateSource *updates, QWidget *parent = nullptr);
    void setTerminalName(const QString &name);
    void setVenueName(const QString &name);
    void setNfcAvailable(bool available);
    void retranslate();

    bool isChecking() const { return m_checking; }
    QPushButton *refreshButton() const { return m_refresh; }
    QLabel *versionLabel() const { return m_version; }
    QWidget *nfcChip() const { return m_nfc; }

    // The refresh button: one check at a time, then a toast with the result.
    void manualCheck();

private:
    void onChecked(bool answered);
    void refreshVersion();

    QPointer<LoginUpdateSource> m_updates;
    QLabel *m_version = nullptr;
    QPushButton *m_refresh = nullptr;
    SmallSpinner *m_spinner = nullptr;
    ElidedLabel *m_terminal = nullptr;
    ElidedLabel *m_venue = nullptr;
    QWidget *m_nfc = nullptr;
    QWidget *m_nfcSeparator = nullptr;
    QString m_terminalName;
    QString m_venueName;
    bool m_checking = false;
};

} // namespace velmora::pos

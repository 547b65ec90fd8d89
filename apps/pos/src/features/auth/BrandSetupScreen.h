#pragma once

#include "features/auth/SetupScreenFrame.h"
#include "platform/result/Result.h"

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QTimer;

namespace velmora::pos {

class AuthField;

// First setup step of a new device ("/setup/brand"): the restaurant's brand
// slug is checked with the back end 500 ms after the last keystroke; Continue
// leads to the owner e-mail step once the restaurant is confirmed.
class BrandSetupScreen : public SetupScreenFrame
{
    Q_OBJECT
public:
    BrandSetupScreen(AuthService &auth, BackgroundPictures &backgrounds, SettingsService &settings,
                     Navigate navigate, QWidget *parent = nullptr);
    ~BrandSetupScreen() override;

    // Tests shorten the pause before a check.
    void setCheckDelayMs(int ms);

    bool isChecking() const { return m_checking; }
    bool isConfirmed() const { return m_confirmed; }
    std::optional<QString> foundName() const { return m_foundName; }
    std::optional<QString> errorText() const { return m_errorText; }
    AuthField *slugField() const { return m_field; }
    QPushButton *continueButton() const { return m_continue; }

    // Continue, as the button and the field's "go" action do it.
    void submit();

private:
    void onTextChanged(const QString &text);
    void startCheck(const QString &slug);
    void onChecked(const QString &slug, const velmora::platform::Result<> &checked);
    void refresh();
    void retranslate();

    AuthField *m_field = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QPushButton *m_continue = nullptr;
    QTimer *m_checkTimer = nullptr;
    QString m_pendingSlug;

    bool m_checking = false;
    bool m_confirmed = false;
    std::optional<QString> m_lastCheckedSlug;
    std::optional<QString> m_foundName;
    std::optional<QString> m_errorText;
};

} // namespace velmora::pos

#pragma once

#include "features/auth/SetupScreenFrame.h"
#include "platform/result/Result.h"

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QToolButton;

namespace velmora::pos {

class AuthField;
class SmallSpinner;

// Second setup step ("/setup/email"): the owner signs the device in once with
// e-mail and password, then the staff PIN screen follows. A link goes back to
// the first step to choose another restaurant.
class EmailSetupScreen : public SetupScreenFrame
{
    Q_OBJECT
public:
    EmailSetupScreen(AuthService &auth, BackgroundPictures &backgrounds, SettingsService &settings,
                     Navigate navigate, QWidget *parent = nullptr);

    AuthField *emailField() const { return m_email; }
    AuthField *passwordField() const { return m_password; }
    QPushButton *submitButton() const { return m_submit; }
    QPushButton *otherBrandLink() const { return m_otherBrand; }
    QToolButton *eyeButton() const { return m_eye; }
    QLabel *tenantPill() const { return m_pillText; }
    bool isSubmitting() const { return m_submitting; }

    void submit();
    void chooseOtherBrand();

private:
    void onSubmitted(const velmora::platform::Result<> &signedIn);
    void refresh();
    void retranslate();
    void setPasswordHidden(bool hidden);

    QLabel *m_pillText = nullptr;
    QLabel *m_title = nullptr;
    AuthField *m_email = nullptr;
    AuthField *m_password = nullptr;
    QToolButton *m_eye = nullptr;
    QPushButton *m_forgot = nullptr;
    QPushButton *m_submit = nullptr;
    SmallSpinner *m_submitSpinner = nullptr;
    QPushButton *m_otherBrand = nullptr;
    bool m_passwordHidden = true;
    bool m_submitting = false;
};

} // namespace velmora::pos

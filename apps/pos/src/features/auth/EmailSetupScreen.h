#pragma once

#include "core/result/Result.h"

#include <QString>
#include <QWidget>

#include <functional>

class AuthField;
class AuthService;
class HeroPanel;
class QLabel;
class QPushButton;
class QToolButton;
class SetupTopBar;
class SmallSpinner;
struct AuthState;

// Second setup step ("/setup/email"): the owner signs the device in once with
// e-mail and password, then the staff PIN screen follows. A link goes back to
// the first step to choose another restaurant.
class EmailSetupScreen : public QWidget
{
    Q_OBJECT
public:
    using Navigate = std::function<void(const QString &location)>;

    EmailSetupScreen(AuthService &auth, Navigate navigate, QWidget *parent = nullptr);

    AuthField *emailField() const { return m_email; }
    AuthField *passwordField() const { return m_password; }
    QPushButton *submitButton() const { return m_submit; }
    QPushButton *otherBrandLink() const { return m_otherBrand; }
    QToolButton *eyeButton() const { return m_eye; }
    HeroPanel *hero() const { return m_hero; }
    QLabel *tenantPill() const { return m_pillText; }
    bool isSubmitting() const { return m_submitting; }

    void submit();
    void chooseOtherBrand();

private:
    void onSubmitted(const Result<> &signedIn);
    void refresh();
    void retranslate();
    void setPasswordHidden(bool hidden);

    AuthService &m_auth;
    Navigate m_navigate;
    HeroPanel *m_hero = nullptr;
    SetupTopBar *m_topBar = nullptr;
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

#pragma once

#include "core/auth/AuthState.h"
#include "ui/widgets/OneShotTimer.h"

#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

namespace velmora::platform {
class AppSecureStorage;
}

class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora::kds {

class AuthService;
class ErrorBox;
class Spinner;
class StepIndicator;

// What the sign-in screen works with.
struct LoginScreenDeps
{
    AuthService &auth;
    // Where the last signed-in e-mail is kept.
    velmora::platform::AppSecureStorage &storage;
    // To the board, once the sign-in is ready.
    std::function<void()> toBoard;
    // The brand check's wait; empty: the event loop's timer.
    OneShotTimerFactory makeTimer = {};
};

// The two sign-in steps of the display at "/login": the restaurant's brand,
// checked with the server 500 ms after the last change of the field, then the
// staff e-mail and password. Which step shows follows the sign-in stage alone;
// the screen keeps only its fields and a few marks (checking, verified), and
// moves to the board by itself when the stage becomes ready. Brand failures
// show in the error box only; a refused sign-in also as a floating message.
class LoginScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kBrandCheckDelay{500};

    explicit LoginScreen(LoginScreenDeps deps, QWidget *parent = nullptr);
    ~LoginScreen() override;

    bool checking() const { return m_checking; }
    bool verified() const { return m_verified; }

protected:
    // The first frame of the sign-in screen is the display's start-up mark
    // (FirstFrameStamp, for the start-time measures).
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *buildBrandStep();
    QWidget *buildEmailStep();
    void onBrandChanged();
    void runBrandCheck(const QString &normalised);
    void submitEmail();
    void showError(const QString &text);
    void loadCachedEmail();
    void render();

    LoginScreenDeps m_deps;
    std::unique_ptr<OneShotTimer> m_brandTimer;
    bool m_checking = false;
    bool m_verified = false;
    bool m_leaving = false;

    QWidget *m_steps = nullptr; // the column the steps are built in
    QWidget *m_brandStep = nullptr;
    QWidget *m_emailStep = nullptr;
    QLineEdit *m_brand = nullptr;
    Spinner *m_brandSpinner = nullptr;
    QLabel *m_brandCheck = nullptr;
    QPushButton *m_continue = nullptr;
    QLabel *m_tenantName = nullptr;
    QLineEdit *m_email = nullptr;
    QLineEdit *m_password = nullptr;
    QPushButton *m_signIn = nullptr;
    Spinner *m_signInSpinner = nullptr;
    QPushButton *m_otherBrand = nullptr;
    ErrorBox *m_error = nullptr;
    StepIndicator *m_indicator = nullptr;
    std::optional<AuthStage> m_shownStage;
};

} // namespace velmora::kds

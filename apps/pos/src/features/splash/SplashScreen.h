#pragma once

#include <QLabel>
#include <QWidget>

namespace velmora::pos {

class AppRouter;
class DesignScale;
class SessionInterface;

// The first page: restores the session state, then goes on to the selling
// screen (signed in) or the sign-in page of the set-up stage.
class SplashScreen : public QWidget
{
    Q_OBJECT
public:
    // `session` is restored once the splash shows; it outlives the splash.
    SplashScreen(AppRouter &router, SessionInterface &session, DesignScale &scale,
                 QWidget *parent = nullptr);

    QString status() const { return m_status->text(); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void run();

    AppRouter &m_router;
    SessionInterface &m_session;
    QLabel *m_status = nullptr;
    bool m_started = false;
};

// The turning indicator of the splash.
class SplashSpinner : public QWidget
{
    Q_OBJECT
public:
    // Sized to `scale` when made.
    explicit SplashSpinner(const DesignScale &scale, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_angle = 0;
};

} // namespace velmora::pos

#pragma once

#include "features/settings/login_templates/LoginTemplate.h"

#include <QAbstractButton>
#include <QImage>
#include <QWidget>

#include <functional>

namespace velmora::orders {
struct RestaurantSettings;
}

class QLabel;
class QPushButton;
class QScrollArea;

namespace velmora::pos {

class LoginBackgroundService;
class SettingsService;

struct MainScreenSettingsSources
{
    SettingsService &settings;
    LoginBackgroundService &backgrounds;
    // Asks for one picture file; empty when the person cancels.
    std::function<QString(QWidget *parent)> pickFile;
    // Back to the screen it was opened from (the settings hub).
    std::function<void()> back;
};

// The background under the sign-in screens, 220 high with rounded corners:
// an own picture covering the box with its badge, else the template, and the
// "teal" template for a picture that cannot be shown or a value not understood.
class BackgroundPreview : public QWidget
{
    Q_OBJECT
public:
    explicit BackgroundPreview(QWidget *parent = nullptr);
    void setChoice(const QString &value);
    // The template drawn (the fallback included) when no own picture shows.
    const LoginTemplate &shownTemplate() const { return m_template; }
    bool showsOwnPicture() const { return !m_picture.isNull(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_value;
    LoginTemplate m_template = LoginTemplate::teal();
    QImage m_picture;
};

// One built-in background to pick: the picture, its name and tag on a dark
// strip; the current one framed and ticked in the success colour.
class TemplateCard : public QAbstractButton
{
    Q_OBJECT
public:
    TemplateCard(LoginTemplate tmpl, QWidget *parent = nullptr);
    const LoginTemplate &loginTemplate() const { return m_template; }
    void setCurrent(bool current);
    bool isCurrent() const { return m_current; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LoginTemplate m_template;
    bool m_current = false;
};

// The sign-in background ("/settings/main-screen"): the preview and status of
// the current choice, an own picture from a file (copied into the terminal's
// folder) with a reset to the brand template while it is chosen, and the 20
// templates. One change at a time; a failure shows in a red box until the
// screen is left. Follows the settings, whoever changes them.
class MainScreenSettingsScreen : public QWidget
{
    Q_OBJECT
public:
    explicit MainScreenSettingsScreen(MainScreenSettingsSources sources, QWidget *parent = nullptr);

    // Columns of the template grid for a width: two below 540, three below
    // 800, four below 1100, else five.
    static int columnsFor(int width);

    void selectTemplate(const QString &id);
    void pickCustomImage();
    bool isBusy() const { return m_busy; }
    QString errorText() const { return m_error; }

private:
    QWidget *buildTopBar();
    QWidget *sectionHeader(const QString &title, const QString &subtitle, QWidget *parent);
    void showChoice(const velmora::orders::RestaurantSettings &settings);
    void setBusy(bool busy);
    void showError(const QString &text);
    void layoutCards();
    bool eventFilter(QObject *watched, QEvent *event) override;

    MainScreenSettingsSources m_sources;
    bool m_busy = false;
    QString m_error;
    QScrollArea *m_scroll = nullptr;
    BackgroundPreview *m_preview = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_pick = nullptr;
    QPushButton *m_reset = nullptr;
    QWidget *m_grid = nullptr;
    QList<TemplateCard *> m_cards;
    QWidget *m_errorBox = nullptr;
    QLabel *m_errorLabel = nullptr;
};

} // namespace velmora::pos

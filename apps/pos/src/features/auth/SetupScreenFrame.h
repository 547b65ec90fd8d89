#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace velmora::pos {

class AuthService;
class BackgroundPictures;
class HeroPicture;
class SettingsService;
class SetupTopBar;

// The frame both set-up screens are built in: the hero picture on the left
// (the stored custom background once read, else the default photo) and the
// side panel on the right with the top bar (its support chip opens the about
// dialog), the product logo over the screen's form, and the bottom bar with the
// step. A screen adds its rows to `form()`.
class SetupScreenFrame : public QWidget
{
    Q_OBJECT
public:
    using Navigate = std::function<void(const QString &location)>;

    HeroPicture *hero() const { return m_hero; }

protected:
    // The custom background is read and loaded through `backgrounds`; the
    // language menu changes `settings`. Both outlive it.
    SetupScreenFrame(AuthService &auth, BackgroundPictures &backgrounds, SettingsService &settings,
                     Navigate navigate, const QString &step, const QString &stepName,
                     QWidget *parent);

    QVBoxLayout *form() const { return m_form; }
    QWidget *side() const { return m_side; }
    void navigate(const QString &location) const;
    // Puts the frame's own texts in the chosen language.
    void retranslateFrame();

    AuthService &m_auth;

private:
    Navigate m_navigate;
    HeroPicture *m_hero = nullptr;
    SetupTopBar *m_topBar = nullptr;
    QWidget *m_side = nullptr;
    QVBoxLayout *m_form = nullptr;
};

} // namespace velmora::pos

#pragma once

#include <QWidget>

#include <functional>

namespace velmora::uikit {
class DataLabel;
}

class QPushButton;
class QSlider;
class QToolButton;

namespace velmora::pos {

class DisplayInterface;

// One scale of the screen below: its percentage, a minus and a plus button
// (off at the ends of 0.8-1.4) and a slider in steps of 0.05. Every change
// goes through `set`, which stores and applies it.
class ScaleControlCard : public QWidget
{
    Q_OBJECT
public:
    ScaleControlCard(const QString &name, const QString &icon, const QString &title,
                     const QString &subtitle, std::function<void(double)> set,
                     QWidget *parent = nullptr);

    void show(double value);
    double value() const { return m_value; }

private:
    std::function<void(double)> m_set;
    double m_value = 1.0;
    velmora::uikit::DataLabel *m_percent = nullptr;
    QToolButton *m_minus = nullptr;
    QToolButton *m_plus = nullptr;
    QSlider *m_slider = nullptr;
};

// How the terminal fits its screen ("/settings/main-screen/appearance"): the
// window mode (applied at once), the text and icon scales with a live
// preview, and a reset to 100 %. There is no save button: each change is
// stored on this computer and applied to the whole program as it is made.
class UiScaleSettingsScreen : public QWidget
{
    Q_OBJECT
public:
    UiScaleSettingsScreen(DisplayInterface &display, std::function<void()> back,
                          QWidget *parent = nullptr);

    // The percentage a scale shows: 1.35 reads "135%".
    static QString percentText(double scale);

private:
    QWidget *buildModeCard();
    QWidget *buildPreview();
    void showMode();
    void showPreview();

    DisplayInterface &m_display;
    std::function<void()> m_back;
    QList<QPushButton *> m_modeChips;
    ScaleControlCard *m_font = nullptr;
    ScaleControlCard *m_icons = nullptr;
    QWidget *m_preview = nullptr;
    QWidget *m_previewBody = nullptr;
};

} // namespace velmora::pos

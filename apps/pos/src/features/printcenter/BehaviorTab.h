#pragma once

#include "features/printcenter/PrintCenterDeps.h"

#include <QWidget>

#include <optional>

namespace velmora::uikit {
class ToggleSwitch;
}

class QPushButton;
class QToolButton;

namespace velmora::pos {

class PrintCenterTile;

// The automatic printing: receipts after payment, kitchen tickets on Send,
// the drawer on cash, each saved at once; and the printing method with its
// raster test page.
class BehaviorTab : public QWidget
{
    Q_OBJECT
public:
    explicit BehaviorTab(PrintCenterDeps deps, QWidget *parent = nullptr);

    // Changes only the given switch's setting in the settings current now.
    struct Change
    {
        std::optional<bool> autoReceipt;
        std::optional<bool> autoKot;
        std::optional<bool> drawer;
    };
    void set(Change change);

private:
    velmora::uikit::ToggleSwitch *addSwitch(QLayout *into, const QString &name,
                                            const char *titleKey, const char *subKey,
                                            const QString &icon);
    void showSettings();

    PrintCenterDeps m_deps;
    velmora::uikit::ToggleSwitch *m_autoReceipt = nullptr;
    velmora::uikit::ToggleSwitch *m_autoKot = nullptr;
    velmora::uikit::ToggleSwitch *m_drawer = nullptr;
};

// The printing method (text or raster) and the raster test print.
class RasterSection : public QWidget
{
    Q_OBJECT
public:
    explicit RasterSection(PrintCenterDeps deps, QWidget *parent = nullptr);

    void sendTestPrint();
    bool sending() const { return m_sending; }

private:
    PrintCenterTile *methodCard(const QString &name, const QString &icon, const QString &title,
                                const QString &subtitle, bool raster);
    void choose(bool raster);
    void showConfig();
    void setSending(bool sending);

    PrintCenterDeps m_deps;
    PrintCenterTile *m_textCard = nullptr;
    PrintCenterTile *m_rasterCard = nullptr;
    QPushButton *m_test = nullptr;
    bool m_sending = false;
};

} // namespace velmora::pos

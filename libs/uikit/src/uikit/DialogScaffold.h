#pragma once

#include "theme/AppIcons.h"
#include "uikit/Buttons.h"
#include "platform/i18n/keys/cart.h"
#include "platform/i18n/keys/common.h"

#include <QColor>
#include <QFont>
#include <QMargins>
#include <QString>
#include <QVariant>

#include <optional>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace velmora::uikit {

class AppDialog;
class DataLabel;

// How a dialog's content is spaced and its title set. The defaults are the
// confirmations' (a title of 20 px over a short body and a row of actions).
struct DialogLook
{
    QMargins margins{24, 22, 24, 16};
    int spacing = 12;
    int titleSize = 20;
    QFont::Weight titleWeight = QFont::DemiBold;
    // A whole font for the title instead (a style of the theme's type scale).
    std::optional<QFont> titleFont;
    int headerSpacing = 10;
    int actionSpacing = 8;
    // A header drawn as a band of its own (the pickers' dark headers): its fill,
    // the title's colour on it and its margins. The content then has no margins
    // of its own; the body and the actions bring theirs.
    std::optional<QColor> band;
    QColor onBand;
    QMargins bandMargins{12, 10, 12, 10};
};

// The content of an in-window dialog (AppDialog) laid out in its three parts: a
// header (an icon, the title, a close button), the body, and a row of actions at
// the bottom. It lays out a widget the caller made (its content) and owns no
// widget itself, so a dialog class keeps its own type:
//
//   DialogScaffold scaffold(*this, dialog, {.titleSize = 18, .titleWeight = QFont::Bold});
//   scaffold.setTitle(t(tr::cartOrderNote));
//   scaffold.body()->addWidget(m_text);
//   scaffold.addClosingAction(ButtonRole::secondary, "noteCancel", t(tr::commonCancel), {});
class DialogScaffold
{
public:
    DialogScaffold(QWidget &content, AppDialog &dialog, const DialogLook &look = {});

    // Header. The title is a label for data (plain text), made on first use.
    DataLabel *title();
    DataLabel *setTitle(const QString &text,
                        const QString &objectName = QStringLiteral("dialogTitle"));
    // An icon before the title, `size` pixels in `colour`.
    QLabel *setIcon(const velmora::theme::AppIcon &icon, const QColor &colour, int size = 24);
    // A bare close button at the end of the header; it closes the dialog with
    // `value` (none: as dismissed).
    QToolButton *addCloseButton(const QString &objectName, const velmora::theme::AppIcon &icon,
                                const QColor &colour, std::optional<QVariant> value = std::nullopt);
    QHBoxLayout *header() const { return m_header; }
    QWidget *headerBand() const { return m_band; }

    // Whatever the dialog says and asks, top to bottom.
    QVBoxLayout *body() const { return m_body; }

    // Actions, left to right. `stretch` 1 makes the buttons share the row;
    // otherwise put `actions()->addStretch()` where the gap goes.
    QHBoxLayout *actions() const { return m_actions; }
    QPushButton *addAction(ButtonRole role, const QString &objectName, const QString &text = {},
                           int stretch = 0);
    // An action that closes the dialog with `value` (none: as dismissed).
    QPushButton *addClosingAction(ButtonRole role, const QString &objectName, const QString &text,
                                  std::optional<QVariant> value, int stretch = 0);

private:
    QWidget &m_content;
    AppDialog &m_dialog;
    DialogLook m_look;
    QWidget *m_band = nullptr;
    QHBoxLayout *m_header = nullptr;
    QLabel *m_icon = nullptr;
    DataLabel *m_title = nullptr;
    QVBoxLayout *m_body = nullptr;
    QHBoxLayout *m_actions = nullptr;
};

} // namespace velmora::uikit

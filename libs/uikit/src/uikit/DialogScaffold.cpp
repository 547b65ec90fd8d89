/*
 * Lays out a dialog's content on a widget the caller supplies and fills it on request. The
 * constructor fixes the order of header, body and actions in one column, with the header inside a
 * coloured panel when the look has a band. The title and icon are made on first use and reused
 * afterwards, while each button call adds another button. Closing buttons end in closeWith() on
 * the dialog.
 */
#include "uikit/DialogScaffold.h"

#include "uikit/AppDialog.h"
#include "uikit/DataLabel.h"
#include "uikit/WidgetStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace velmora::theme;

namespace velmora::uikit {

DialogScaffold::DialogScaffold(QWidget &content, AppDialog &dialog, const DialogLook &look)
    : m_content(content)
    , m_dialog(dialog)
    , m_look(look)
{
    // Installs itself as the content's layout, so the widget must not have one yet.
    auto *column = new QVBoxLayout(&m_content);
    if (m_look.band) {
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        m_band = new RoundedPanel(*m_look.band, QColor(), 0, &m_content);
        m_header = new QHBoxLayout(m_band);
        m_header->setContentsMargins(m_look.bandMargins);
        column->addWidget(m_band);
    } else {
        column->setContentsMargins(m_look.margins);
        column->setSpacing(m_look.spacing);
        m_header = new QHBoxLayout;
        column->addLayout(m_header);
    }
    m_header->setSpacing(m_look.headerSpacing);
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    // With a band, margins and spacing are zero throughout the column, so the band reaches the
    // content's edges.
    m_body->setSpacing(m_look.band ? 0 : m_look.spacing);
    column->addLayout(m_body);
    m_actions = new QHBoxLayout;
    m_actions->setSpacing(m_look.actionSpacing);
    column->addLayout(m_actions);
}

DataLabel *DialogScaffold::title()
{
    if (!m_title) {
        m_title = new DataLabel(m_band ? m_band : &m_content);
        m_title->setWordWrap(true);
        if (m_look.titleFont)
            m_title->setFont(*m_look.titleFont);
        else
            setTextStyle(m_title, m_look.titleSize, m_look.titleWeight);
        if (m_band)
            setTextColor(m_title, m_look.onBand);
        // The index depends on whether an icon is there, so title and icon can be set in either
        // order. The stretch of 1 gives the title the spare width and pushes a close button to the
        // end.
        m_header->insertWidget(m_icon ? 1 : 0, m_title, 1);
    }
    return m_title;
}

DataLabel *DialogScaffold::setTitle(const QString &text, const QString &objectName)
{
    DataLabel *label = title();
    label->setObjectName(objectName);
    label->setText(text);
    return label;
}

QLabel *DialogScaffold::setIcon(const AppIcon &icon, const QColor &colour, int size)
{
    if (!m_icon) {
        m_icon = new QLabel(m_band ? m_band : &m_content);
        m_header->insertWidget(0, m_icon);
    }
    m_icon->setPixmap(icon.pixmap(size, colour, m_content.devicePixelRatioF()));
    return m_icon;
}

QToolButton *DialogScaffold::addCloseButton(const QString &objectName, const AppIcon &icon,
                                            const QColor &colour, std::optional<QVariant> value)
{
    auto *close = makeBareIconButton(objectName, icon, colour, 0, m_band ? m_band : &m_content);
    // The handler captures the dialog pointer and a copy of `value` instead of `this`, because the
    // scaffold may be a local object that is gone by the time of the click.
    AppDialog *dialog = &m_dialog;
    QObject::connect(close, &QToolButton::clicked, dialog,
                     [dialog, value] { dialog->closeWith(value); });
    m_header->addWidget(close);
    return close;
}

QPushButton *DialogScaffold::addAction(ButtonRole role, const QString &objectName,
                                       const QString &text, int stretch)
{
    auto *button = makeButton(role, objectName, text, &m_content);
    m_actions->addWidget(button, stretch);
    return button;
}

QPushButton *DialogScaffold::addClosingAction(ButtonRole role, const QString &objectName,
                                              const QString &text, std::optional<QVariant> value,
                                              int stretch)
{
    QPushButton *button = addAction(role, objectName, text, stretch);
    AppDialog *dialog = &m_dialog;
    // With the dialog as context object, the connection ends when the dialog is destroyed, so the
    // captured pointer is not used after that.
    QObject::connect(button, &QPushButton::clicked, dialog,
                     [dialog, value] { dialog->closeWith(value); });
    return button;
}

} // namespace velmora::uikit

#pragma once

#include "theme/AppIcons.h"

#include <QPushButton>
#include <QString>

namespace velmora::pos {

// A card pressed as one button in the print centre: an icon, a bold title and
// a grey line under it (the printer tools, the printing-method choices). A
// chosen one has a stronger border, its icon and title in the control colour
// and a check mark at its right end.
class PrintCenterTile : public QPushButton
{
    Q_OBJECT
public:
    PrintCenterTile(const QString &objectName, const velmora::theme::AppIcon &icon,
                    const QString &title, const QString &subtitle, QWidget *parent = nullptr);

    const velmora::theme::AppIcon &glyph() const { return m_icon; }
    QString title() const { return m_title; }
    QString subtitle() const { return m_subtitle; }
    bool isChosen() const { return m_chosen; }
    void setChosen(bool chosen);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    velmora::theme::AppIcon m_icon;
    QString m_title;
    QString m_subtitle;
    bool m_chosen = false;
};

} // namespace velmora::pos

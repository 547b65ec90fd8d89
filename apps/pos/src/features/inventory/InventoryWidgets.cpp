/*
 * Builds the small widgets and pictures that the inventory pages and dialogs have in common, in
 * the app's theme. The widget functions create a new object under the parent they are given, which
 * then owns it; placing it in a layout and connecting its signals is left to the caller.
 * labelled() is the exception in that it takes an existing field and moves it into a new box, with
 * its texts made by caption(). No state is kept between calls.
 */
#include "InventoryWidgets.h"

#include "InventoryStyle.h"

#include "theme/TextScale.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/TopToast.h"
#include "uikit/WidgetStyle.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

// A QPushButton sizes itself by its text and icon; this one by its layout.
class LaidOutButton : public QPushButton
{
public:
    using QPushButton::QPushButton;

    // The layout's hint is raised to the button's minimum size: a layout asking for 40 pixels in a
    // button with a minimum height of 56 gives 56. With no layout set, the usual QPushButton size
    // applies.
    QSize sizeHint() const override
    {
        return layout() ? layout()->sizeHint().expandedTo(minimumSize()) : QPushButton::sizeHint();
    }
    QSize minimumSizeHint() const override
    {
        return layout() ? layout()->minimumSize() : QPushButton::minimumSizeHint();
    }
    bool hasHeightForWidth() const override { return layout() && layout()->hasHeightForWidth(); }
    // The taller of the minimum height and what the layout needs at this width. With a minimum of
    // 56, texts that wrap to 80 pixels give 80, and texts that need 40 still give 56.
    int heightForWidth(int width) const override
    {
        return std::max(minimumHeight(),
                        layout() ? layout()->totalHeightForWidth(width)
                                 : QPushButton::heightForWidth(width));
    }
};

} // namespace

QPushButton *InventoryWidgets::rowButton(const QString &objectName, int minimumHeight,
                                         QWidget *parent)
{
    auto *button = new LaidOutButton(parent);
    button->setObjectName(objectName);
    button->setFlat(true);
    button->setMinimumHeight(minimumHeight);
    button->setCursor(Qt::PointingHandCursor);
    // QPushButton's default policy fixes the height. Preferred, together with the height-for-width
    // flag, lets a row grow when its texts wrap.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    button->setSizePolicy(policy);
    return button;
}

QPixmap InventoryWidgets::emojiPicture(const QString &emoji, int pixelSize, qreal ratio)
{
    // Half the font size is added as room around the glyph: 24 gives a side of 36. At a ratio of 2
    // the pixmap then holds 72 by 72 device pixels, while the drawing below still works in the 36
    // logical ones.
    const int side = pixelSize + pixelSize / 2;
    QPixmap picture(QSize(side, side) * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    QFont font = painter.font();
    font.setPixelSize(TextScale::pixels(pixelSize));
    painter.setFont(font);
    painter.setPen(AppTheme::textPrimary2());
    painter.drawText(QRect(0, 0, side, side), Qt::AlignCenter, emoji);
    return picture;
}

// The button is neither connected nor placed in the bar's layout; the caller does both.
QToolButton *InventoryWidgets::refreshButton(const QString &objectName, const QString &tooltip,
                                             QWidget *bar)
{
    QToolButton *refresh =
            makeBareIconButton(objectName, AppIcons::named(QStringLiteral("refresh")),
                               AppTheme::textPrimary2(), 24, bar);
    refresh->setToolTip(tooltip);
    return refresh;
}

QScrollArea *InventoryWidgets::clearScrollArea(QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // This clears the viewport only. QScrollArea::setWidget() switches autoFillBackground on for
    // the content widget, so a caller that wants the content clear as well must switch it off
    // after that call.
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

QLineEdit *InventoryWidgets::numberEdit(const QString &objectName, QWidget *parent,
                                        bool moneyDecimals)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setMinimumHeight(AppTheme::kMinTouchSize);
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // A price takes up to 9 digits before the separator and 2 after it, a quantity up to 12 and 3:
    // "12,50" fits both, "12.505" only the quantity. Empty text and a lone "," match too, so
    // whoever reads the field must still handle input that is not a number.
    const QString shape = moneyDecimals ? QStringLiteral("^\\d{0,9}([.,]\\d{0,2})?$")
                                        : QStringLiteral("^\\d{0,12}([.,]\\d{0,3})?$");
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(shape), edit));
    return edit;
}

QLineEdit *InventoryWidgets::textEdit(const QString &objectName, const QString &hint, int maxLength,
                                      QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setPlaceholderText(hint);
    edit->setMaxLength(maxLength);
    edit->setMinimumHeight(AppTheme::kMinTouchSize);
    return edit;
}

DataLabel *InventoryWidgets::caption(const QString &text, int pixelSize, const QColor &colour,
                                     QWidget *parent, bool bold)
{
    auto *label = new DataLabel(text, parent);
    label->setWordWrap(true);
    setTextStyle(label, pixelSize, bold ? QFont::Bold : QFont::Normal);
    setTextColor(label, colour);
    return label;
}

QWidget *InventoryWidgets::labelled(const QString &label, QWidget *field, QWidget *parent,
                                    const QString &suffix, const QString &helper)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(caption(label, 12, AppTheme::textSecondary(), box, true));
    auto *line = new QHBoxLayout;
    line->setSpacing(8);
    // The field may have been created under another parent; from here the box owns it and deletes
    // it. Its stretch of 1 gives it the spare width of the line, beside the suffix.
    field->setParent(box);
    line->addWidget(field, 1);
    if (!suffix.isEmpty())
        line->addWidget(caption(suffix, 13, AppTheme::textSecondary(), box));
    column->addLayout(line);
    if (!helper.isEmpty())
        column->addWidget(caption(helper, 11, AppTheme::textSecondary(), box));
    return box;
}

void InventoryWidgets::errorToast(QWidget *context, const QString &text)
{
    TopToast::showSnack(
            context,
            SnackBar{.content = text, .backgroundColor = AppTheme::color(Semantic::danger)});
}

void InventoryWidgets::successToast(QWidget *context, const QString &text)
{
    TopToast::showSnack(context, SnackBar{.content = text, .backgroundColor = AppTheme::accent()});
}

} // namespace velmora::pos

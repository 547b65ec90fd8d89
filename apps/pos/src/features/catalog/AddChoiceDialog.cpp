/*
 * Shows a bottom sheet with three tappable rows and reports which one was tapped. The choice
 * travels through the dialog as a plain int: a tile closes the dialog with its enum value in a
 * QVariant, and show() receives an optional int, checks its range and turns it back into an
 * AddChoice. A dismissed sheet and an out-of-range number both reach the caller as no choice.
 */
#include "AddChoiceDialog.h"

#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "uikit/AppDialog.h"
#include "uikit/DataLabel.h"
#include "uikit/WidgetStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

// The sheet's texts are fixed Azerbaijani, the same in every language.
const QString kSheetTitle = QStringLiteral("Yeni əlavə et");

// What one row needs to be built. The tile reads everything but `answer`, which the sheet's click
// handler uses.
struct ChoiceTileLook
{
    AddChoice answer;
    QString objectName;
    QString icon;
    QColor accent;
    QString title;
    QString subtitle;
};

// One choice: a row on a tint of its accent, tapped anywhere.
class ChoiceTile : public QPushButton
{
public:
    // The fill is mixed once here and kept, so paintEvent only has to adjust it for the pressed
    // state.
    ChoiceTile(const ChoiceTileLook &look, QWidget *parent)
        : QPushButton(parent)
        , m_fill(AppTheme::mix(AppTheme::surface(), look.accent, 0.06))
    {
        setObjectName(look.objectName);
        setCursor(Qt::PointingHandCursor);
        // The texts are child labels and the button's own text stays empty, so assistive tools
        // need the name set here.
        setAccessibleName(look.title);
        setFlat(true);
        setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(12);
        auto *square = new RoundedPanel(AppTheme::mix(AppTheme::surface(), look.accent, 0.15),
                                        QColor(), 10, this);
        square->setFixedSize(42, 42);
        // The attribute covers a widget's children as well, so the glyph inside the square needs
        // no setting of its own. The labels placed directly on the tile each get theirs.
        square->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *squareLayout = new QVBoxLayout(square);
        squareLayout->setContentsMargins(0, 0, 0, 0);
        auto *glyph = new QLabel(square);
        // The background given here repeats the square's fill from above; change the two mixes
        // together, or the mark is matched against a colour that is not behind it.
        const QColor mark = AppTheme::withContrast(
                look.accent, AppTheme::textPrimary2(),
                {AppTheme::mix(AppTheme::surface(), look.accent, 0.15)}, 3.0);
        glyph->setPixmap(AppIcons::named(look.icon).pixmap(22, mark, devicePixelRatioF()));
        squareLayout->addWidget(glyph, 0, Qt::AlignCenter);
        row->addWidget(square);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = new DataLabel(look.title, this);
        setTextStyle(title, 15, QFont::Bold);
        title->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(title);
        auto *subtitle = new DataLabel(look.subtitle, this);
        setTextStyle(subtitle, 12);
        setTextColor(subtitle, AppTheme::textSecondary());
        subtitle->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(subtitle);
        row->addLayout(texts, 1);
        auto *chevron = new QLabel(this);
        chevron->setPixmap(AppIcons::named(QStringLiteral("chevron_right"))
                                   .pixmap(22, AppTheme::textSecondary(), devicePixelRatioF()));
        chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(chevron);
    }

    // A push button measures its text; this one is as big as its row.
    QSize sizeHint() const override { return layout()->sizeHint().expandedTo({0, 66}); }
    // The 66 is a floor for the height, and the width is left to the layout. The square with its
    // row margins takes 42 + 10 + 10 = 62, which is raised to 66, while taller texts push the tile
    // beyond that.
    QSize minimumSizeHint() const override { return layout()->minimumSize().expandedTo({0, 66}); }

protected:
    // The base class is not called, so the tile draws no button frame, text or focus mark, only
    // this rounded fill. The child widgets then paint themselves on top of it.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(isDown() ? AppTheme::mix(m_fill, AppTheme::textPrimary2(), 0.06) : m_fill);
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
    }

private:
    QColor m_fill;
};

} // namespace

AddChoiceDialog::AddChoiceDialog(AppDialog &dialog, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("addChoiceSheet"));
    // Together with the minimum below, this keeps the sheet between 420 and 640 wide.
    setMaximumWidth(640);
    setMinimumWidth(420);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 10, 20, 20);
    column->setSpacing(8);

    auto *grab = new RoundedPanel(AppTheme::borderColor(), QColor(), 2, this);
    grab->setFixedSize(40, 4);
    column->addWidget(grab, 0, Qt::AlignHCenter);

    auto *heading = new QHBoxLayout;
    heading->setSpacing(8);
    auto *icon = new QLabel(this);
    icon->setPixmap(
            AppIcons::named(QStringLiteral("add_circle_outline"))
                    .pixmap(22,
                            AppTheme::withContrast(AppTheme::primary(), AppTheme::textPrimary2(),
                                                   {AppTheme::surface()}, 3.0),
                            devicePixelRatioF()));
    heading->addWidget(icon);
    auto *title = new DataLabel(kSheetTitle, this);
    title->setObjectName(QStringLiteral("addChoiceTitle"));
    setTextStyle(title, 18, QFont::Bold);
    heading->addWidget(title, 1);
    column->addLayout(heading);

    // The order here is the order on screen. Each entry carries its own answer, so rows can be
    // moved without touching the enum.
    const QList<ChoiceTileLook> tiles{
            {AddChoice::product, QStringLiteral("addChoiceProduct"),
             QStringLiteral("restaurant_menu"), AppTheme::primary(), QStringLiteral("Yeni məhsul"),
             QStringLiteral("Ad, qiymət, kateqoriya, şəkil")},
            {AddChoice::category, QStringLiteral("addChoiceCategory"), QStringLiteral("category"),
             AppTheme::actionBlue(), QStringLiteral("Yeni kateqoriya"),
             QStringLiteral("Məhsul qrupu (məs. \"Pizza\", \"İçkilər\")")},
            {AddChoice::combo, QStringLiteral("addChoiceCombo"), QStringLiteral("dinner_dining"),
             AppTheme::color(Semantic::combo), QStringLiteral("Kombo Menyu"),
             QStringLiteral("Set — bir neçə məhsulu vahid qiymətə birləşdir")},
    };
    for (const ChoiceTileLook &look : tiles) {
        auto *tile = new ChoiceTile(look, this);
        // The answer is copied because `tiles` is gone when the constructor returns. The dialog is
        // captured by reference and has to be alive whenever a tile can be clicked.
        connect(tile, &QPushButton::clicked, this,
                [&dialog, answer = look.answer] { dialog.closeWith(QVariant(int(answer))); });
        column->addWidget(tile);
    }
}

AppDialog *AddChoiceDialog::show(QWidget *context,
                                 std::function<void(std::optional<AddChoice>)> chosen)
{
    // The int asked for here has to match the type the tiles put into the QVariant.
    return openAppDialogOf<int>(
            [](AppDialog &dialog) -> QWidget * { return new AddChoiceDialog(dialog); }, context,
            [chosen = std::move(chosen)](std::optional<int> answer) {
                // The check relies on `combo` being the last enumerator: 1 becomes category, while
                // 3 or a negative number gives none. A value added after `combo` needs this bound
                // moved, or choosing it would look like a dismissal. `chosen` is called without a
                // test, so it must not be empty.
                if (!answer || *answer < 0 || *answer > int(AddChoice::combo))
                    chosen(std::nullopt);
                else
                    chosen(AddChoice(*answer));
            },
            true, AppDialog::Placement::bottomSheet);
}

} // namespace velmora::pos

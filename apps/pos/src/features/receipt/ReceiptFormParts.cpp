/*
 * Builds the rows of the receipt forms: a titled card, and the switches, text fields, notes, chips
 * and drop-down lists inside it. section() makes the card, rowsOf() gives its column, and the add
 * functions append to that column in the order they are called, parenting their widgets to the
 * card. Inputs get their starting value before their callback is connected, so building a form
 * reports no change. Nothing is kept here between calls; later changes leave only through the
 * callbacks.
 */
#include "features/receipt/ReceiptFormParts.h"

#include "features/receipt/ReceiptStyle.h"

#include "theme/AppTheme.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/ToggleSwitch.h"
#include "uikit/WidgetStyle.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

// A switch's row: a tap anywhere on it toggles the switch.
class ReceiptSwitchRow : public QWidget
{
public:
    ReceiptSwitchRow(const QString &label, QWidget *parent)
        : QWidget(parent)
    {
        auto *line = new QHBoxLayout(this);
        line->setContentsMargins(0, 0, 0, 0);
        auto *text = new DataLabel(label, this);
        text->setWordWrap(true);
        setTextStyle(text, 15);
        line->addWidget(text, 1);
        m_switch = new ToggleSwitch(this);
        line->addWidget(m_switch);
        setMinimumHeight(AppTheme::kMinTouchSize);
    }
    ToggleSwitch *toggle() const { return m_switch; }

protected:
    // QWidget ignores a press by default, and it would pass on to the parent. Accepting it makes
    // this row the one that receives the matching release.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A finger that slides off the row before lifting changes nothing.
        if (rect().contains(event->position().toPoint()))
            m_switch->toggle();
        QWidget::mouseReleaseEvent(event);
    }

private:
    ToggleSwitch *m_switch = nullptr;
};

} // namespace

namespace ReceiptFormParts {

QWidget *section(const QString &objectName, const QString &title, const QString &subtitle,
                 QWidget *parent)
{
    auto *card = new RoundedPanel(AppTheme::surface(), AppTheme::borderColor(), 14, parent);
    card->setObjectName(objectName);
    auto *rows = new QVBoxLayout(card);
    rows->setContentsMargins(18, 14, 18, 16);
    rows->setSpacing(10);
    auto *heading = new DataLabel(title, card);
    setTextStyle(heading, ReceiptStyle::kSectionTitleSize, QFont::Bold);
    rows->addWidget(heading);
    // An empty subtitle adds no label, as an empty one would still cost a row and its spacing.
    if (!subtitle.isEmpty()) {
        auto *sub = new DataLabel(subtitle, card);
        sub->setWordWrap(true);
        setTextStyle(sub, ReceiptStyle::kCaptionSize);
        setTextColor(sub, AppTheme::textSecondary());
        rows->addWidget(sub);
    }
    return card;
}

// The cast is unchecked: pass only a widget made by section(), whose layout is a QVBoxLayout.
QVBoxLayout *rowsOf(QWidget *section)
{
    return static_cast<QVBoxLayout *>(section->layout());
}

ToggleSwitch *addSwitch(QVBoxLayout *rows, const QString &objectName, const QString &label, bool on,
                        std::function<void(bool)> changed)
{
    auto *row = new ReceiptSwitchRow(label, rows->parentWidget());
    // The row and its switch get separate names, so each can be found: "logo" names the switch and
    // "logoRow" the row around it.
    row->setObjectName(objectName + QStringLiteral("Row"));
    ToggleSwitch *toggle = row->toggle();
    toggle->setObjectName(objectName);
    toggle->setChecked(on);
    QObject::connect(toggle, &ToggleSwitch::toggled, row, std::move(changed));
    rows->addWidget(row);
    return toggle;
}

QLineEdit *addText(QVBoxLayout *rows, const QString &objectName, const QString &label,
                   const QString &hint, const QString &text,
                   std::function<void(const QString &)> changed)
{
    auto *box = new QWidget(rows->parentWidget());
    box->setObjectName(objectName + QStringLiteral("Box"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *caption = new DataLabel(label, box);
    setTextStyle(caption, ReceiptStyle::kCaptionSize, QFont::DemiBold);
    column->addWidget(caption);
    auto *field = new QLineEdit(box);
    field->setObjectName(objectName);
    field->setPlaceholderText(hint);
    field->setText(text);
    field->setMinimumHeight(AppTheme::kMinTouchSize);
    // textChanged fires on each edit and also when code sets the text later, so the callback runs
    // then too. It receives the text untrimmed.
    QObject::connect(field, &QLineEdit::textChanged, box, std::move(changed));
    column->addWidget(field);
    rows->addWidget(box);
    return field;
}

// Returns the outermost widget, the label itself or the box around it, so that a caller who hides
// the result hides the frame as well.
QWidget *addNote(QVBoxLayout *rows, const QString &text, bool boxed)
{
    auto *note = new DataLabel(text, rows->parentWidget());
    note->setWordWrap(true);
    setTextStyle(note, ReceiptStyle::kCaptionSize);
    setTextColor(note, AppTheme::textSecondary());
    if (!boxed) {
        rows->addWidget(note);
        return note;
    }
    auto *box = new RoundedPanel(AppTheme::lightBg(), AppTheme::borderColor(), 10,
                                 rows->parentWidget());
    auto *inside = new QVBoxLayout(box);
    inside->setContentsMargins(12, 8, 12, 8);
    // The label was created under the card; from here it belongs to the box and goes with it.
    note->setParent(box);
    inside->addWidget(note);
    rows->addWidget(box);
    return box;
}

QList<QPushButton *> addChips(QVBoxLayout *rows, const QString &objectName, const QString &caption,
                              const QList<ChipChoice> &choices, const QString &chosen,
                              std::function<void(const QString &)> changed)
{
    if (!caption.isEmpty()) {
        auto *label = new DataLabel(caption, rows->parentWidget());
        label->setWordWrap(true);
        setTextStyle(label, ReceiptStyle::kCaptionSize, QFont::DemiBold);
        rows->addWidget(label);
    }
    auto *line = new QHBoxLayout;
    line->setSpacing(8);
    QList<QPushButton *> chips;
    for (const ChipChoice &choice : choices) {
        const QString text = choice.subtitle.isEmpty()
                ? choice.title
                : choice.title + QLatin1Char('\n') + choice.subtitle;
        QPushButton *chip =
                makeChip(objectName + QLatin1Char('_') + choice.value, text, rows->parentWidget());
        // A chosen value that matches none of the choices leaves all chips unmarked.
        setChipChosen(chip, choice.value == chosen);
        chips.append(chip);
        line->addWidget(chip);
    }
    line->addStretch(1);
    // Connected in a second loop because each handler copies the list: in the first loop, the
    // first chip's copy would lack the chips after it and could not unmark them.
    for (qsizetype i = 0; i < chips.size(); ++i) {
        QObject::connect(chips[i], &QPushButton::clicked, chips[i],
                         [chips, i, value = choices[i].value, changed] {
                             // Keeps a single chip marked: with choices a, b and c, a click on c
                             // has i = 2, so chips 0 and 1 are unmarked, 2 is marked, and the
                             // callback gets "c". Clicking the marked chip calls it again with the
                             // same value.
                             for (qsizetype j = 0; j < chips.size(); ++j)
                                 setChipChosen(chips[j], j == i);
                             changed(value);
                         });
    }
    rows->addLayout(line);
    return chips;
}

QComboBox *addChoice(QVBoxLayout *rows, const QString &objectName, const QString &label,
                     const QList<ChipChoice> &choices, const QString &chosen,
                     std::function<void(const QString &)> changed)
{
    auto *caption = new DataLabel(label, rows->parentWidget());
    setTextStyle(caption, ReceiptStyle::kCaptionSize, QFont::DemiBold);
    rows->addWidget(caption);
    auto *box = new QComboBox(rows->parentWidget());
    box->setObjectName(objectName);
    box->setMinimumHeight(AppTheme::kMinTouchSize);
    for (const ChipChoice &choice : choices)
        box->addItem(choice.title, choice.value);
    // findData gives -1 for an unknown value, which max turns into the first entry: with choices a
    // and b, "b" selects index 1 and "z" index 0. As the callback is connected afterwards, it is
    // not told of this fallback.
    box->setCurrentIndex(std::max(0, box->findData(chosen)));
    QObject::connect(box, &QComboBox::currentIndexChanged, box, [box, changed](int index) {
        // The index is -1 when nothing is selected, as after the list is cleared; there is no
        // value to report then.
        if (index >= 0)
            changed(box->itemData(index).toString());
    });
    rows->addWidget(box);
    return box;
}

} // namespace ReceiptFormParts

} // namespace velmora::pos

#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

namespace velmora::uikit {
class ToggleSwitch;
}

class QComboBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace velmora::pos {

// The receipt form's building blocks: a titled section card and its rows.
// Every row reports a change through its callback; none stores anything.
namespace ReceiptFormParts {

// A card with a title and an optional subtitle; rows go into its layout.
QWidget *section(const QString &objectName, const QString &title, const QString &subtitle,
                 QWidget *parent);
QVBoxLayout *rowsOf(QWidget *section);

// A switch with its label; tapping the row toggles it too.
velmora::uikit::ToggleSwitch *addSwitch(QVBoxLayout *rows, const QString &objectName,
                                        const QString &label, bool on,
                                        std::function<void(bool)> changed);

// A labelled one-line text field.
QLineEdit *addText(QVBoxLayout *rows, const QString &objectName, const QString &label,
                   const QString &hint, const QString &text,
                   std::function<void(const QString &)> changed);

// A muted note or an information box (the text wraps).
QWidget *addNote(QVBoxLayout *rows, const QString &text, bool boxed = false);

struct ChipChoice
{
    QString value;
    QString title;
    QString subtitle; // under the title when not empty
};

// A row of chips, one of them chosen; a tap chooses (also the chosen one).
QList<QPushButton *> addChips(QVBoxLayout *rows, const QString &objectName, const QString &caption,
                              const QList<ChipChoice> &choices, const QString &chosen,
                              std::function<void(const QString &)> changed);

// A choice list of values with their texts; an empty selection is ignored.
QComboBox *addChoice(QVBoxLayout *rows, const QString &objectName, const QString &label,
                     const QList<ChipChoice> &choices, const QString &chosen,
                     std::function<void(const QString &)> changed);

} // namespace ReceiptFormParts

} // namespace velmora::pos

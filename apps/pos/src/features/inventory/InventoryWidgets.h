#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

#include <functional>

namespace velmora::uikit {
class DataLabel;
}

class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QWidget;

namespace velmora::pos {

// Small pieces the inventory screens and dialogs share.
namespace InventoryWidgets {

// A field for a quantity: digits with at most one "." or "," and at most
// three decimals (`moneyDecimals`: two, for a price).
QLineEdit *numberEdit(const QString &objectName, QWidget *parent, bool moneyDecimals = false);
// A plain text field of at most `maxLength` characters.
QLineEdit *textEdit(const QString &objectName, const QString &hint, int maxLength, QWidget *parent);
// A field with its label above, an optional suffix beside it and help below.
QWidget *labelled(const QString &label, QWidget *field, QWidget *parent, const QString &suffix = {},
                  const QString &helper = {});
velmora::uikit::DataLabel *caption(const QString &text, int pixelSize, const QColor &colour,
                                   QWidget *parent, bool bold = false);
// A pressable row laid out like a widget: it is as tall as its wrapped texts
// need, so none of them is cut.
QPushButton *rowButton(const QString &objectName, int minimumHeight, QWidget *parent);
// An emoji as a picture in its own colours: it is no text to be read against
// a colour, and it looks the same on every theme.
QPixmap emojiPicture(const QString &emoji, int pixelSize, qreal ratio);
// The refresh arrow on a page's top bar, `tooltip` on it.
QToolButton *refreshButton(const QString &objectName, const QString &tooltip, QWidget *bar);
// A scroll area that lets its dialog's card show through, edge included.
QScrollArea *clearScrollArea(QWidget *parent);
// The top toasts: red for an error, the accent colour for a success.
void errorToast(QWidget *context, const QString &text);
void successToast(QWidget *context, const QString &text);

} // namespace InventoryWidgets

} // namespace velmora::pos

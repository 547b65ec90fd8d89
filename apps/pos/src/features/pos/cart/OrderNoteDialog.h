#pragma once

#include <QWidget>

namespace velmora::uikit {
class AppDialog;
}

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace velmora::pos {

class CartNotifier;

// The note of the whole order for the kitchen. Save closes it with the text as
// typed (blanks kept), cancel with nothing.
class OrderNoteDialog : public QWidget
{
    Q_OBJECT
public:
    OrderNoteDialog(velmora::uikit::AppDialog &dialog, const QString &note,
                    QWidget *parent = nullptr);

private:
    void refresh();

    velmora::uikit::AppDialog &m_dialog;
    QLabel *m_title = nullptr;
    QPlainTextEdit *m_text = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
};

// Opens the dialog over the window of `context` with the note of `cart`; a
// saved empty text takes the note off the cart, any other becomes its note.
void showOrderNoteDialog(QWidget *context, CartNotifier &cart);

} // namespace velmora::pos

#pragma once

#include "theme/AppIcons.h"

#include <QLabel>
#include <QTimer>
#include <QWidget>

class QLineEdit;
class QPlainTextEdit;

namespace velmora::pos {

// Small pieces the customer and delivery screens share.

// A field's caption above it.
QLabel *customerFieldLabel(const QString &text, QWidget *parent);
// A one-line field of at most `maxLength` characters.
QLineEdit *customerLineField(const QString &objectName, const QString &hint, int maxLength,
                             QWidget *parent);
// A field of `lines` lines that stops taking text at `maxLength` characters.
QPlainTextEdit *customerTextArea(const QString &objectName, const QString &hint, int lines,
                                 int maxLength, QWidget *parent);
// Only digits, "+", blanks and "-" can be typed or pasted.
void acceptPhoneCharactersOnly(QLineEdit *field);
// A message on a pale band of the error red; hidden while it has no text.
QLabel *customerErrorBanner(const QString &objectName, QWidget *parent);
void showCustomerError(QLabel *banner, const QString &text);
// An icon drawn at `size` pixels in `colour`.
QLabel *customerIconLabel(const velmora::theme::AppIcon &icon, const QColor &colour, int size,
                          QWidget *parent);

// An indeterminate progress circle.
class CustomerBusyRing : public QWidget
{
public:
    explicit CustomerBusyRing(int size, QWidget *parent);

protected:
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;
    void paintEvent(QPaintEvent *) override;

private:
    QTimer m_timer;
    int m_angle = 0;
};

// A widget that tells when it is pressed (a list row).
class PressableRow : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
signals:
    void pressed();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};

} // namespace velmora::pos

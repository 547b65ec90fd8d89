/*
 * Sets the plain-text format in both constructors, before any text reaches the label.
 */
#include "DataLabel.h"

namespace velmora::uikit {

DataLabel::DataLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

DataLabel::DataLabel(const QString &text, QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setText(text);
}

} // namespace velmora::uikit

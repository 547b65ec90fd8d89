#pragma once

#include <QLabel>

namespace velmora::uikit {

// A label for data: names, notes, amounts and anything that comes from the
// server, the local store, a card or a person's typing. Its text is always
// shown as it is: a QLabel left to decide would read a text that looks like
// markup ("<b>Un</b>", "<img src=x>") as rich text and draw or fetch what it
// says.
class DataLabel : public QLabel
{
    Q_OBJECT
public:
    explicit DataLabel(QWidget *parent = nullptr);
    explicit DataLabel(const QString &text, QWidget *parent = nullptr);
};

} // namespace velmora::uikit

#pragma once

#include <QFont>

namespace velmora::uikit {
class DataLabel;
}

class QString;
class QVBoxLayout;
class QWidget;

namespace velmora::pos {

// The print centre's tabs are one column that scrolls within the tab: fills
// `tab` with a frameless scroll area and gives the column inside it, with the
// tabs' margins and the given spacing.
QVBoxLayout *scrolledTabColumn(QWidget *tab, int spacing);

// A line of text in the tabs' own size and weight.
velmora::uikit::DataLabel *tabLabel(const QString &text, QWidget *parent, int size = 13,
                                    QFont::Weight weight = QFont::Normal);

} // namespace velmora::pos

#pragma once

#include "uikit/AppDialog.h"

#include <QScrollArea>
#include <QString>
#include <QWidget>

#include <functional>

namespace velmora::uikit {
class DataLabel;
}

class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace velmora::pos {

// The frame both delivery pickers share: a bottom sheet at most `heightShare`
// of its window's height, with a drag handle and a header row (icon, title,
// then whatever the picker adds at its end).
struct SheetFrame
{
    QVBoxLayout *column = nullptr;
    QHBoxLayout *header = nullptr;
    velmora::uikit::DataLabel *title = nullptr;
};
SheetFrame buildSheetFrame(QWidget &content, velmora::uikit::AppDialog &dialog,
                           const QString &iconName, const QString &title, qreal heightShare);
// The header's text button with a plus that opens the add form.
QPushButton *addSheetNewButton(SheetFrame &frame, QWidget &content, const QString &objectName,
                               const QString &text);

// The face shown while the server is asked: a ring in the middle.
QWidget *sheetLoadingFace(QWidget *parent);

// A picker's list: rows one under the other with a hairline between two,
// scrolled vertically.
class SheetList final : public QScrollArea
{
public:
    SheetList(const QString &objectName, QWidget *parent);
    // Replaces the rows shown.
    void setRows(const QList<QWidget *> &rows);

private:
    QVBoxLayout *m_rows = nullptr;
};

// The add forms' two buttons: "Ləğv" and, twice as wide, the check and
// "Əlavə et", which while saving shows a small ring and "Saxlanılır...".
struct SheetFormButtons
{
    QPushButton *cancel = nullptr;
    QPushButton *save = nullptr;
    QWidget *savingRing = nullptr;
    void setSaving(bool saving);
};
SheetFormButtons addSheetFormButtons(QVBoxLayout *column, QWidget *parent,
                                     const QString &objectPrefix);

// A row of a picker's list: a rounded icon box, the name in bold and a line
// under it, a chevron. Gives the row; `pressed` is connected to `onPress`.
QWidget *sheetListRow(const QString &objectName, const QString &iconName, const QString &name,
                      const QString &details, QWidget *parent, std::function<void()> onPress);

} // namespace velmora::pos

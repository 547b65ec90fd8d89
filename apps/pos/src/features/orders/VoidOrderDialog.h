#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace velmora::uikit {
class AppDialog;
}

class QPlainTextEdit;
class QPushButton;

namespace velmora::pos {

// Asks why a whole order is voided. Six chips fill the field with their fixed
// Azerbaijani value (whatever the language they are shown in); "Other" leaves
// the field for typing. The reason is the field's trimmed text, never blank.
class VoidOrderDialog : public QWidget
{
    Q_OBJECT
public:
    VoidOrderDialog(velmora::uikit::AppDialog &dialog, QWidget *parent = nullptr);

    // Over the window of `context`; `done` gets the reason, none when closed without one.
    static velmora::uikit::AppDialog *show(QWidget *context,
                                           std::function<void(std::optional<QString>)> done);

    // The chips: text key and value, in the order shown.
    struct Chip
    {
        const char *key;
        QString value;
        bool fills; // "Other" leaves the field as it is
    };
    static QList<Chip> chips();

private:
    void tap(int index);
    void refresh();

    velmora::uikit::AppDialog &m_dialog;
    QList<QPushButton *> m_chipButtons;
    QPlainTextEdit *m_field = nullptr;
    QPushButton *m_confirm = nullptr;
    std::optional<int> m_chosen;
};

} // namespace velmora::pos

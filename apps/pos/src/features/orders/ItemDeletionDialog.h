#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace velmora::uikit {
class AppDialog;
}

class QButtonGroup;
class QLineEdit;
class QPushButton;

namespace velmora::pos {

// Asks why a line is deleted: five fixed reasons or, under "Digər...", a
// typed one (at most 200 characters). "Sil" is enabled only with a fixed
// reason or a typed text that is not blank, and closes with that text
// (trimmed); text typed stays while other choices are tried.
class ItemDeletionDialog : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxReasonLength = 200;

    ItemDeletionDialog(velmora::uikit::AppDialog &dialog, const QString &productName,
                       QWidget *parent = nullptr);

    // Over the window of `context`; `done` gets the reason, none when closed without one.
    static velmora::uikit::AppDialog *show(QWidget *context, const QString &productName,
                                           std::function<void(std::optional<QString>)> done);

    // The reason "Sil" would close with; none while it is disabled.
    std::optional<QString> reason() const;

private:
    void choose(int index);
    void refresh();

    velmora::uikit::AppDialog &m_dialog;
    QButtonGroup *m_choices = nullptr;
    QLineEdit *m_custom = nullptr;
    QPushButton *m_confirm = nullptr;
    std::optional<int> m_chosen; // a fixed reason's index
    bool m_customMode = false;
};

} // namespace velmora::pos

#pragma once

#include <QWidget>
#include <QPointer>
#include <QVariant>

#include <chrono>
#include <functional>
#include <optional>

class QVariantAnimation;

namespace velmora::uikit {

class TransformEffect;

// The modal dialog frame of the terminal: a barrier over the whole window that
// opened it, with the content on a card in the middle (or, as a sheet, on the
// window's bottom edge). Both are painted by the
// dialog itself as a child of that window (never a window of its own), so they
// look the same with or without a compositor. It fades in (linear) while the
// card grows from 0.92 to full size (ease-out back), and runs the same way back
// when it closes (the scale along ease-in cubic).
class AppDialog : public QWidget
{
    Q_OBJECT
public:
    enum class Placement {
        centre,
        // On the bottom edge, rounded at the top, rising from below.
        bottomSheet,
        // Covering the whole window, square.
        fullWindow,
    };

    AppDialog(QWidget *context, bool barrierDismissible, Placement placement = Placement::centre);
    Placement placement() const { return m_placement; }
    ~AppDialog() override;

    // Takes the content (built by the caller for this dialog) and shows it.
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }
    // The card the content sits on (painted in the theme's raised surface).
    QWidget *card() const { return m_card; }

    // Shows the dialog over its window and gives the content the focus.
    void open();
    // Sizes the card anew for its content, after the content changed what it
    // shows (a loaded page in place of a spinner).
    void fitContent();
    // Escape and the barrier: closes with none when the dialog may be dismissed.
    void reject();

    // Closes the dialog with a value (or none) once the closing transition ran.
    void closeWith(std::optional<QVariant> value);

    bool barrierDismissible() const { return m_barrierDismissible; }

    // How long the opening and the closing transition run, for tests that wait
    // for many dialogs and are not about the transition; 0 ms: the program's 150 ms.
    static void setTransitionTimeForTests(std::chrono::milliseconds time);

signals:
    // Emitted exactly once: with the value closed with, or none (barrier, Escape,
    // or the window that opened it went away).
    void finishedWith(std::optional<QVariant> value);

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void layoutCard();
    void setProgress(qreal progress);
    void settle();
    void finish();

    bool m_barrierDismissible;
    Placement m_placement;
    QWidget *m_content = nullptr;
    QWidget *m_card = nullptr;
    TransformEffect *m_effect = nullptr;
    QVariantAnimation *m_transition = nullptr;
    qreal m_progress = 0.0;
    bool m_closing = false;
    bool m_finished = false;
    std::optional<QVariant> m_result;
};

// Opens a modal dialog over the window of `context`; `builder` makes its content
// for the given dialog (the content closes it with `dialog.closeWith(value)`).
// `onFinished` gets the value the dialog was closed with, or none when it was
// dismissed by a tap on the barrier or went away unanswered; it is called only
// while `context` lives, never after `context` has begun to go away. With
// `barrierDismissible` false the barrier and Escape do not close it. Returns
// the open dialog, which deletes itself once closed.
AppDialog *openAppDialog(std::function<QWidget *(AppDialog &)> builder, QWidget *context,
                         std::function<void(std::optional<QVariant>)> onFinished = {},
                         bool barrierDismissible = true,
                         AppDialog::Placement placement = AppDialog::Placement::centre);

// The same, with the value typed by the caller (a truth value for confirmations);
// a value of another type counts as none.
template<typename T>
AppDialog *openAppDialogOf(std::function<QWidget *(AppDialog &)> builder, QWidget *context,
                           std::function<void(std::optional<T>)> onFinished,
                           bool barrierDismissible = true,
                           AppDialog::Placement placement = AppDialog::Placement::centre)
{
    auto typed = [onFinished = std::move(onFinished)](const std::optional<QVariant> &value) {
        if (!value || !value->canConvert<T>())
            onFinished(std::nullopt);
        else
            onFinished(value->value<T>());
    };
    return openAppDialog(std::move(builder), context, std::move(typed), barrierDismissible,
                         placement);
}

} // namespace velmora::uikit

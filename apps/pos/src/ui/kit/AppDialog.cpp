/*
 * Shows content centred over a dimmed window and reports how it was closed. Showing the dialog
 * runs one animation forward; setProgress turns its values into the barrier's alpha and the
 * content's opacity and scale. Every dismissal goes through closeWith, which stores the answer and
 * runs the animation backward; finish then hides the dialog, emits the answer and schedules
 * deletion. The closing and finished flags keep this to one answer, and the destructor gives an
 * empty one if none was sent.
 */
#include "AppDialog.h"

#include "TransformEffect.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace {
constexpr int kOpenMs = 150;
constexpr int kCloseMs = 150;
constexpr qreal kStartScale = 0.92;
const QColor kBarrier(0, 0, 0, 138); // black at 54 %
}

AppDialog::AppDialog(QWidget *context, bool barrierDismissible)
    : QDialog(context ? context->window() : nullptr,
              Qt::Dialog | Qt::FramelessWindowHint)
    , m_barrierDismissible(barrierDismissible)
{
    setObjectName(QStringLiteral("AppDialog"));
    // Lets the half-transparent barrier painted in paintEvent show the window beneath.
    setAttribute(Qt::WA_TranslucentBackground);
    setModal(true);
    // The barrier's label for screen readers, as the toolkit words it.
    setAccessibleName(QApplication::translate("QDialog", "Dismiss"));
    auto *layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignCenter);
    layout->setContentsMargins(24, 24, 24, 24);

    if (QWidget *window = parentWidget())
        setGeometry(window->geometry());
    else if (QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());

    m_transition = new QVariantAnimation(this);
    m_transition->setStartValue(0.0);
    m_transition->setEndValue(1.0);
    m_transition->setEasingCurve(QEasingCurve::Linear);
    connect(m_transition, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setProgress(value.toReal()); });
    connect(m_transition, &QVariantAnimation::finished, this, [this] {
        // The opening run ends with this signal too, so only a run begun by closeWith may finish
        // the dialog.
        if (m_closing)
            finish();
    });
}

AppDialog::~AppDialog()
{
    // The dialog may be torn down while it is open (with its window, or on its
    // own); whoever opened it must still get an answer.
    if (!m_finished) {
        m_finished = true;
        emit finishedWith(std::nullopt);
    }
}

void AppDialog::setContent(QWidget *content)
{
    if (!content)
        return;
    m_content = content;
    content->setParent(this);
    m_effect = new TransformEffect(content);
    content->setGraphicsEffect(m_effect);
    layout()->addWidget(content);
    // Before the first show this puts the content at opacity 0 and scale 0.92, so it does not
    // flash at full size.
    setProgress(m_progress);
}

void AppDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Being shown again once fully open (progress 1.0) does not replay the opening.
    if (!m_closing && m_transition->state() != QAbstractAnimation::Running && m_progress == 0.0) {
        m_transition->setDirection(QAbstractAnimation::Forward);
        m_transition->setDuration(kOpenMs);
        m_transition->start();
    }
}

void AppDialog::setProgress(qreal progress)
{
    m_progress = progress;
    if (m_effect) {
        // OutBack overshoots: at progress 0.5 it gives about 1.09, so the scale is about 1.007
        // before settling at 1. InCubic gives 0.125 there, a scale of 0.93. Both give 1 at
        // progress 1.
        const QEasingCurve curve(m_closing ? QEasingCurve::InCubic : QEasingCurve::OutBack);
        m_effect->setOpacity(progress);
        m_effect->setScale(kStartScale + (1.0 - kStartScale) * curve.valueForProgress(progress));
    }
    update();
}

void AppDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor barrier = kBarrier;
    barrier.setAlphaF(barrier.alphaF() * m_progress);
    painter.fillRect(rect(), barrier);
}

void AppDialog::mousePressEvent(QMouseEvent *event)
{
    // Presses inside the content go to the content; what arrives here hit the barrier.
    if (m_barrierDismissible && !(m_content && m_content->geometry().contains(event->pos())))
        closeWith(std::nullopt);
    event->accept();
}

void AppDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        if (m_barrierDismissible)
            closeWith(std::nullopt);
        // Escape is consumed even when the dialog may not be dismissed.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Replaces QDialog's immediate hide, so a rejection also plays the closing run and delivers an
// empty answer.
void AppDialog::reject()
{
    if (m_barrierDismissible)
        closeWith(std::nullopt);
}

void AppDialog::closeWith(std::optional<QVariant> value)
{
    // The first answer wins: a second click during the closing run changes nothing.
    if (m_closing || m_finished)
        return;
    m_closing = true;
    m_result = std::move(value);
    m_transition->stop();
    m_transition->setDuration(kCloseMs);
    m_transition->setDirection(QAbstractAnimation::Backward);
    m_transition->setCurrentTime(static_cast<int>(kCloseMs * m_progress));
    m_transition->start();
}

void AppDialog::finish()
{
    if (m_finished)
        return;
    // Set before the signal, so a handler that calls closeWith again, or the later destructor,
    // cannot cause a second answer.
    m_finished = true;
    hide();
    emit finishedWith(m_result);
    deleteLater();
}

AppDialog *openAppDialog(std::function<QWidget *(AppDialog &)> builder, QWidget *context,
                         std::function<void(std::optional<QVariant>)> onFinished, bool barrierDismissible)
{
    auto *dialog = new AppDialog(context, barrierDismissible);
    dialog->setContent(builder ? builder(*dialog) : nullptr);
    if (onFinished) {
        QObject *receiver = context ? static_cast<QObject *>(context) : dialog;
        const QMetaObject::Connection delivery =
            QObject::connect(dialog, &AppDialog::finishedWith, receiver, std::move(onFinished));
        // A widget announces its end before its children go, and the dialog is
        // one of them when `context` is the window: the answer the dying dialog
        // gives must not reach a widget that is half torn down.
        if (context)
            QObject::connect(context, &QObject::destroyed, dialog, [delivery] { QObject::disconnect(delivery); });
    }
    // Returns at once, without waiting for the answer. The dialog deletes itself after closing, so
    // callers must not rely on the returned pointer beyond that.
    dialog->open();
    return dialog;
}

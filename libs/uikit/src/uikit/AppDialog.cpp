#include "AppDialog.h"

#include "TransformEffect.h"

#include "theme/AppTheme.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>

using namespace velmora::theme;

namespace velmora::uikit {

namespace {
constexpr int kOpenMs = 150;
constexpr int kCloseMs = 150;
// Both transitions' time while a test has set one (0: the program's).
int dialogTransitionMsForTests = 0;
int openTransitionMs()
{
    return dialogTransitionMsForTests > 0 ? dialogTransitionMsForTests : kOpenMs;
}
int closeTransitionMs()
{
    return dialogTransitionMsForTests > 0 ? dialogTransitionMsForTests : kCloseMs;
}
constexpr qreal kStartScale = 0.92;
constexpr int kBarrierAlpha = 138; // black at 54 %
} // namespace

namespace {
// The card under a dialog's content: the theme's raised surface with its border
// and corner radius, painted here so the content never depends on its own fill.
class DialogCard : public QWidget
{
public:
    DialogCard(QWidget *parent, AppDialog::Placement placement)
        : QWidget(parent)
        , m_placement(placement)
    {
        setObjectName(QStringLiteral("dialogCard"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, fill());
        pal.setColor(QPalette::WindowText, AppTheme::textPrimary2());
        setPalette(pal);
    }

    static QColor fill()
    {
        return AppTheme::isDark() ? QColor::fromRgb(AppTheme::palette().surfaceRaised)
                                  : AppTheme::surface();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_placement == AppDialog::Placement::fullWindow) {
            painter.fillRect(rect(), fill());
            return;
        }
        const qreal radius = std::min<qreal>(AppTheme::palette().cardRadius, 24);
        // On a dark page the barrier is nearly the card's colour: the edge
        // carries the card there.
        painter.setPen(
                QPen(AppTheme::isDark() ? AppTheme::textMuted() : AppTheme::borderColor(), 1));
        painter.setBrush(fill());
        QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // A sheet stands on the window's bottom edge: rounded at the top only.
        if (m_placement == AppDialog::Placement::bottomSheet)
            shape.adjust(0, 0, 0, radius + 1);
        painter.drawRoundedRect(shape, radius, radius);
    }

private:
    AppDialog::Placement m_placement;
};

constexpr int kMargin = 24;
} // namespace

AppDialog::AppDialog(QWidget *context, bool barrierDismissible, Placement placement)
    : QWidget(context ? context->window() : nullptr,
              context ? Qt::Widget : Qt::Window | Qt::FramelessWindowHint)
    , m_barrierDismissible(barrierDismissible)
    , m_placement(placement)
{
    setObjectName(QStringLiteral("AppDialog"));
    setFocusPolicy(Qt::StrongFocus);
    // The barrier's label for screen readers, as the toolkit words it.
    setAccessibleName(QApplication::translate("QDialog", "Dismiss"));
    m_card = new DialogCard(this, placement);

    if (QWidget *window = parentWidget()) {
        setGeometry(window->rect());
        window->installEventFilter(this);
    } else if (QScreen *screen = QGuiApplication::primaryScreen()) {
        setGeometry(screen->availableGeometry());
    }

    m_transition = new QVariantAnimation(this);
    m_transition->setStartValue(0.0);
    m_transition->setEndValue(1.0);
    m_transition->setEasingCurve(QEasingCurve::Linear);
    connect(m_transition, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setProgress(value.toReal()); });
    connect(m_transition, &QVariantAnimation::finished, this, [this] {
        if (m_closing)
            finish();
        else
            settle();
    });
}

void AppDialog::setTransitionTimeForTests(std::chrono::milliseconds time)
{
    dialogTransitionMsForTests = static_cast<int>(std::max<qint64>(0, time.count()));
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
    content->setParent(m_card);
    m_card->layout()->addWidget(content);
    layoutCard();
    setProgress(m_progress);
}

void AppDialog::layoutCard()
{
    // Wrapped texts need their height for the width they get: the card is
    // placed by hand so every line of the content shows.
    if (m_placement == Placement::fullWindow) {
        m_card->setGeometry(rect());
        return;
    }
    const bool sheet = m_placement == Placement::bottomSheet;
    const QRect area = sheet ? rect().adjusted(0, kMargin, 0, 0)
                             : rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
    QWidget *content = m_content ? m_content : m_card;
    int width = content->maximumWidth() < QWIDGETSIZE_MAX ? content->maximumWidth()
                                                          : m_card->sizeHint().width();
    width = std::clamp(std::max(width, m_card->minimumSizeHint().width()), 1,
                       std::max(1, area.width()));
    int height = m_card->hasHeightForWidth() ? m_card->heightForWidth(width)
                                             : m_card->sizeHint().height();
    height = std::min(std::max(height, m_card->minimumSizeHint().height()),
                      std::max(1, area.height()));
    m_card->setGeometry(QStyle::alignedRect(
            layoutDirection(), sheet ? Qt::AlignHCenter | Qt::AlignBottom : Qt::AlignCenter,
            QSize(width, height), sheet ? area : rect()));
}

void AppDialog::fitContent()
{
    if (m_content)
        m_content->updateGeometry();
    if (m_card->layout())
        m_card->layout()->activate();
    layoutCard();
}

void AppDialog::open()
{
    show();
    raise();
    // The first control of the content takes the keys; the dialog itself when
    // it has none, so Escape still reaches it.
    QWidget *first = this;
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled()
            && (w->focusPolicy() & Qt::TabFocus)) {
            first = w;
            break;
        }
    }
    first->setFocus(Qt::PopupFocusReason);
}

bool AppDialog::focusNextPrevChild(bool next)
{
    // Tab goes round the controls of the dialog, never to the page under it.
    QList<QWidget *> chain;
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
        if (isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled()
            && (w->focusPolicy() & Qt::TabFocus))
            chain.append(w);
    if (chain.isEmpty())
        return true;
    const int at = chain.indexOf(QApplication::focusWidget());
    const int n = static_cast<int>(chain.size());
    const int to = at < 0 ? 0 : (at + (next ? 1 : n - 1)) % n;
    chain[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool AppDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        layoutCard();
    }
    return QWidget::eventFilter(watched, event);
}

void AppDialog::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutCard();
}

void AppDialog::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    layoutCard();
    if (!m_closing && m_transition->state() != QAbstractAnimation::Running && m_progress == 0.0) {
        m_transition->setDirection(QAbstractAnimation::Forward);
        m_transition->setDuration(openTransitionMs());
        m_transition->start();
    }
}

void AppDialog::setProgress(qreal progress)
{
    m_progress = progress;
    if (!m_effect && progress < 1.0 && m_content) {
        m_effect = new TransformEffect(m_card);
        m_card->setGraphicsEffect(m_effect);
    }
    if (m_effect && m_placement == Placement::bottomSheet) {
        // A sheet rises from below the window's edge.
        const QEasingCurve curve(m_closing ? QEasingCurve::InCubic : QEasingCurve::OutCubic);
        m_effect->setOffset(
                QPointF(0, (1.0 - curve.valueForProgress(progress)) * (height() - m_card->y())));
    } else if (m_effect) {
        const QEasingCurve curve(m_closing ? QEasingCurve::InCubic : QEasingCurve::OutBack);
        m_effect->setOpacity(progress);
        m_effect->setScale(kStartScale + (1.0 - kStartScale) * curve.valueForProgress(progress));
    }
    update();
}

void AppDialog::settle()
{
    // At rest the card is drawn as it is. A graphics effect left on it would
    // keep opaque widgets inside (a scroll area's page, a text field) from
    // being painted on a real screen: the toolkit leaves their area out of
    // the dialog's paint and then draws nothing there through the effect.
    if (m_effect) {
        m_card->setGraphicsEffect(nullptr); // deletes the effect
        m_effect = nullptr;
    }
    update();
}

void AppDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor barrier = AppTheme::shade(kBarrierAlpha);
    barrier.setAlphaF(barrier.alphaF() * m_progress);
    painter.fillRect(rect(), barrier);
}

void AppDialog::mousePressEvent(QMouseEvent *event)
{
    // Presses inside the content go to the content; what arrives here hit the barrier.
    if (m_barrierDismissible && !m_card->geometry().contains(event->pos()))
        closeWith(std::nullopt);
    event->accept();
}

void AppDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        if (m_barrierDismissible)
            closeWith(std::nullopt);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AppDialog::reject()
{
    if (m_barrierDismissible)
        closeWith(std::nullopt);
}

void AppDialog::closeWith(std::optional<QVariant> value)
{
    if (m_closing || m_finished)
        return;
    m_closing = true;
    m_result = std::move(value);
    m_transition->stop();
    const int closeMs = closeTransitionMs();
    m_transition->setDuration(closeMs);
    m_transition->setDirection(QAbstractAnimation::Backward);
    m_transition->setCurrentTime(static_cast<int>(closeMs * m_progress));
    m_transition->start();
}

void AppDialog::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    hide();
    emit finishedWith(m_result);
    deleteLater();
}

AppDialog *openAppDialog(std::function<QWidget *(AppDialog &)> builder, QWidget *context,
                         std::function<void(std::optional<QVariant>)> onFinished,
                         bool barrierDismissible, AppDialog::Placement placement)
{
    auto *dialog = new AppDialog(context, barrierDismissible, placement);
    dialog->setContent(builder ? builder(*dialog) : nullptr);
    if (onFinished) {
        QObject *receiver = context ? static_cast<QObject *>(context) : dialog;
        const QMetaObject::Connection delivery =
                QObject::connect(dialog, &AppDialog::finishedWith, receiver, std::move(onFinished));
        // A widget announces its end before its children go, and the dialog is
        // one of them when `context` is the window: the answer the dying dialog
        // gives must not reach a widget that is half torn down.
        if (context)
            QObject::connect(context, &QObject::destroyed, dialog,
                             [delivery] { QObject::disconnect(delivery); });
    }
    dialog->open();
    return dialog;
}

} // namespace velmora::uikit

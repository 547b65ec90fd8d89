/*
 * Lets the user pick the hour at which open tables are closed each day, and stores it. The dialog
 * opens with a default hour, replaces it with the loaded one, and then waits for the plus, minus
 * and save buttons. Each change of the hour goes through setHour, and refreshControls derives the
 * visible page and the enabled buttons from m_loading and m_saving, so it must run after either
 * flag changes. A successful save closes the dialog with the hour as its result; a failed one
 * leaves it open for another try.
 */
#include "EodCleanupDialog.h"

#include "core/settings/EndOfDayHour.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "uikit/AppDialog.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/DialogScaffold.h"
#include "uikit/TopToast.h"
#include "uikit/WidgetStyle.h"
#include "uikit/LoadStates.h"

#include <QCoroCore>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QVBoxLayout>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

// The dialog's texts are fixed Azerbaijani, the same in every language.
namespace {
const QString kTitle = QStringLiteral("Gün sonu avtomatik bağlama");
// The %1 stands for the hour's label; setHour fills it in each time the hour changes.
const QString kExplanation = QStringLiteral(
        "Hər gün %1-da açıq qalmış masalar SERVER tərəfindən avtomatik NAĞD ödənilmiş "
        "kimi bağlanır və masalar azad olur — gün təmiz başlasın.\n\n"
        "• Ofisiant pulu alıb masanı bağlamadıqda gəlir itmir\n"
        "• 2 saatdan köhnə masalar bağlanır (təzə aktiv masa qorunur)\n"
        "• Boş (0 ₼) sifarişlər ləğv olunur\n"
        "• POS söndürülü olsa belə işləyir (server tərəfi)");

using LoadState = LoadStates::State;
} // namespace

EodCleanupDialog::EodCleanupDialog(AppDialog &dialog, EndOfDayHour &endOfDay, QWidget *parent)
    : QWidget(parent)
    , m_dialog(dialog)
    , m_endOfDay(endOfDay)
    , m_hour(EndOfDayHour::kDefault)
{
    setObjectName(QStringLiteral("eodCleanupDialog"));
    setMaximumWidth(440);
    DialogScaffold scaffold(*this, dialog, {.titleSize = 18, .titleWeight = QFont::Bold});
    scaffold.setIcon(AppIcons::named(QStringLiteral("bedtime")), AppTheme::control());
    scaffold.setTitle(kTitle, QStringLiteral("eodTitle"));

    auto *stack = new QWidget(this);
    // Built here and not in the initialiser list, because it needs the stack widget, which does
    // not exist before this point.
    m_states.emplace(stack);
    QProgressBar *spinner = makeBusyBar(QSize(), stack);
    spinner->setObjectName(QStringLiteral("eodLoading"));
    m_states->setPage(LoadState::loading, spinner);

    auto *content = new QWidget(stack);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    auto *row = new QHBoxLayout;
    row->addStretch();
    auto *caption = new DataLabel(content);
    caption->setText(QStringLiteral("Saat:"));
    setTextStyle(caption, 16, QFont::DemiBold);
    row->addWidget(caption);
    auto *minus =
            new IconButton(QStringLiteral("eodMinus"), AppIcons::named(QStringLiteral("remove")),
                           AppTheme::control(), content);
    minus->setOutline(AppTheme::borderColor());
    minus->setPress(IconButton::Press::round);
    // The step is left to EndOfDayHour, as for the plus button, so the dialog holds no hour range
    // of its own.
    connect(minus, &QToolButton::clicked, this,
            [this] { setHour(EndOfDayHour::previous(m_hour)); });
    row->addWidget(minus);
    m_hourLabel = new DataLabel(content);
    m_hourLabel->setObjectName(QStringLiteral("eodHour"));
    m_hourLabel->setAlignment(Qt::AlignCenter);
    // Keeps the plus and minus buttons in place while labels narrower than 110 follow one another.
    m_hourLabel->setMinimumWidth(110);
    setTextStyle(m_hourLabel, 34, QFont::Bold);
    row->addWidget(m_hourLabel);
    auto *plus = new IconButton(QStringLiteral("eodPlus"), AppIcons::named(QStringLiteral("add")),
                                AppTheme::control(), content);
    plus->setOutline(AppTheme::borderColor());
    plus->setPress(IconButton::Press::round);
    connect(plus, &QToolButton::clicked, this, [this] { setHour(EndOfDayHour::next(m_hour)); });
    row->addWidget(plus);
    row->addStretch();
    column->addLayout(row);
    auto *box = new RoundedPanel(AppTheme::lightBg(), AppTheme::borderColor(), 10, content);
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(14, 12, 14, 12);
    m_explanation = new DataLabel(box);
    m_explanation->setObjectName(QStringLiteral("eodExplanation"));
    m_explanation->setWordWrap(true);
    setTextColor(m_explanation, AppTheme::textSecondary());
    boxLayout->addWidget(m_explanation);
    column->addWidget(box);
    m_states->setPage(LoadState::content, content);
    scaffold.body()->addWidget(stack);

    scaffold.actions()->addStretch();
    m_cancel = scaffold.addClosingAction(ButtonRole::secondary, QStringLiteral("eodCancel"),
                                         QStringLiteral("Ləğv et"), std::nullopt);
    m_save = scaffold.addAction(ButtonRole::primary, QStringLiteral("eodSave"),
                                QStringLiteral("Yadda saxla"));
    connect(m_save, &QPushButton::clicked, this, &EodCleanupDialog::save);

    // Fills both labels before the load is started, so they have a text whatever the load takes.
    // It needs m_hourLabel and m_explanation, which are created above.
    setHour(m_hour);
    refreshControls();
    // The dialog is the context, so an hour that arrives after it was closed and destroyed is
    // dropped.
    QCoro::connect(m_endOfDay.load(), this, [this](int hour) {
        m_loading = false;
        setHour(hour);
        refreshControls();
        // Comes last, because the size depends on the page now shown and on the text just set.
        m_dialog.fitContent();
    });
}

void EodCleanupDialog::setHour(int hour)
{
    m_hour = hour;
    const QString label = EndOfDayHour::label(hour);
    m_hourLabel->setText(label);
    // Fills a copy of the constant text, so the %1 is still there for the next hour.
    m_explanation->setText(kExplanation.arg(label));
}

// While loading, the dialog can be cancelled but not saved. While saving, both buttons are off, so
// the dialog is not cancelled from here before the result is known.
void EodCleanupDialog::refreshControls()
{
    m_states->show(m_loading ? LoadState::loading : LoadState::content);
    m_cancel->setEnabled(!m_saving);
    m_save->setEnabled(!m_loading && !m_saving);
}

void EodCleanupDialog::save()
{
    // Holds even if save is reached by another way than the button: no default hour is stored
    // before the load has ended, and no second save starts beside the first.
    if (m_loading || m_saving)
        return;
    m_saving = true;
    refreshControls();
    // The plus and minus buttons stay active during the save, so m_hour can move on. The copy
    // makes the message and the dialog's result name the hour that was sent.
    const int hour = m_hour;
    QCoro::connect(m_endOfDay.save(hour), this, [this, hour](const Result<> &saved) {
        // On success m_saving stays set, so the buttons do not come back to life while the dialog
        // closes. The toast is shown first, while this widget can still serve as its context.
        if (saved) {
            TopToast::showSnack(this,
                                {.content = QStringLiteral("✓ Gün sonu bağlama saatı: hər gün ")
                                         + EndOfDayHour::label(hour),
                                 .backgroundColor = AppTheme::color(Semantic::neutral)});
            m_dialog.closeWith(hour);
            return;
        }
        // Cleared before refreshControls, which then enables both buttons again; the chosen hour
        // is kept for the next try.
        m_saving = false;
        refreshControls();
        TopToast::showSnack(this,
                            {.content = QStringLiteral("Xəta: ") + saved.failure().message,
                             .backgroundColor = AppTheme::color(Semantic::danger)});
    });
}

// The dialog keeps a reference to endOfDay and uses it for loading and saving, so the object has
// to outlive the dialog and not just this call.
AppDialog *EodCleanupDialog::show(QWidget *context, EndOfDayHour &endOfDay)
{
    return openAppDialog(
            [&endOfDay](AppDialog &dialog) -> QWidget * {
                return new EodCleanupDialog(dialog, endOfDay);
            },
            context);
}

} // namespace velmora::pos

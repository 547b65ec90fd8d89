/*
 * Builds the settings hub page for the signed-in role and carries out what is tapped on it. The
 * role decides between a refused page, a page of rows only, and the full page with switches,
 * language chips and the wipe action. rebuild() replaces the whole page when the access level or
 * the translations change, so choices that must outlive a page are kept on the screen object, not
 * in its widgets. Switch values belong to the notifiers in m_sources: a tap asks the notifier for
 * a change, and the notifier's signal brings the value back through refreshSwitches(). The
 * language differs: a chip only marks a choice, and save() sends it. Requests run as coroutines
 * tied to the screen, and their results appear as toasts.
 */
#include "GeneralSettingsScreen.h"

#include "core/auth/AuthService.h"
#include "platform/i18n/LanguageCase.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/orders/WaiterDeleteLockNotifier.h"
#include "core/realtime/AutoAcceptNotifier.h"
#include "core/settings/SettingsService.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/auth.h"
#include "platform/i18n/keys/common.h"
#include "platform/i18n/keys/set.h"
#include "platform/i18n/keys/sys.h"
#include "uikit/AppDialog.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/DialogScaffold.h"
#include "uikit/PageFrame.h"
#include "uikit/ToggleSwitch.h"
#include "uikit/TopToast.h"
#include "uikit/WidgetStyle.h"
#include "uikit/LoadStates.h"

#include <QCoroCore>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

// The security section's texts are fixed Azerbaijani, the same in every language.
const QString kSecurityTitle = QStringLiteral("Təhlükəsizlik");
const QString kLockTitle = QStringLiteral("Ofisiant silmə/ləğv qadağası");
const QString kLockSub = QStringLiteral("AÇIQ: açıq sifarişdən məhsul silmək və sifarişi ləğv "
                                        "etmək yalnız Kassir və Admin üçün. Ofisiant edə bilməz.");
// setDeleteLock() shows one of these two lines in the message bar. The bar's timer compares texts
// to tell one message from the next, so the two must stay different.
const QString kLockOn = QStringLiteral("Qadağa AÇILDI — silmə/ləğv yalnız kassir/admin");
const QString kLockOff = QStringLiteral("Qadağa SÖNDÜRÜLDÜ — hamı silə/ləğv edə bilər");

// The language chips carry each language's name in its own words.
struct LanguageChoice
{
    // Serves twice: as the locale handed to changeLocale() and as the ending of the chip's object
    // name, so "ru" belongs to the chip "language_ru". It is read as Latin-1.
    const char *code;
    QString label;
};
// A stored locale that is not in this list leaves every chip unchosen; it stays in m_locale and is
// what save() sends unless a chip is tapped.
const LanguageChoice kLanguages[] = {
        {"az", QStringLiteral("Azərbaycan")},
        {"ru", QStringLiteral("Русский")},
        {"en", QStringLiteral("English")},
        {"tr", QStringLiteral("Türkçe")},
};

// The row icons' colours only tell rows apart.
const Semantic kRowColours[] = {Semantic::launcherIndigo, Semantic::launcherViolet,
                                Semantic::launcherGreen,  Semantic::launcherSky,
                                Semantic::launcherOrange, Semantic::launcherPink,
                                Semantic::launcherTeal,   Semantic::launcherTangerine};

// Puts the translated prefix before the message as it came: the prefix, a colon and a space, then
// the text.
QString errorText(const QString &message)
{
    return t(tr::commonErrorPrefix) + QStringLiteral(": ") + message;
}

void toast(QWidget *context, const QString &text, const QColor &fill)
{
    TopToast::showSnack(context, {.content = text, .backgroundColor = fill});
}

// A titled group of rows: the title small, bold, spaced and upper-cased; the
// rows on a card with a hairline between two of them.
class SectionCard : public QWidget
{
public:
    // Builds the heading and an empty card; rows come later through addRow(). The object name goes
    // on the whole section, while each heading is called "sectionTitle", so a heading has to be
    // looked up inside its section.
    SectionCard(const QString &title, const QString &objectName, QWidget *parent = nullptr)
        : QWidget(parent)
    {
        setObjectName(objectName);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        auto *heading = new DataLabel(upperInLanguage(title), this);
        heading->setObjectName(QStringLiteral("sectionTitle"));
        QFont font = heading->font();
        font.setWeight(QFont::Bold);
        // The spacing is set on the font object before setTextStyle() receives it, because the
        // heading's other style calls take only a size and a weight.
        font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
        setTextStyle(heading, font, 12);
        setTextColor(heading, AppTheme::textMuted());
        column->addWidget(heading);
        m_card = new RoundedPanel(AppTheme::surface(), AppTheme::borderColor(), 14, this);
        m_rows = new QVBoxLayout(m_card);
        m_rows->setContentsMargins(0, 0, 0, 0);
        m_rows->setSpacing(0);
        column->addWidget(m_card);
    }

    // Takes a row built without a parent and hands it to the card. The line is added before each
    // row except the first, so three rows give five layout items and no line at the top or bottom
    // edge.
    void addRow(QWidget *row)
    {
        if (m_rows->count() > 0)
            m_rows->addWidget(hairline(m_card));
        row->setParent(m_card);
        m_rows->addWidget(row);
    }

    // Adds a widget with no hairline above it, for content that belongs to the row before it, such
    // as the error text under the auto-accept switches.
    void addWidget(QWidget *widget) { m_rows->addWidget(widget); }

private:
    RoundedPanel *m_card = nullptr;
    QVBoxLayout *m_rows = nullptr;
};

// A row a tap opens something from: an icon on a tinted square, the title and
// subtitle, an optional badge or padlock, and a chevron.
class HubRowButton : public QAbstractButton
{
public:
    // Copies what it shows out of the row, so the row may be a temporary. It does not connect
    // row.open; whoever creates the button decides what a click does.
    HubRowButton(const SettingsHubRow &row, const QColor &colour, QWidget *parent = nullptr)
        : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("settingsRow_") + row.id);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(AppTheme::kMinTouchSize + 20);
        auto *line = new QHBoxLayout(this);
        line->setContentsMargins(16, 12, 16, 12);
        line->setSpacing(14);
        auto *square = new RoundedPanel(AppTheme::mix(AppTheme::surface(), colour, 0.14), QColor(),
                                        10, this);
        // The 40 pixel square less its margins of 8 on each side leaves exactly 24, the size of
        // the icon drawn inside. Change the three numbers together.
        square->setFixedSize(40, 40);
        auto *squareLayout = new QVBoxLayout(square);
        squareLayout->setContentsMargins(8, 8, 8, 8);
        auto *icon = new QLabel(square);
        icon->setPixmap(AppIcons::named(row.icon).pixmap(24, colour, devicePixelRatioF()));
        squareLayout->addWidget(icon, 0, Qt::AlignCenter);
        line->addWidget(square);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = new DataLabel(row.title, this);
        // buildAccountSection() finds the title by this name to recolour it, so a rename here must
        // be made there too.
        title->setObjectName(QStringLiteral("rowTitle"));
        setTextStyle(title, 15, QFont::Bold);
        setTextColor(title, AppTheme::textPrimary2());
        texts->addWidget(title);
        // With no subtitle no label is made at all, so the title stands alone without an empty
        // second line and its spacing. The logout row is built this way.
        if (!row.subtitle.isEmpty()) {
            auto *subtitle = new DataLabel(row.subtitle, this);
            subtitle->setObjectName(QStringLiteral("rowSubtitle"));
            subtitle->setWordWrap(true);
            setTextStyle(subtitle, 12);
            setTextColor(subtitle, AppTheme::textSecondary());
            texts->addWidget(subtitle);
        }
        line->addLayout(texts, 1);
        // The padlock is only a mark: the row stays clickable, and what a tap then does is left to
        // the function connected to it.
        if (row.locked) {
            auto *padlock = new QLabel(this);
            padlock->setObjectName(QStringLiteral("rowPadlock"));
            padlock->setPixmap(AppIcons::named(QStringLiteral("lock"))
                                       .pixmap(16, AppTheme::textMuted(), devicePixelRatioF()));
            line->addWidget(padlock);
        }
        if (row.isNew) {
            auto *badge = new DataLabel(t(tr::setNewBadge), this);
            badge->setObjectName(QStringLiteral("rowNewBadge"));
            badge->setStyleSheet(
                    QStringLiteral("background: %1; color: %2; border-radius: 8px;"
                                   " padding: 2px 8px;")
                            .arg(AppTheme::accent().name(), AppTheme::surface().name()));
            setTextStyle(badge, 10, QFont::Bold);
            line->addWidget(badge);
        }
        auto *chevron = new QLabel(this);
        chevron->setPixmap(AppIcons::named(QStringLiteral("chevron_right"))
                                   .pixmap(22, AppTheme::textMuted(), devicePixelRatioF()));
        line->addWidget(chevron);
    }

    // Both sizes come from the layout, so a wrapped subtitle or an extra badge counts towards the
    // row. They rely on the layout the constructor installs first.
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }

protected:
    // QAbstractButton leaves paintEvent() pure virtual, so an override is required. It is empty
    // because the child labels and panels draw everything the row shows.
    void paintEvent(QPaintEvent *) override { }
};

// A switch row: icon, title, subtitle and the switch at the end.
QWidget *switchRow(const QString &objectName, const QString &icon, const QColor &iconColour,
                   const QString &title, const QString &subtitle, ToggleSwitch **switchOut)
{
    // The row has no parent yet; the caller must pass it to SectionCard::addRow(), which gives it
    // an owner. switchOut must point to a variable, as it is written without a check.
    auto *row = new QWidget;
    row->setObjectName(objectName);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(16, 12, 16, 12);
    line->setSpacing(14);
    auto *glyph = new QLabel(row);
    glyph->setPixmap(AppIcons::named(icon).pixmap(24, iconColour, row->devicePixelRatioF()));
    line->addWidget(glyph);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *heading = new DataLabel(title, row);
    heading->setWordWrap(true);
    setTextStyle(heading, 15, QFont::Bold);
    setTextColor(heading, AppTheme::textPrimary2());
    texts->addWidget(heading);
    auto *detail = new DataLabel(subtitle, row);
    detail->setWordWrap(true);
    setTextStyle(detail, 12);
    setTextColor(detail, AppTheme::textSecondary());
    texts->addWidget(detail);
    line->addLayout(texts, 1);
    auto *toggle = new ToggleSwitch(row);
    // The switch's name is derived from the row's: "deleteLock" gives "deleteLockSwitch".
    toggle->setObjectName(objectName + QStringLiteral("Switch"));
    line->addWidget(toggle);
    *switchOut = toggle;
    return row;
}

QString sectionTitle(SettingsSection section)
{
    switch (section) {
    case SettingsSection::restaurant: return t(tr::setRestaurantSection);
    case SettingsSection::system: return t(tr::sysSection);
    case SettingsSection::hardwareReceipt: return t(tr::setHardwareReceiptSection);
    }
    // Reached only by a value outside the enumerators. With no default case in the switch, the
    // compiler can warn when a new section has no title here.
    return {};
}

} // namespace

// m_locale is read from m_sources, not from the parameter, because the parameter has already been
// moved from by then. m_sources must therefore stay declared before m_locale.
GeneralSettingsScreen::GeneralSettingsScreen(GeneralSettingsSources sources, QWidget *parent)
    : QWidget(parent)
    , m_sources(std::move(sources))
    , m_locale(m_sources.settings.state().locale)
{
    setObjectName(QStringLiteral("generalSettingsScreen"));
    setAutoFillBackground(true);
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    // The first page is built before any signal is connected. Nothing is lost by that, since
    // rebuild() ends by reading the notifiers' current state.
    rebuild();

    // Rebuilds only when the access level differs. A change from ADMIN to OWNER gives the same
    // page, so it is left alone along with its scroll position. A missing role counts as an empty
    // one, which is refused.
    connect(&m_sources.auth, &AuthService::changed, this, [this](const AuthState &state) {
        if (accessOf(state.role.value_or(QString())) != m_access)
            rebuild();
    });
    // Texts are fetched while the widgets are being built, so a new language needs a new page
    // rather than a refresh.
    connect(&translationsProvider(), &TranslationsProvider::changed, this, [this] { rebuild(); });
    connect(&m_sources.deleteLock, &Observable::changed, this, [this] { refreshSwitches(); });
    connect(&m_sources.autoAccept, &Observable::changed, this, [this] { refreshSwitches(); });
}

// Maps a role to what the hub shows. Spaces around it and its case do not matter: " admin "
// becomes "ADMIN" and gets everything. An empty or unknown role is refused, so a new role sees
// nothing until it is listed here.
GeneralSettingsScreen::Access GeneralSettingsScreen::accessOf(const QString &role)
{
    const QString upper = upperAscii(role.trimmed());
    if (upper == QLatin1String("OWNER") || upper == QLatin1String("ADMIN")
        || upper == QLatin1String("SUPER_ADMIN"))
        return Access::everything;
    if (upper == QLatin1String("MANAGER"))
        return Access::rowsOnly;
    return Access::refused;
}

// The order matters. The lists are emptied before the builders append to them, m_access is set
// before buildHubPage() reads it, and the two refresh calls come last because the builders leave
// switches and save buttons in their default state.
void GeneralSettingsScreen::rebuild()
{
    // Deletion waits for the event loop, so a rebuild started from inside a click on this page
    // does not destroy the button whose handler is still running.
    if (m_page)
        m_page->deleteLater();
    m_saveButtons.clear();
    m_languageChips.clear();
    m_access = accessOf(m_sources.auth.state().role.value_or(QString()));
    m_page = m_access == Access::refused ? buildRefusedPage() : buildHubPage();
    m_root->addWidget(m_page);
    refreshSwitches();
    // A rebuild can happen while a save is under way; this carries the busy state over to the new
    // page's buttons.
    refreshSaving();
}

// Shared by both pages. The save button is optional because the refused page and the rows-only
// page have no language choice to store.
QWidget *GeneralSettingsScreen::titleBar(bool withSave)
{
    const PageTopBar top = makePageTopBar(
            QStringLiteral("settings"), t(tr::setTitle),
            [this] { m_sources.go(QStringLiteral("/pos")); }, nullptr);
    if (withSave) {
        QPushButton *save = makeButton(ButtonRole::primary, QStringLiteral("settingsSaveTop"),
                                       t(tr::commonSave), top.bar);
        connect(save, &QPushButton::clicked, this, &GeneralSettingsScreen::save);
        // Registering the button lets refreshSaving() disable and relabel it together with the one
        // in the bottom bar.
        m_saveButtons.append(save);
        top.line->addWidget(save);
    }
    return top.bar;
}

QWidget *GeneralSettingsScreen::buildRefusedPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("settingsRefused"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(titleBar(false));
    // One part of the free height goes above the content and two parts below it, so the block sits
    // about a third of the way down instead of in the middle.
    column->addStretch(1);
    // A radius of 48 on a panel of 96 by 96 rounds the square into a full circle.
    auto *circle = new RoundedPanel(AppTheme::color(Semantic::danger, 28), QColor(), 48, page);
    circle->setFixedSize(96, 96);
    auto *circleLayout = new QVBoxLayout(circle);
    auto *padlock = new QLabel(circle);
    padlock->setPixmap(AppIcons::named(QStringLiteral("lock"))
                               .pixmap(44, AppTheme::color(Semantic::danger), devicePixelRatioF()));
    circleLayout->addWidget(padlock, 0, Qt::AlignCenter);
    column->addWidget(circle, 0, Qt::AlignHCenter);
    auto *title = new DataLabel(t(tr::setAccessDeniedTitle), page);
    title->setObjectName(QStringLiteral("settingsRefusedTitle"));
    title->setAlignment(Qt::AlignHCenter);
    setTextStyle(title, 20, QFont::Bold);
    column->addSpacing(16);
    column->addWidget(title);
    auto *body = new DataLabel(t(tr::setAccessDeniedBody), page);
    body->setAlignment(Qt::AlignHCenter);
    body->setWordWrap(true);
    body->setMaximumWidth(520);
    setTextColor(body, AppTheme::textSecondary());
    // Centred between stretches, so the wrapped text gets its height.
    auto *bodyLine = new QHBoxLayout;
    bodyLine->addStretch(1);
    bodyLine->addWidget(body, 4);
    bodyLine->addStretch(1);
    column->addLayout(bodyLine);
    column->addStretch(2);
    return page;
}

// Assembles the page from top to bottom: title bar, scrolling sections, message bar, bottom bar.
// Only the sections scroll, so the back and save buttons stay in reach. A manager gets the row
// sections and the account section, without switches, languages, wipe or save.
QWidget *GeneralSettingsScreen::buildHubPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("settingsHub"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const bool everything = m_access == Access::everything;
    column->addWidget(titleBar(everything));

    auto *scroll = new QScrollArea(page);
    scroll->setObjectName(QStringLiteral("settingsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll);
    auto *sections = new QVBoxLayout(body);
    sections->setContentsMargins(24, 16, 24, 24);
    sections->setSpacing(22);
    if (everything) {
        sections->addWidget(buildSwitchesSection());
        sections->addWidget(buildAutoAcceptSection());
        sections->addWidget(buildLanguageSection());
    }
    // The rows are asked for anew on each build, so their titles can follow the language. A source
    // without a row function gives an empty list, and the sections below are then left out.
    std::vector<SettingsHubRow> rows =
            m_sources.rows ? m_sources.rows() : std::vector<SettingsHubRow>{};
    for (SettingsSection section :
         {SettingsSection::restaurant, SettingsSection::system, SettingsSection::hardwareReceipt}) {
        // A section without rows comes back as null and takes no place, so no empty card with a
        // heading appears.
        if (QWidget *card = buildRowsSection(section, sectionTitle(section), rows))
            sections->addWidget(card);
    }
    sections->addWidget(buildAccountSection());
    if (everything)
        sections->addWidget(buildDangerSection());
    sections->addStretch(1);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);

    // The message line of the delete lock sits above the bottom bar.
    m_messageBar = new DataLabel(page);
    m_messageBar->setObjectName(QStringLiteral("settingsMessageBar"));
    // Hidden until showMessageBar() has a text; a hidden widget takes no room in the layout.
    m_messageBar->hide();
    column->addWidget(m_messageBar);

    auto *bottom = new QWidget(page);
    auto *line = new QHBoxLayout(bottom);
    line->setContentsMargins(24, 10, 24, 14);
    line->setSpacing(12);
    m_bottomBack = makeButton(ButtonRole::secondary, QStringLiteral("settingsBackBottom"),
                              t(tr::commonBack), bottom);
    connect(m_bottomBack, &QPushButton::clicked, this,
            [this] { m_sources.go(QStringLiteral("/pos")); });
    line->addWidget(m_bottomBack, 1);
    if (everything) {
        QPushButton *save = makeButton(ButtonRole::primary, QStringLiteral("settingsSaveBottom"),
                                       t(tr::commonSave), bottom);
        connect(save, &QPushButton::clicked, this, &GeneralSettingsScreen::save);
        m_saveButtons.append(save);
        line->addWidget(save, 2);
    }
    column->addWidget(bottom);
    return page;
}

QWidget *GeneralSettingsScreen::buildSwitchesSection()
{
    auto *section = new SectionCard(kSecurityTitle, QStringLiteral("securitySection"));
    ToggleSwitch *toggle = nullptr;
    section->addRow(switchRow(QStringLiteral("deleteLock"), QStringLiteral("lock"),
                              AppTheme::color(Semantic::warning), kLockTitle, kLockSub, &toggle));
    // Kept so that refreshSwitches() can set the switch when the notifier changes.
    m_lockSwitch = toggle;
    // clicked is sent for a user's tap but not for setChecked(). refreshSwitches() can therefore
    // write the value back without starting another request; toggled would not allow that.
    connect(toggle, &QAbstractButton::clicked, this, [this](bool on) { setDeleteLock(on); });
    return section;
}

QWidget *GeneralSettingsScreen::buildAutoAcceptSection()
{
    auto *section =
            new SectionCard(t(tr::setAutoAcceptSection), QStringLiteral("autoAcceptSection"));
    ToggleSwitch *qr = nullptr;
    section->addRow(switchRow(QStringLiteral("autoAcceptQr"), QStringLiteral("qr_code_2"),
                              AppTheme::control(), t(tr::setAutoAcceptQrTitle),
                              t(tr::setAutoAcceptQrSub), &qr));
    ToggleSwitch *waiter = nullptr;
    section->addRow(switchRow(QStringLiteral("autoAcceptWaiter"), QStringLiteral("notifications"),
                              AppTheme::control(), t(tr::setAutoAcceptWaiterTitle),
                              t(tr::setAutoAcceptWaiterSub), &waiter));
    // The labels and switches get their values from refreshSwitches() at the end of rebuild(), so
    // no state is read here.
    m_qrSwitch = qr;
    m_waiterSwitch = waiter;
    connect(qr, &QAbstractButton::clicked, this, [this](bool on) { setAutoAccept(true, on); });
    connect(waiter, &QAbstractButton::clicked, this, [this](bool on) { setAutoAccept(false, on); });
    auto *error = new DataLabel;
    error->setObjectName(QStringLiteral("autoAcceptError"));
    error->setContentsMargins(16, 0, 16, 12);
    error->setWordWrap(true);
    setTextColor(error, AppTheme::color(Semantic::danger));
    section->addWidget(error);
    m_autoAcceptError = error;
    // The switches are read from the server the first time the hub opens in a run.
    if (!m_sources.autoAccept.isLoaded() && !m_sources.autoAccept.state().loading)
        QCoro::connect(m_sources.autoAccept.refresh(), this, [] {});
    return section;
}

QWidget *GeneralSettingsScreen::buildLanguageSection()
{
    auto *section = new SectionCard(t(tr::setLanguageSection), QStringLiteral("languageSection"));
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(16, 12, 16, 12);
    line->setSpacing(10);
    for (const LanguageChoice &choice : kLanguages) {
        const QString code = QString::fromLatin1(choice.code);
        QPushButton *chip = makeChip(QStringLiteral("language_") + code, choice.label, row);
        // A tap changes only m_locale and the look of the chips. As m_locale lives on the screen,
        // a choice not yet saved survives a rebuild and is marked again on the new chips.
        connect(chip, &QPushButton::clicked, this, [this, code] {
            m_locale = code;
            for (const QPointer<QPushButton> &other : m_languageChips) {
                // Each chip is compared by object name, so exactly one matches: after a tap on
                // "ru", "language_ru" is chosen and the other three are cleared.
                if (other)
                    setChipChosen(other, other->objectName() == QStringLiteral("language_") + code);
            }
        });
        setChipChosen(chip, code == m_locale);
        m_languageChips.append(chip);
        line->addWidget(chip);
    }
    line->addStretch();
    section->addRow(row);
    return section;
}

// Picks this section's rows, orders them by rank and turns each into a button. Returns null when
// there are none, so the caller must check.
QWidget *GeneralSettingsScreen::buildRowsSection(SettingsSection section, const QString &title,
                                                 const std::vector<SettingsHubRow> &rows)
{
    // These pointers refer into the caller's vector, which spares copying the rows. They are valid
    // only during this call and must not reach a click handler.
    std::vector<const SettingsHubRow *> mine;
    for (const SettingsHubRow &row : rows) {
        if (row.section == section)
            mine.push_back(&row);
    }
    if (mine.empty())
        return nullptr;
    // The stable sort keeps rows of equal rank in the order they were supplied: ranks 2, 1, 2
    // become 1, 2, 2 with the first 2 still ahead of the other.
    std::stable_sort(
            mine.begin(), mine.end(),
            [](const SettingsHubRow *a, const SettingsHubRow *b) { return a->rank < b->rank; });
    auto *card = new SectionCard(title, QStringLiteral("rowsSection%1").arg(int(section)));
    // Starting three colours further on per section keeps neighbouring sections from opening with
    // the same colour. A section with value 1 starts at index 3, launcherSky; its sixth row has
    // index 8, which wraps to 0, launcherIndigo.
    int index = int(section) * 3;
    for (const SettingsHubRow *row : mine) {
        const QColor colour =
                AppTheme::color(kRowColours[size_t(index++) % std::size(kRowColours)]);
        auto *button = new HubRowButton(*row, colour);
        // The open function is copied into the handler because the row it came from is gone once
        // buildHubPage() returns. A row may have no function; a tap then does nothing.
        connect(button, &QAbstractButton::clicked, this, [this, open = row->open] {
            if (open)
                open(this);
        });
        card->addRow(button);
    }
    return card;
}

QWidget *GeneralSettingsScreen::buildAccountSection()
{
    auto *section = new SectionCard(t(tr::setAccountSection), QStringLiteral("accountSection"));
    // Filled in by hand only to reuse the look of a hub row. It never passes through
    // buildRowsSection(), so section, rank and open keep their defaults and the click is connected
    // below.
    SettingsHubRow row{.id = QStringLiteral("logout"),
                       .title = t(tr::authLogout),
                       .icon = QStringLiteral("logout")};
    auto *button = new HubRowButton(row, AppTheme::color(Semantic::danger));
    if (auto *title = button->findChild<DataLabel *>(QStringLiteral("rowTitle")))
        setTextColor(title, AppTheme::color(Semantic::danger));
    connect(button, &QAbstractButton::clicked, this, [this] {
        // Signs out without wiping the device; a refused request still ends here.
        QCoro::connect(m_sources.auth.logout(false), this,
                       [this] { m_sources.go(QStringLiteral("/login")); });
    });
    section->addRow(button);
    return section;
}

QWidget *GeneralSettingsScreen::buildDangerSection()
{
    auto *section = new SectionCard(t(tr::setDangerZoneSection), QStringLiteral("dangerSection"));
    SettingsHubRow row{.id = QStringLiteral("wipeLocalDb"),
                       .title = t(tr::setWipeDbTitle),
                       .subtitle = t(tr::setWipeDbSub),
                       .icon = QStringLiteral("auto_awesome")};
    auto *button = new HubRowButton(row, AppTheme::color(Semantic::warning));
    // The tap only opens the question; wipe() runs after a yes there.
    connect(button, &QAbstractButton::clicked, this, &GeneralSettingsScreen::confirmWipe);
    section->addRow(button);
    return section;
}

// Copies the notifiers' state into whichever switches the current page has. It is called after
// every build and on each notifier change, so it must cope with a page that has no switches, as
// for a manager.
void GeneralSettingsScreen::refreshSwitches()
{
    if (m_lockSwitch)
        m_lockSwitch->setChecked(m_sources.deleteLock.state());
    const AutoAcceptState &accept = m_sources.autoAccept.state();
    for (auto [toggle, on] :
         {std::pair{m_qrSwitch, accept.qrMenu}, std::pair{m_waiterSwitch, accept.waiter}}) {
        if (!toggle)
            continue;
        toggle->setChecked(on);
        // While the values are loading the switches cannot be tapped, so no change is requested on
        // top of a value that is still on its way.
        toggle->setEnabled(!accept.loading);
    }
    if (m_autoAcceptError) {
        // Label and text follow the same optional: once the error is cleared the label disappears
        // and its old text goes with it.
        m_autoAcceptError->setVisible(accept.error.has_value());
        m_autoAcceptError->setText(accept.error ? errorText(*accept.error) : QString());
    }
}

// Makes all save buttons and the bottom back button match m_saving. Call it after each change of
// the flag and after building a page.
void GeneralSettingsScreen::refreshSaving()
{
    for (const QPointer<QPushButton> &button : m_saveButtons) {
        if (!button)
            continue;
        button->setEnabled(!m_saving);
        button->setText(m_saving ? t(tr::setSaving) : t(tr::commonSave));
    }
    if (m_bottomBack)
        m_bottomBack->setEnabled(!m_saving);
}

// Sends the language in m_locale, whether or not it was changed. The flag is set before the
// request starts, so a second tap, on either save button, returns at once.
void GeneralSettingsScreen::save()
{
    if (m_saving)
        return;
    m_saving = true;
    refreshSaving();
    QCoro::connect(m_sources.settings.changeLocale(m_locale), this, [this](const Result<> &saved) {
        if (saved)
            toast(this, QStringLiteral("✓ ") + t(tr::setSavedToast), AppTheme::accent());
        else
            toast(this, errorText(saved.failure().message), AppTheme::color(Semantic::danger));
        // Cleared after success and failure alike; otherwise one failed save would leave the
        // buttons disabled.
        m_saving = false;
        refreshSaving();
    });
}

void GeneralSettingsScreen::setDeleteLock(bool on)
{
    // The value is in force at once; a failed write is not reported (it holds
    // until the program restarts).
    QCoro::connect(m_sources.deleteLock.set(on), this, [] {});
    showMessageBar(on ? kLockOn : kLockOff,
                   on ? AppTheme::accent() : AppTheme::color(Semantic::danger));
}

// One path for both switches: qrMenu chooses which setting is written and which pair of messages
// is used.
void GeneralSettingsScreen::setAutoAccept(bool qrMenu, bool on)
{
    auto task = qrMenu ? m_sources.autoAccept.setQrMenu(on) : m_sources.autoAccept.setWaiter(on);
    QCoro::connect(std::move(task), this, [this, qrMenu, on](const Result<> &changed) {
        if (!changed) {
            toast(this, errorText(changed.failure().message), AppTheme::color(Semantic::danger));
            // The tap has already moved the switch, but the stored value did not change. Reading
            // the state again puts the switch back.
            refreshSwitches();
            return;
        }
        const char *key = qrMenu ? (on ? tr::setAutoAcceptQrOn : tr::setAutoAcceptQrOff)
                                 : (on ? tr::setAutoAcceptWaiterOn : tr::setAutoAcceptWaiterOff);
        toast(this, t(key), AppTheme::accent());
    });
}

// Shows a text for four seconds, replacing the one before it. Pages without a message bar ignore
// the call.
void GeneralSettingsScreen::showMessageBar(const QString &text, const QColor &fill)
{
    if (!m_messageBar)
        return;
    DataLabel *bar = m_messageBar;
    bar->setText(text);
    bar->setStyleSheet(QStringLiteral("background: %1; color: %2; padding: 12px 24px;"
                                      " font-weight: 600;")
                               .arg(fill.name(), AppTheme::color(Semantic::onColour).name()));
    bar->show();
    // The bar is the timer's context, so a bar deleted by a rebuild cancels it. The text check
    // spares a newer message: with "on" at 0 s and "off" at 2 s, the timer at 4 s finds another
    // text and leaves it, and the one at 6 s hides it.
    QTimer::singleShot(4000, bar, [bar, text] {
        if (bar->text() == text)
            bar->hide();
    });
}

// Asks before wiping and lists what will be lost. The two buttons close the dialog with false or
// true, and that value arrives in the last callback.
void GeneralSettingsScreen::confirmWipe()
{
    openAppDialogOf<bool>(
            [](AppDialog &dialog) -> QWidget * {
                auto *content = new QWidget;
                content->setObjectName(QStringLiteral("wipeConfirm"));
                content->setMaximumWidth(480);
                DialogScaffold scaffold(*content, dialog);
                scaffold.setIcon(AppIcons::named(QStringLiteral("warning_amber")),
                                 AppTheme::color(Semantic::warning));
                scaffold.setTitle(t(tr::setWipeDbConfirmTitle));
                auto *intro = new DataLabel(t(tr::setWipeDbConfirmIntro), content);
                setTextStyle(intro, 14, QFont::Bold);
                scaffold.body()->addWidget(intro);
                for (const char *key : {tr::setWipeDbItemOrders, tr::setWipeDbItemCatalog,
                                        tr::setWipeDbItemCustomers, tr::setWipeDbItemQueue}) {
                    auto *item = new DataLabel(t(key), content);
                    item->setWordWrap(true);
                    scaffold.body()->addWidget(item);
                }
                auto *note = new DataLabel(t(tr::setWipeDbServerNote), content);
                note->setWordWrap(true);
                QFont italic = note->font();
                italic.setItalic(true);
                setTextStyle(note, italic, 12);
                setTextColor(note, AppTheme::textSecondary());
                scaffold.body()->addWidget(note);
                scaffold.actions()->addStretch();
                scaffold.addClosingAction(ButtonRole::secondary, QStringLiteral("wipeCancel"),
                                          t(tr::commonCancelShort), false);
                scaffold.addClosingAction(ButtonRole::destructive, QStringLiteral("wipeConfirmYes"),
                                          t(tr::setWipeDbConfirmAction), true);
                return content;
            },
            this,
            [this](std::optional<bool> yes) {
                // An empty result, meaning the dialog closed without an answer, counts as no. Only
                // an explicit true starts the wipe.
                if (yes.value_or(false))
                    wipe();
            });
}

// Runs the wipe function supplied with the sources, behind a busy dialog, and reports the outcome.
// Without such a function it ends before the dialog opens, since nothing would close it again.
void GeneralSettingsScreen::wipe()
{
    if (!m_sources.wipeLocalData)
        return;
    // A progress dialog nobody can dismiss: nothing else happens on the hub
    // while the store is emptied.
    QPointer<AppDialog> progress = openAppDialog(
            [](AppDialog &) -> QWidget * {
                auto *content = new QWidget;
                content->setObjectName(QStringLiteral("wipeProgress"));
                auto *column = new QVBoxLayout(content);
                column->setContentsMargins(32, 28, 32, 28);
                column->addWidget(makeBusyBar(QSize(200, 0), content));
                return content;
            },
            this, {}, false);
    QCoro::connect(m_sources.wipeLocalData(), this, [this, progress](const Result<> &wiped) {
        // The dialog may already be gone when the wipe ends; the QPointer is then null and the
        // close is skipped. Closing comes before the toast and happens on failure too, because the
        // user has no way to close it.
        if (progress)
            progress->closeWith(std::nullopt);
        if (wiped)
            toast(this, t(tr::setWipeDbDoneToast), AppTheme::color(Semantic::online));
        else
            toast(this, errorText(wiped.failure().message), AppTheme::color(Semantic::danger));
    });
}

} // namespace velmora::pos

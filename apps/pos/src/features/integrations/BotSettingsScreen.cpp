/*
 * Builds the notification bot's settings form and moves its values to and from the settings
 * client. Each request sets a flag, calls showState() to redraw the pages and buttons from the
 * flags, and does so again when the answer arrives. A successful reading fills the switch and the
 * phone field and opens the way for save() and test(), which otherwise spend the press on another
 * reading. The key field holds just what the user types; the stored key reaches the screen as a
 * masked placeholder.
 */
#include "features/integrations/BotSettingsScreen.h"

#include "core/integrations/IntegrationSecrets.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "features/integrations/IntegrationsStyle.h"
#include "features/integrations/IntegrationsTexts.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/LoadStates.h"
#include "uikit/ToggleSwitch.h"
#include "uikit/WidgetStyle.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

constexpr int kBotMaxWidth = 640;

DataLabel *botText(const QString &value, int px, QWidget *parent,
                   QFont::Weight weight = QFont::Normal)
{
    auto *label = new DataLabel(value, parent);
    label->setWordWrap(true);
    setTextStyle(label, px, weight);
    return label;
}

} // namespace

// Builds the whole form before the first showState(), because showState() uses the key field and
// both buttons without a null check. load() comes last for the same reason: it redraws at once.
BotSettingsScreen::BotSettingsScreen(Sources sources, QWidget *parent)
    : QWidget(parent)
    , m_sources(std::move(sources))
    , m_pages(this)
{
    using namespace IntegrationsTexts;
    setObjectName(QStringLiteral("botSettings"));
    setAutoFillBackground(true);
    m_pages.setPage(LoadStates::State::loading,
                    makeLoadingPage(QStringLiteral("botLoading"), this, QSize(200, 0)));

    m_form = new QWidget(this);
    auto *column = new QVBoxLayout(m_form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(
            IntegrationsStyle::topBar(m_form, QStringLiteral("bot"), kBotTitle, m_sources.back));
    QScrollArea *scroll = nullptr;
    QVBoxLayout *page = IntegrationsStyle::scrollColumn(m_form, QStringLiteral("botPage"),
                                                        kBotMaxWidth, &scroll);
    column->addWidget(scroll, 1);
    QWidget *pageWidget = page->parentWidget();

    auto *card = new RoundedPanel(AppTheme::surface(), AppTheme::borderColor(),
                                  IntegrationsStyle::kCardRadius, pageWidget);
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(16, 14, 16, 14);
    auto *cardTop = new QHBoxLayout;
    cardTop->addWidget(IntegrationsStyle::glyph(QStringLiteral("chat"),
                                                AppTheme::color(Semantic::whatsApp), 28, card));
    cardTop->addWidget(botText(kBotCardTitle, 16, card, QFont::Bold), 1);
    m_enabled = new ToggleSwitch(card);
    m_enabled->setObjectName(QStringLiteral("botEnabled"));
    m_enabled->setAccessibleName(kBotCardTitle);
    cardTop->addWidget(m_enabled);
    cardColumn->addLayout(cardTop);
    for (const QString &line : {kBotCardLine, kBotBulletDelete, kBotBulletVoid}) {
        DataLabel *label = botText(line, 13, card);
        setTextColor(label, AppTheme::textSecondary());
        cardColumn->addWidget(label);
    }
    page->addWidget(card);

    page->addWidget(botText(kBotKey, 13, pageWidget, QFont::DemiBold));
    m_key = new QLineEdit(pageWidget);
    m_key->setObjectName(QStringLiteral("botApiKey"));
    m_key->setEchoMode(QLineEdit::Password);
    // One character more than the limit is let in, so a key that is too long stays too long and
    // can be told apart. With the exact limit, QLineEdit would cut it silently to a length that
    // looks valid.
    m_key->setMaxLength(IntegrationSecrets::kMaxSecretLength + 1);
    // Asks the input method not to predict or remember what is typed, as the field holds a secret.
    m_key->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhHiddenText);
    m_key->setContextMenuPolicy(Qt::NoContextMenu);
    m_key->setMinimumHeight(AppTheme::kMinTouchSize);
    m_key->setAccessibleName(kBotKey);
    page->addWidget(m_key);
    page->addWidget(botText(kBotPhone, 13, pageWidget, QFont::DemiBold));
    m_phone = new QLineEdit(pageWidget);
    m_phone->setObjectName(QStringLiteral("botPhone"));
    m_phone->setPlaceholderText(kBotPhoneHint);
    m_phone->setMinimumHeight(AppTheme::kMinTouchSize);
    m_phone->setAccessibleName(kBotPhone);
    page->addWidget(m_phone);

    m_saveButton = makeButton(ButtonRole::primary, QStringLiteral("botSave"), kSave, pageWidget);
    m_saveButton->setIcon(AppIcons::named(QStringLiteral("check")).icon(AppTheme::onControl()));
    connect(m_saveButton, &QPushButton::clicked, this, [this] { save(); });
    page->addWidget(m_saveButton);
    m_testButton =
            makeButton(ButtonRole::secondary, QStringLiteral("botTest"), kBotTest, pageWidget);
    m_testButton->setIcon(AppIcons::named(QStringLiteral("send")).icon(AppTheme::controlText()));
    connect(m_testButton, &QPushButton::clicked, this, [this] { test(); });
    page->addWidget(m_testButton);
    DataLabel *note = botText(kBotNote, 12, pageWidget);
    setTextColor(note, AppTheme::textSecondary());
    page->addWidget(note);
    page->addStretch();
    m_pages.setPage(LoadStates::State::content, m_form);

    showState();
    load();
}

BotSettingsChange BotSettingsScreen::change() const
{
    // The key is the typed text, untrimmed, and is empty when the user left the field alone, since
    // nothing copies the stored key into it.
    return BotSettingsChange{m_enabled->isChecked(), m_key->text(), m_phone->text()};
}

void BotSettingsScreen::load()
{
    // Set before the request so that the loading page covers the form; otherwise the user could
    // edit fields that the answer is about to overwrite.
    m_loading = true;
    showState();
    // Passing this as the context ties the callback to the screen: it is not run once the screen
    // has been destroyed.
    QCoro::connect(m_sources.client.load(), this, [this](Result<BotSettings> read) {
        m_loading = false;
        // A failed reading is silent: the form keeps what it holds.
        if (read) {
            // Nothing sets this back to false, so a later failed reading does not block saving
            // again.
            m_loaded = true;
            m_stored = read.value();
            m_enabled->setChecked(read.value().enabled);
            m_phone->setText(read.value().phone);
        }
        showState();
    });
}

void BotSettingsScreen::save()
{
    if (m_saving)
        return;
    // Without a reading, the switch and the phone still hold their initial blanks, and saving
    // would write those over the stored values. The press just reads; the user has to press again
    // to save.
    if (!m_loaded) {
        load();
        return;
    }
    m_saving = true;
    showState();
    QCoro::connect(m_sources.client.save(change()), this, [this](Result<BotSettings> stored) {
        m_saving = false;
        if (stored) {
            // Kept so that showState() hints at the key now stored. The typed key is cleared next,
            // because a placeholder shows only while its field is empty.
            m_stored = stored.value();
            m_key->clear();
            IntegrationsStyle::toast(this, IntegrationsTexts::kBotSaved, AppTheme::accent());
        } else {
            IntegrationsStyle::toast(this,
                                     IntegrationsTexts::kErrorPrefix + stored.failure().message,
                                     AppTheme::color(Semantic::danger));
        }
        showState();
    });
}

void BotSettingsScreen::test()
{
    // A running save also blocks the test, since the test writes the same settings first. The
    // button is disabled in both cases, but the method is public and can be called without it.
    if (m_testing || m_saving)
        return;
    if (!m_loaded) {
        load();
        return;
    }
    m_testing = true;
    showState();
    QCoro::connect(m_sources.client.saveAndTest(change()), this, [this](Result<BotTestOutcome> r) {
        using namespace IntegrationsTexts;
        m_testing = false;
        // There are three outcomes: the request itself failed, the test message was sent, or the
        // request worked but the message was not sent. In the last case the error text may be
        // missing, and kBotTestNotSent stands in.
        if (!r) {
            IntegrationsStyle::toast(this, kBotServerError + r.failure().message,
                                     AppTheme::color(Semantic::danger));
        } else if (r.value().success) {
            IntegrationsStyle::toast(this, kBotTestSent, AppTheme::accent());
        } else {
            IntegrationsStyle::toast(
                    this, kBotTestFailedPrefix + r.value().error.value_or(kBotTestNotSent),
                    AppTheme::color(Semantic::danger));
        }
        showState();
    });
}

void BotSettingsScreen::showState()
{
    using namespace IntegrationsTexts;
    m_pages.show(m_loading ? LoadStates::State::loading : LoadStates::State::content);
    const QString stored = m_stored ? m_stored->apiKey : QString();
    // An empty stored key counts as none and shows the general hint instead of a mask.
    m_key->setPlaceholderText(
            stored.isEmpty() ? kBotKeyHint : kStoredPrefix + IntegrationSecrets::masked(stored));
    m_saveButton->setEnabled(!m_saving);
    m_saveButton->setText(m_saving ? kSaving : kSave);
    m_testButton->setEnabled(!m_saving && !m_testing);
    m_testButton->setText(m_testing ? kBotTesting : kBotTest);
}

} // namespace velmora::pos

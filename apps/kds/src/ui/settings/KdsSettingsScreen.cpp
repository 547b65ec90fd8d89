/*
 * Builds the settings page from the settings table and writes its fields back on request. The
 * constructor loads the stored values once and makes one Select per table entry, in table order;
 * save() calls settingChoices() again and pairs entry i with Select i, so both must keep the same
 * order and length. Between the two, each Select carries its own held value and the name field its
 * text, and nothing is stored until the save button is clicked.
 */
#include "ui/settings/KdsSettingsScreen.h"

#include "theme/AppIcons.h"
#include "uikit/Buttons.h"
#include "uikit/PageFrame.h"
#include "ui/theme/KdsTheme.h"
#include "ui/widgets/FloatingMessage.h"
#include "platform/i18n/TranslationsProvider.h"
#include "platform/i18n/keys/kds.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::kds {

// Takes the control over from whatever parent it had, so the kitchen name field, first created as
// a child of the screen, ends up owned by its group.
FieldGroup::FieldGroup(const QString &label, QWidget *control, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *caption = new QLabel(label, this);
    caption->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::label().name()));
    column->addWidget(caption);
    control->setParent(this);
    column->addWidget(control);
}

Select::Select(const SettingChoice &setting, const QString &held, QWidget *parent)
    : QComboBox(parent)
    , m_held(held)
{
    setObjectName(setting.key);
    setMinimumHeight(AppTheme::kMinTouchSize);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setStyleSheet(QStringLiteral("QComboBox { background: %1; color: %2; border: 1px solid %3;"
                                 " border-radius: 10px; padding: 0 14px; }"
                                 "QComboBox QAbstractItemView { background: %1; color: %2;"
                                 " selection-background-color: %3; }")
                          .arg(AppTheme::inputFill().name(), AppTheme::text().name(),
                               AppTheme::line().name()));
    for (const auto &[value, label] : setting.choices)
        addItem(label, value);
    // A held value no entry carries gives -1, and the first entry is shown instead. m_held is not
    // touched by this, so with "gong" held the box shows the first label while held() still
    // returns "gong".
    const int index = findData(held);
    setCurrentIndex(index < 0 ? 0 : index);
    // activated comes from the user's pick and not from setCurrentIndex(), so the fallback display
    // above cannot overwrite the held value. Picking the entry already shown also counts, which
    // lets the cook replace an unknown value with the first choice.
    connect(this, &QComboBox::activated, this,
            [this](int chosen) { m_held = itemData(chosen).toString(); });
}

SectionTitle::SectionTitle(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    setStyleSheet(QStringLiteral("color: %1; font-size: 20px; font-weight: 700; padding-top: 12px;")
                          .arg(AppTheme::text().name()));
}

KdsSettingsScreen::KdsSettingsScreen(Deps deps, QWidget *parent)
    : QWidget(parent)
    , m_deps(std::move(deps))
    , m_name(new QLineEdit(this))
    , m_save(makeButton(ButtonRole::primary, QStringLiteral("saveSettings"), t(tr::kdsSettingsSave),
                        this))
{
    setObjectName(QStringLiteral("KdsSettingsScreen"));
    const KdsSettingValues stored = KdsSettingValues::load();

    const PageTopBar top = makePageTopBar(
            QStringLiteral("settings"), t(tr::kdsSettings), [this] { m_deps.back(); }, this,
            AppTheme::pageTopBar());
    m_back = top.back;
    m_save->setIcon(
            AppIcons::named(QStringLiteral("save")).icon(AppTheme::onGround(AppTheme::primary())));
    top.line->addWidget(m_save);

    m_name->setObjectName(QStringLiteral("kitchenName"));
    m_name->setPlaceholderText(t(tr::kdsSettingsKitchenNameHint));
    m_name->setMinimumHeight(AppTheme::kMinTouchSize);
    m_name->setText(stored.kitchenName);
    // Index 0 is the kitchen name, so the setting at table position i sits at groups[i + 1].
    QList<FieldGroup *> groups{new FieldGroup(t(tr::kdsSettingsKitchenName), m_name)};
    for (const SettingChoice &setting : settingChoices()) {
        auto *select = new Select(setting, stored.chosen.value(setting.key));
        m_selects.append(select);
        groups.append(new FieldGroup(setting.label, select));
    }

    auto *content = new QWidget;
    auto *list = new QVBoxLayout(content);
    list->setContentsMargins(24, 8, 24, 24);
    list->setSpacing(16);
    // The equal stretch of 1 gives both fields half the row. The groups have no parent until the
    // row joins the content's layout, which then makes them children of the content widget.
    const auto addRow = [list](FieldGroup *left, FieldGroup *right) {
        auto *row = new QHBoxLayout;
        row->setSpacing(24);
        row->addWidget(left, 1);
        row->addWidget(right, 1);
        list->addLayout(row);
    };
    list->addWidget(new SectionTitle(t(tr::kdsSettingsGeneral)));
    // These fixed indexes need exactly the name and seven settings: a shorter table would read
    // past the end of the list, and a longer one would leave a group without a row or a parent.
    addRow(groups[0], groups[1]);
    addRow(groups[2], groups[3]);
    list->addWidget(new SectionTitle(t(tr::kdsSettingsOrderHandling)));
    addRow(groups[4], groups[5]);
    addRow(groups[6], groups[7]);
    list->addStretch();
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->setWidget(content);
    // The page shows through.
    scroll->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget(), because QScrollArea switches the background fill of its widget on
    // when it takes it over.
    content->setAutoFillBackground(false);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(top.bar);
    column->addWidget(scroll, 1);

    connect(m_save, &QPushButton::clicked, this, &KdsSettingsScreen::save);
}

// Gathers the held values, not the shown labels, so a value without a matching choice goes back as
// it was. The button is disabled while the values are written and enabled again whatever the
// result, so a refused save can be tried again.
void KdsSettingsScreen::save()
{
    m_save->setEnabled(false);
    m_save->setText(t(tr::kdsSettingsSaving));
    KdsSettingValues values;
    values.kitchenName = m_name->text();
    // The reference keeps the returned temporary list alive to the end of the method. Its labels
    // are not used here; it supplies the keys in the order in which m_selects was filled.
    const QList<SettingChoice> &settings = settingChoices();
    for (qsizetype i = 0; i < settings.size(); ++i)
        values.chosen.insert(settings[i].key, m_selects[i]->held());
    // False can mean that some values were stored and others not; the fields keep what the cook
    // entered either way.
    const bool saved = values.save();
    if (!saved)
        qWarning() << "kds: the settings could not all be stored";
    m_save->setText(t(tr::kdsSettingsSave));
    m_save->setEnabled(true);
    if (saved)
        FloatingMessage::show(this, t(tr::kdsSettingsSaved), AppTheme::secondary());
    else
        FloatingMessage::show(this, t(tr::kdsSettingsNotSaved), AppTheme::error());
}

} // namespace velmora::kds

#pragma once

#include "theme/ThemeVariant.h"

#include <QAbstractButton>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QVBoxLayout;

namespace velmora::pos {

class ThemeVariantNotifier;

struct ThemeSettingsSources
{
    std::shared_ptr<ThemeVariantNotifier> variants;
    // Back to the screen it was opened from (the settings hub).
    std::function<void()> back;
};

// One theme to pick: a small picture of the layout in the theme's colours,
// its name, tag, description and three swatches, and a ring that marks the
// current one. The whole card is one tap target.
class ThemeCard : public QAbstractButton
{
    Q_OBJECT
public:
    ThemeCard(velmora::theme::ThemeVariant variant, bool current, QWidget *parent = nullptr);

    velmora::theme::ThemeVariant variant() const { return m_variant; }
    bool isCurrent() const { return m_current; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    velmora::theme::ThemeVariant m_variant;
    bool m_current;
};

// The theme of this terminal ("/settings/theme"): the five themes the picker
// offers, the current one marked; a tap stores and applies the tapped one at
// once. The choice is kept on this device only.
class ThemeSettingsScreen : public QWidget
{
    Q_OBJECT
public:
    // The themes offered, in their order (all but the retired dark mode).
    static const std::array<velmora::theme::ThemeVariant, 5> &offered();

    explicit ThemeSettingsScreen(ThemeSettingsSources sources, QWidget *parent = nullptr);

    void choose(velmora::theme::ThemeVariant variant);

private:
    void showCards();

    ThemeSettingsSources m_sources;
    QWidget *m_cards = nullptr;
    QVBoxLayout *m_cardsLayout = nullptr;
};

} // namespace velmora::pos

#pragma once

#include "uikit/LoadStates.h"

#include "core/payments/SalesChannel.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>
#include <memory>

namespace velmora::uikit {
class AppDialog;
}
namespace velmora::uikit {
class DataLabel;
}
namespace velmora::uikit {
class ToggleSwitch;
}

class QLineEdit;
class QVBoxLayout;

namespace velmora::pos {

class SalesChannelService;

struct SalesChannelsSources
{
    SalesChannelService &service;
    // Makes the selling screen's chips fetch the active channels again.
    std::function<void()> refreshChips;
    // Back to the screen it was opened from (the settings hub).
    std::function<void()> back;
};

// What the channel dialog hands back: the trimmed name and the two switches.
struct ChannelDraft
{
    QString name;
    bool requiresAddress = false;
    bool isActive = true;
};

// The dialog that names a new channel or changes one. Nothing is sent from
// here; "Yadda saxla" closes it with the draft unless the name is blank.
class ChannelDialog : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kNameMax = 40;

    ChannelDialog(velmora::uikit::AppDialog &dialog, const std::optional<SalesChannel> &channel,
                  QWidget *parent = nullptr);

    // Opens the dialog over `context`; `done` gets the draft, or none when it
    // was cancelled or dismissed.
    static velmora::uikit::AppDialog *open(QWidget *context,
                                           const std::optional<SalesChannel> &channel,
                                           std::function<void(std::optional<ChannelDraft>)> done);

private:
    void submit();
    void showAddressHint();

    velmora::uikit::AppDialog &m_dialog;
    velmora::uikit::DataLabel *m_error = nullptr;
    QLineEdit *m_name = nullptr;
    velmora::uikit::DataLabel *m_count = nullptr;
    velmora::uikit::ToggleSwitch *m_requiresAddress = nullptr;
    velmora::uikit::DataLabel *m_addressHint = nullptr;
    velmora::uikit::ToggleSwitch *m_active = nullptr;
};

// The restaurant's own sales channels ("/settings/sales-channels"): every
// channel the server lists (inactive ones struck through), a dialog to add or
// change one, deletion after a question. The list is fetched when the screen
// opens, on refresh and after each change that went through.
class SalesChannelsScreen : public QWidget
{
    Q_OBJECT
public:
    explicit SalesChannelsScreen(SalesChannelsSources sources, QWidget *parent = nullptr);

    // Opens the dialog for `channel`, or for a new one.
    void edit(const std::optional<SalesChannel> &channel);
    // Asks, then deletes `channel`.
    void remove(const SalesChannel &channel);
    void load();

    const QList<SalesChannel> &channels() const { return m_channels; }
    bool isLoading() const { return m_loading; }
    QString errorText() const { return m_error; }

private:
    QWidget *channelRow(const SalesChannel &channel, QWidget *parent);
    void save(std::optional<SalesChannel> channel, ChannelDraft draft);
    void changed();
    void showState();

    SalesChannelsSources m_sources;
    QList<SalesChannel> m_channels;
    bool m_loading = true;
    bool m_fromCache = false;
    QString m_error;
    int m_loadRun = 0; // a newer load's answer wins over an older one's

    std::optional<velmora::uikit::LoadStates> m_states;
    velmora::uikit::DataLabel *m_errorBand = nullptr;
    velmora::uikit::DataLabel *m_cachedLine = nullptr;
    QWidget *m_emptyText = nullptr;
    QWidget *m_rows = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
};

} // namespace velmora::pos

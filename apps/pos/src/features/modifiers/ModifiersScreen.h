#pragma once

#include "ModifierDialog.h"

#include "core/catalog/ModifiersData.h"
#include "uikit/LoadStates.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

namespace velmora::uikit {
class DataLabel;
}

class QPushButton;
class QVBoxLayout;

namespace velmora::pos {

class ModifiersService;

// What the modifiers screen works with and its ways out.
struct ModifiersSources
{
    ModifiersService &service;
    ModifierChoiceSources choices;
    // A fresh key for a new modifier's create, kept for its retries.
    std::function<QString()> newIdempotencyKey;
    // Back to the screen it was opened from (the settings hub).
    std::function<void()> back;
};

// The restaurant's product modifiers ("/settings/modifiers"): the server's
// list, a dialog to add or change one and a confirmation to delete one.
// Nothing is kept locally: the tills learn a change at their next master-data
// pull. The last load started sets the list (an earlier one answering later
// is dropped); a failed load keeps the list shown and says why; a failed save
// opens the dialog again with what was entered and why it failed.
class ModifiersScreen : public QWidget
{
    Q_OBJECT
public:
    explicit ModifiersScreen(ModifiersSources sources, QWidget *parent = nullptr);

    // Reads the list again; `then` runs when this load has ended.
    void reload(std::function<void()> then = {});
    // Opens the dialog for a new modifier, or for `record`.
    void openEditor(std::optional<ModifierRecord> record);
    void confirmDelete(const ModifierRecord &record);

    const QList<ModifierRecord> &records() const { return m_records; }
    bool loading() const { return m_loading; }
    QString errorText() const { return m_error; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildTopBar();
    QWidget *buildListPage();
    void openDialog(std::optional<ModifierRecord> record, ModifierDialogStart start,
                    QString idempotencyKey);
    void save(std::optional<ModifierRecord> record, ModifierInput input, ModifierForm form,
              QString idempotencyKey);
    void remove(const ModifierRecord &record);
    void showError(const QString &text);
    void showState();
    void showRows();
    void placeFab();

    ModifiersSources m_sources;
    QList<ModifierRecord> m_records;
    bool m_loading = true;
    QString m_error;
    quint64 m_loadSerial = 0;
    // The last create sent: its key and form.
    std::optional<std::pair<QString, ModifierForm>> m_lastCreate;

    std::optional<velmora::uikit::LoadStates> m_pages;
    velmora::uikit::DataLabel *m_errorBanner = nullptr;
    QWidget *m_errorPanel = nullptr;
    QWidget *m_rows = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    QWidget *m_empty = nullptr;
    QPushButton *m_fab = nullptr;
};

} // namespace velmora::pos

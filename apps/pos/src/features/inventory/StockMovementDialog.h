#pragma once

#include "InventorySources.h"

#include "core/inventory/StockMovementSave.h"

#include <QWidget>

#include <functional>

namespace velmora::uikit {
class AppDialog;
}
namespace velmora::uikit {
class DataLabel;
}
namespace velmora::uikit {
class RoundedPanel;
}

class QLineEdit;
class QPushButton;

namespace velmora::pos {

// Records one movement of one stock item: a purchase, waste, or the count of
// an adjustment, with a new threshold when asked. The movement goes out under
// a key kept for this dialog while what is sent stays the same, so a save
// repeated after an unknown outcome (no answer, a time-out, a server error)
// records it once; a refusal or an edit takes a new key. A recorded movement
// is never sent again: when only the threshold fails, the next save sends the
// threshold alone. An adjustment sends the count with the stock it was counted
// against; when the stock moved meanwhile the item is read again and the
// person checks the count. The dialog closes with no value whatever happened.
class StockMovementDialog : public QWidget
{
    Q_OBJECT
public:
    static velmora::uikit::AppDialog *show(QWidget *context, const InventorySources &sources,
                                           StockItem item, std::function<void()> closed);

    StockMovementDialog(velmora::uikit::AppDialog &dialog, const InventorySources &sources,
                        StockItem item, QWidget *parent = nullptr);

    void selectKind(StockMovementType kind);
    StockMovementType kind() const { return m_kind; }
    void setThresholdOpen(bool open);
    void setMovementDate(const QDateTime &when);
    QDateTime movementDate() const { return m_date; }
    void submit();
    bool saving() const { return m_saving; }
    const StockItem &item() const { return m_item; }

    // "7 yanvar 2025, 14:30".
    static QString dateText(const QDateTime &when);
    // The earliest day the picker offers: 1 January two years before `now`.
    static QDate earliestDay(const QDate &now);

private:
    void pickDate();
    void showItem();
    void showKind();
    void setSaving(bool saving);
    void finished(StockMovementSaved saved, StockMovementSave save);
    void rereadItem();

    velmora::uikit::AppDialog &m_dialog;
    InventorySources m_sources;
    StockItem m_item;
    StockMovementType m_kind = StockMovementType::purchase;
    QDateTime m_date;
    bool m_saving = false;
    bool m_thresholdOpen = false;
    bool m_movementRecorded = false;
    QString m_key;
    QByteArray m_keyBody;

    velmora::uikit::DataLabel *m_headerStock = nullptr;
    velmora::uikit::RoundedPanel *m_stockBox = nullptr;
    velmora::uikit::DataLabel *m_stockNumber = nullptr;
    velmora::uikit::DataLabel *m_levelBadge = nullptr;
    velmora::uikit::DataLabel *m_minimum = nullptr;
    QList<QPushButton *> m_kindButtons;
    velmora::uikit::DataLabel *m_hint = nullptr;
    velmora::uikit::DataLabel *m_quantityLabel = nullptr;
    QLineEdit *m_quantity = nullptr;
    QWidget *m_priceBox = nullptr;
    QLineEdit *m_price = nullptr;
    QPushButton *m_dateButton = nullptr;
    velmora::uikit::DataLabel *m_reasonLabel = nullptr;
    QLineEdit *m_reason = nullptr;
    QLineEdit *m_notes = nullptr;
    QPushButton *m_thresholdToggle = nullptr;
    QWidget *m_thresholdBox = nullptr;
    QLineEdit *m_threshold = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
};

} // namespace velmora::pos

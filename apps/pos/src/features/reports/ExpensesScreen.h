#pragma once

#include "uikit/LoadStates.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <memory>

namespace velmora::uikit {
class DataLabel;
}
namespace velmora::uikit {
class NetworkImageLoader;
}
namespace velmora::uikit {
class PullToReload;
}

class QPushButton;
class QVBoxLayout;

namespace velmora::pos {

class ExpensesService;

// What the expenses screen and its dialogs work with and their ways out.
struct ExpensesSources
{
    ExpensesService &service;
    // Where an expense's invoice photo is loaded.
    velmora::uikit::NetworkImageLoader &pictures;
    std::function<QDateTime()> now;
    // Read at each use: the signed-in member may change while the screen is shown.
    std::function<bool()> isManager;
    // A fresh "Idempotency-Key" for a create, kept for its repeats.
    std::function<QString()> newIdempotencyKey;
    // Asks for one picture; `picked` gets its path, or none when nothing was chosen.
    std::function<void(QWidget *context, std::function<void(std::optional<QString>)> picked)>
            pickImage;
    std::function<void()> back;
};

// The restaurant's expenses of today, the last seven days or this month, with
// their total, and the way in for managers to record a new one. Everything is
// read from the server on each load; only the newest load is shown, and a
// failed load empties the list and its total, so no figure of another period
// stands under the chosen chip.
class PosExpensesScreen : public QWidget
{
    Q_OBJECT
public:
    explicit PosExpensesScreen(ExpensesSources sources, QWidget *parent = nullptr);

    // "today", "week" or "month"; loads it (the chosen one again too).
    void setPeriod(const QString &period);
    void reload();
    // A new expense: a first category when there is none, then the editor;
    // a saved expense reloads the list.
    void addExpense();
    // Shows or hides the new-expense button for the member signed in now.
    void followSignedInMember();

    QString period() const { return m_period; }
    bool loading() const { return m_loading; }
    std::optional<QString> errorText() const { return m_error; }
    const QList<QJsonObject> &expenses() const { return m_expenses; }
    const QList<QJsonObject> &categories() const { return m_categories; }
    QString totalText() const;

    // The expense's date as "dd.MM.yy HH:mm" in local time; empty when absent or unreadable.
    static QString dateText(const QJsonObject &expense);
    // The text of a payment method code; an unknown code as sent, none as empty.
    static QString methodText(const QJsonValue &code);
    // "#rrggbb" as an opaque colour; anything else as the theme's primary colour.
    static QColor categoryColour(const QJsonValue &colour);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildAppBar();
    QWidget *buildPeriodRow();
    QWidget *expenseCard(const QJsonObject &expense, QWidget *parent);
    void showState();
    void placeAddButton();
    void openEditor();
    void openPhoto(const QString &url);

    ExpensesSources m_sources;
    QString m_period = QStringLiteral("today");
    bool m_loading = false;
    std::optional<QString> m_error;
    QList<QJsonObject> m_expenses;
    QList<QJsonObject> m_categories;
    quint64 m_loadSerial = 0;

    QList<QPushButton *> m_chips;
    velmora::uikit::DataLabel *m_total = nullptr;
    std::optional<velmora::uikit::LoadStates> m_states;
    velmora::uikit::DataLabel *m_failedText = nullptr;
    velmora::uikit::PullToReload *m_pull = nullptr;
    QVBoxLayout *m_cards = nullptr;
    QPushButton *m_add = nullptr;
};

} // namespace velmora::pos

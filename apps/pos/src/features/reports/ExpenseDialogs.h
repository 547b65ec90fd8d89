#pragma once

#include "ExpensesScreen.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace velmora::uikit {
class AppDialog;
}
namespace velmora::uikit {
class DataLabel;
}

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace velmora::pos {

// The form of a new expense. The expense goes out under one key kept for this
// dialog while what is sent stays the same, so Save pressed again after an
// unknown outcome (no answer, a time-out, a server error) records it once; a
// refusal or a changed form takes a new key. It closes with true once saved.
class ExpenseEditorDialog : public QWidget
{
    Q_OBJECT
public:
    // Opens it over `context`; `created` gets each category made from inside
    // it, `closed` whether an expense was saved.
    static velmora::uikit::AppDialog *show(QWidget *context, const ExpensesSources &sources,
                                           QList<QJsonObject> categories,
                                           std::function<void(QJsonObject)> created,
                                           std::function<void(bool)> closed);

    ExpenseEditorDialog(velmora::uikit::AppDialog &dialog, const ExpensesSources &sources,
                        QList<QJsonObject> categories, std::function<void(QJsonObject)> created,
                        QWidget *parent = nullptr);

    void save();
    void pickImage();
    void createCategory();
    void pickDate();
    void setExpenseDate(const QDateTime &when);

    QDateTime expenseDate() const { return m_date; }
    std::optional<QString> imageUrl() const { return m_imageUrl; }
    bool busy() const { return m_busy; }
    const QList<QJsonObject> &categories() const { return m_cats; }
    QString chosenCategoryId() const;

private:
    void showCategories(const QString &chosenId);
    void showMethod();
    void setBusy(bool busy);
    void showMessage(const QString &text);

    velmora::uikit::AppDialog &m_dialog;
    ExpensesSources m_sources;
    std::function<void(QJsonObject)> m_created;
    QList<QJsonObject> m_cats;
    QDateTime m_date;
    std::optional<QString> m_imageUrl;
    bool m_busy = false;
    QString m_key;
    QByteArray m_keyBody;

    QComboBox *m_category = nullptr;
    QPushButton *m_newCategory = nullptr;
    QLineEdit *m_amount = nullptr;
    velmora::uikit::DataLabel *m_amountError = nullptr;
    QPushButton *m_dateButton = nullptr;
    QComboBox *m_method = nullptr;
    QCheckBox *m_fromTill = nullptr;
    QPlainTextEdit *m_note = nullptr;
    QPushButton *m_photo = nullptr;
    velmora::uikit::DataLabel *m_message = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
};

// The form of a new expense category: a name and one of the offered colours.
// Like the expense, it goes out once per key kept for this dialog. It closes
// with the new category (a QJsonObject), or with nothing when cancelled.
class CategoryCreatorDialog : public QWidget
{
    Q_OBJECT
public:
    static velmora::uikit::AppDialog *show(QWidget *context, const ExpensesSources &sources,
                                           std::function<void(std::optional<QJsonObject>)> closed);

    CategoryCreatorDialog(velmora::uikit::AppDialog &dialog, const ExpensesSources &sources,
                          QWidget *parent = nullptr);

    void save();
    void chooseColour(const QString &colour);
    QString colour() const { return m_colour; }
    bool busy() const { return m_busy; }

private:
    void setBusy(bool busy);

    velmora::uikit::AppDialog &m_dialog;
    ExpensesSources m_sources;
    QString m_colour;
    bool m_busy = false;
    QString m_key;
    QByteArray m_keyBody;

    QLineEdit *m_name = nullptr;
    QList<QWidget *> m_swatches;
    velmora::uikit::DataLabel *m_message = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_create = nullptr;
};

} // namespace velmora::pos

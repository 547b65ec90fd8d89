#pragma once

#include <QWidget>

#include <functional>

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace velmora::pos {

class SettingsService;

struct RestaurantInfoSources
{
    SettingsService &settings;
    // Back to the screen it was opened from (the settings hub).
    std::function<void()> back;
};

// The restaurant's identity and money settings kept on this terminal
// ("/settings/restaurant-info"): name, address, phone, VAT number, VAT rate,
// service charge and currency. Filled once from the settings when it opens;
// saving stores them through the settings service, nothing goes to the
// server. A percentage that is no number or lies outside 0..100 is refused
// with a red toast and nothing is stored.
class RestaurantInfoScreen : public QWidget
{
    Q_OBJECT
public:
    explicit RestaurantInfoScreen(RestaurantInfoSources sources, QWidget *parent = nullptr);

    void save();
    bool isSaving() const { return m_saving; }

private:
    QWidget *section(const QString &title, QWidget *parent, QVBoxLayout **rows);
    QLineEdit *field(QVBoxLayout *into, const QString &objectName, const QString &label,
                     const QString &icon, const QString &text, QWidget *parent);
    void showSaving();

    RestaurantInfoSources m_sources;
    bool m_saving = false;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_address = nullptr;
    QLineEdit *m_phone = nullptr;
    QLineEdit *m_vatNumber = nullptr;
    QLineEdit *m_vatRate = nullptr;
    QLineEdit *m_currency = nullptr;
    QLineEdit *m_currencyCode = nullptr;
    QLineEdit *m_serviceCharge = nullptr;
    QPushButton *m_topSave = nullptr;
    QPushButton *m_bottomSave = nullptr;
    QPushButton *m_bottomBack = nullptr;
};

} // namespace velmora::pos

#pragma once

#include "ui/settings/KdsSettings.h"

#include <QComboBox>
#include <QLabel>
#include <QList>
#include <QWidget>

#include <functional>

class QLineEdit;
class QPushButton;

namespace velmora::kds {

// A small label in the label colour above its control.
class FieldGroup : public QWidget
{
    Q_OBJECT
public:
    FieldGroup(const QString &label, QWidget *control, QWidget *parent = nullptr);
};

// A drop-down over its column's width showing the choices' labels. A held
// value no choice names shows the first choice but stays held, so it is
// saved back unchanged unless the cook picks an entry.
class Select : public QComboBox
{
    Q_OBJECT
public:
    Select(const SettingChoice &setting, const QString &held, QWidget *parent = nullptr);
    QString held() const { return m_held; }

private:
    QString m_held;
};

class SectionTitle : public QLabel
{
    Q_OBJECT
public:
    explicit SectionTitle(const QString &text, QWidget *parent = nullptr);
};

// The display's settings: the kitchen's name and seven picked settings, read
// from the display's preference file when it opens and all written by the
// save button. Going back without saving drops the changes.
class KdsSettingsScreen : public QWidget
{
    Q_OBJECT
public:
    struct Deps
    {
        std::function<void()> back = [] {};
    };

    explicit KdsSettingsScreen(Deps deps, QWidget *parent = nullptr);

    QLineEdit *kitchenName() const { return m_name; }
    // In the screen's order.
    QList<Select *> selects() const { return m_selects; }
    QPushButton *saveButton() const { return m_save; }
    QWidget *backButton() const { return m_back; }

    void save();

private:
    Deps m_deps;
    QLineEdit *m_name;
    QList<Select *> m_selects;
    QPushButton *m_save;
    QWidget *m_back;
};

} // namespace velmora::kds

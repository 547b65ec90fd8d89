#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

class QLabel;
class QVariantAnimation;
class SellingScreenData;

// The empty cart's receipt icon, breathing slowly. Its two animations exist
// only while it is shown: they start when it appears and are released when it
// goes away.
class AnimatedBrandIcon : public QWidget
{
    Q_OBJECT
public:
    explicit AnimatedBrandIcon(QWidget *parent = nullptr);

    bool isAnimating() const { return m_pulse != nullptr || m_halo != nullptr; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void release();

    QVariantAnimation *m_pulse = nullptr;
    QVariantAnimation *m_halo = nullptr;
};

// One numbered step of the guide: a number badge, an icon and a text. Only
// the first step is pressed (its trailing widget, the guest chip, is its own).
class EmptyCartStep : public QAbstractButton
{
    Q_OBJECT
public:
    EmptyCartStep(int number, const QString &icon, bool tappable, QWidget *trailing = nullptr,
                  QWidget *parent = nullptr);
    void setLabel(const QString &text);
    QString label() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_tappable;
    QLabel *m_text = nullptr;
};

// What the panel shows while the cart has no lines: the icon, a title and a
// hint, then three steps. The first chooses the table (and then asks for the
// guest count while the cart has none); the panel given is where the dialogs
// open and what must still be shown for the second one to open.
class EmptyCartGuide : public QWidget
{
    Q_OBJECT
public:
    // The table picker lists the tables of `data`.
    EmptyCartGuide(SellingScreenData &data, QWidget *panel, QWidget *parent = nullptr);
    void retranslate();

    AnimatedBrandIcon *icon() const { return m_icon; }

private:
    void chooseTable();

    SellingScreenData &m_data;
    QPointer<QWidget> m_panel;
    AnimatedBrandIcon *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_hint = nullptr;
    EmptyCartStep *m_table = nullptr;
    EmptyCartStep *m_add = nullptr;
    EmptyCartStep *m_send = nullptr;
};

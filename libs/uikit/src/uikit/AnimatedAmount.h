#pragma once

#include "theme/AppTextTheme.h"

#include <QWidget>

class QVariantAnimation;

namespace velmora::uikit {

// An amount that runs to its new value instead of jumping (cart totals):
// the number with `decimals` decimals and the suffix directly after it.
class AnimatedAmount : public QWidget
{
    Q_OBJECT
public:
    explicit AnimatedAmount(QWidget *parent = nullptr);
    AnimatedAmount(double value, QString suffix, velmora::theme::AppTextStyle style,
                   int decimals = 2, QWidget *parent = nullptr);

    double value() const { return m_value; }
    // Sets the amount: at once before the first display, afterwards by running
    // from the number shown at that moment to the new value.
    void setValue(double value);

    void setSuffix(const QString &suffix);
    void setStyle(const velmora::theme::AppTextStyle &style);
    void setDecimals(int decimals);

    // The number shown right now, and its text.
    double shownValue() const { return m_shown; }
    QString text() const;

    // Fixed decimals, half away from zero, "." as the mark, no grouping.
    static QString format(double value, int decimals);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void setShown(double shown);

    double m_value = 0;
    double m_shown = 0;
    QString m_suffix;
    velmora::theme::AppTextStyle m_style;
    int m_decimals = 2;
    bool m_displayed = false;
    QVariantAnimation *m_animation = nullptr;
};

} // namespace velmora::uikit

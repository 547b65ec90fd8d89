#pragma once

#include "core/auth/AuthState.h"

#include <QString>
#include <QValidator>
#include <QWidget>

class QLabel;

namespace velmora::kds {

// Sizes of the sign-in screen.
namespace loginStyle {
inline constexpr int kColumnWidth = 480;
inline constexpr int kLogoSide = 72;
inline constexpr int kLogoRadius = 16;
inline constexpr int kTitleText = 28;
inline constexpr int kStepTitleText = 22;
inline constexpr int kBodyText = 16;
inline constexpr int kFieldText = 18;
inline constexpr int kDotSide = 8;
inline constexpr int kBrandMaxLength = 48;
} // namespace loginStyle

// The program icon with its title and subtitle.
class Logo : public QWidget
{
    Q_OBJECT
public:
    explicit Logo(QWidget *parent = nullptr);
};

// Two dots and "Addım N / 2": the first dot always lit, the second from the
// e-mail step on.
class StepIndicator : public QWidget
{
    Q_OBJECT
public:
    explicit StepIndicator(QWidget *parent = nullptr);
    void setStage(AuthStage stage);
    QString text() const;
    bool secondLit() const { return m_secondLit; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_text;
    bool m_secondLit = false;
};

// A failure in the error colour on a lightly red box with a red edge.
class ErrorBox : public QWidget
{
    Q_OBJECT
public:
    explicit ErrorBox(QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_text;
};

// Keeps only a to z, A to Z, digits, "-" and "_", at most `maxLength` of them;
// anything else typed or pasted is dropped.
class BrandCharacters : public QValidator
{
    Q_OBJECT
public:
    BrandCharacters(int maxLength, QObject *parent = nullptr);
    State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;

    static QString kept(const QString &text, int maxLength);

private:
    int m_maxLength;
};

} // namespace velmora::kds

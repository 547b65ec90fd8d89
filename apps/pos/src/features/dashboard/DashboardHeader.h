#pragma once

#include <QDate>
#include <QString>
#include <QWidget>

class QLabel;

namespace velmora::pos {

// The letter in the user avatar: the name without leading and trailing
// blanks, its first character upper-cased; "?" when nothing is left.
QString avatarLetter(const QString &userName);

// Today's date as the launcher's subtitle shows it: "EEEE, d MMMM" with
// Azerbaijani day and month names, whatever the interface language.
QString launcherDate(const QDate &date);

// The capsule saying that the shift is open (no shift state stands behind it).
class ShiftStatusChip : public QWidget
{
    Q_OBJECT
public:
    explicit ShiftStatusChip(QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const { return m_text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};

// The 38-pixel round avatar with the signed-in user's initial.
class UserAvatar : public QWidget
{
    Q_OBJECT
public:
    explicit UserAvatar(QWidget *parent = nullptr);
    void setUserName(const QString &userName);
    QString letter() const { return m_letter; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_letter = QStringLiteral("?");
};

// The launcher's header: title and subtitle on the left, then the shift chip
// and the avatar.
class DashboardHeader : public QWidget
{
    Q_OBJECT
public:
    explicit DashboardHeader(QWidget *parent = nullptr);

    void setTexts(const QString &title, const QString &subtitle, const QString &shiftText);
    void setUserName(const QString &userName);

    QString title() const;
    QString subtitle() const;
    UserAvatar *avatar() const { return m_avatar; }
    ShiftStatusChip *chip() const { return m_chip; }

private:
    QLabel *m_title;
    QLabel *m_subtitle;
    ShiftStatusChip *m_chip;
    UserAvatar *m_avatar;
};

} // namespace velmora::pos

#pragma once

#include <QLineEdit>
#include <QValidator>

#include <functional>

class QLabel;

namespace velmora::pos {

class SmallSpinner;

// Drops every character `allowed` refuses as it is typed or pasted, and cuts
// the text to `maxLength` (0: no limit). Nothing is ever refused as a whole,
// so a pasted text arrives with only its allowed characters.
class CharFilterValidator : public QValidator
{
    Q_OBJECT
public:
    CharFilterValidator(std::function<bool(QChar)> allowed, int maxLength,
                        QObject *parent = nullptr);
    State validate(QString &input, int &pos) const override;

private:
    std::function<bool(QChar)> m_allowed;
    int m_maxLength;
};

// A text field of the sign-in forms: a label above, a leading icon, room for a
// trailing status (spinner, check, cross or a button) and, when it shows errors,
// an error line under it whose room is kept while it is empty.
class AuthField : public QWidget
{
    Q_OBJECT
public:
    enum class ErrorLine { none, reserved };
    AuthField(char32_t leadingGlyph, ErrorLine errorLine, QWidget *parent = nullptr);

    QLineEdit *edit() const { return m_edit; }
    void setLabel(const QString &text);
    void setError(const QString &text); // empty: no error
    QString error() const;

    enum class Status { none, busy, ok, failed };
    void setStatus(Status status);
    Status status() const { return m_status; }
    // A widget at the end of the field instead of the status (the eye button).
    void setTrailingWidget(QWidget *widget);

private:
    QLabel *m_label = nullptr;
    QLineEdit *m_edit = nullptr;
    QLabel *m_error = nullptr;
    QLabel *m_statusIcon = nullptr;
    SmallSpinner *m_spinner = nullptr;
    Status m_status = Status::none;
};

} // namespace velmora::pos

#pragma once

#include <QString>
#include <QWidget>

namespace velmora::pos {

// The page shown in place of the application when start-up failed: the error
// and its stack for the support staff. It stays until the program is closed.
// Its texts are the Azerbaijani ones of the text table: the chosen language is
// a setting, and reading settings may be what failed.
class FatalErrorPage : public QWidget
{
    Q_OBJECT
public:
    FatalErrorPage(const QString &error, const QString &stack, QWidget *parent = nullptr);

    static QString windowTitleText();
    // The support address shown at the bottom (a deployment setting: the
    // environment variable VELMORA_SUPPORT_EMAIL overrides the built-in one).
    static QString supportEmail();
    QString detailsText() const { return m_details; }

private:
    QString m_details;
};

} // namespace velmora::pos

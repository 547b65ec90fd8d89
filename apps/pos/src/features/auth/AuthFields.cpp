#include "features/auth/AuthFields.h"

#include "theme/AppTheme.h"
#include "features/auth/AuthParts.h"
#include "features/auth/AuthStyle.h"
#include "uikit/DataLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

CharFilterValidator::CharFilterValidator(std::function<bool(QChar)> allowed, int maxLength,
                                         QObject *parent)
    : QValidator(parent)
    , m_allowed(std::move(allowed))
    , m_maxLength(maxLength)
{
}

QValidator::State CharFilterValidator::validate(QString &input, int &pos) const
{
    QString kept;
    kept.reserve(input.size());
    int newPos = pos;
    for (int i = 0; i < input.size(); ++i) {
        if (m_allowed(input.at(i)))
            kept.append(input.at(i));
        else if (i < pos)
            --newPos;
    }
    if (m_maxLength > 0 && kept.size() > m_maxLength)
        kept.truncate(m_maxLength);
    input = kept;
    pos = std::clamp(newPos, 0, static_cast<int>(input.size()));
    return Acceptable;
}

namespace {
constexpr int kIconInset = 14;   // from the field's left edge to its icon
constexpr int kLeadingIcon = 16; // the icon's size
// Room the text keeps for the icon, beyond the field's own padding.
constexpr int kLeadingRoom = 30;
} // namespace

AuthField::AuthField(char32_t leadingGlyph, ErrorLine errorLine, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_label = new QLabel(this);
    m_label->setProperty("secondary", true);
    column->addWidget(m_label);

    m_edit = new QLineEdit(this);
    m_edit->setMinimumHeight(AuthStyle::kFieldHeight);
    // The leading icon sits in the field's own row, centred on the text line like
    // the trailing status (the toolkit's leading action is placed for a larger
    // icon and drew it below the text).
    m_edit->setTextMargins(kLeadingRoom, 0, 36, 0);
    auto *inner = new QHBoxLayout(m_edit);
    inner->setContentsMargins(kIconInset, 0, 12, 0);
    auto *leading = glyphLabel(leadingGlyph, kLeadingIcon, AppTheme::textSecondary(), m_edit);
    leading->setObjectName(QStringLiteral("leadingIcon"));
    inner->addWidget(leading);
    inner->addStretch();
    m_spinner = new SmallSpinner(18, m_edit);
    m_spinner->hide();
    inner->addWidget(m_spinner);
    m_statusIcon = new QLabel(m_edit);
    m_statusIcon->setFixedSize(20, 20);
    m_statusIcon->hide();
    inner->addWidget(m_statusIcon);
    column->addWidget(m_edit);

    if (errorLine == ErrorLine::none)
        return;
    m_error = new DataLabel(this);
    m_error->setObjectName(QStringLiteral("fieldError"));
    m_error->setWordWrap(true);
    AuthStyle::styleError(m_error);
    // One line is always there, empty or not: an error that appears moves nothing.
    m_error->setMinimumHeight(m_error->fontMetrics().lineSpacing());
    column->addWidget(m_error);
}

void AuthField::setLabel(const QString &text)
{
    m_label->setText(text);
}

void AuthField::setError(const QString &text)
{
    if (m_error)
        m_error->setText(text);
}

QString AuthField::error() const
{
    return m_error ? m_error->text() : QString();
}

void AuthField::setStatus(Status status)
{
    m_status = status;
    m_spinner->setVisible(status == Status::busy);
    switch (status) {
    case Status::ok:
        m_statusIcon->setPixmap(
                authGlyph(AuthGlyph::checkCircle)
                        .pixmap(20, AppTheme::color(Semantic::online), devicePixelRatioF()));
        m_statusIcon->show();
        break;
    case Status::failed:
        m_statusIcon->setPixmap(
                authGlyph(AuthGlyph::cancel).pixmap(20, authErrorRed(), devicePixelRatioF()));
        m_statusIcon->show();
        break;
    default: m_statusIcon->hide(); break;
    }
}

void AuthField::setTrailingWidget(QWidget *widget)
{
    widget->setParent(m_edit);
    static_cast<QHBoxLayout *>(m_edit->layout())->addWidget(widget);
}

} // namespace velmora::pos

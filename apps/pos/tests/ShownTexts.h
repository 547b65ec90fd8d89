#pragma once

#include "core/i18n/Translations.h"
#include "ui/kit/ClampedText.h"

#include <QAbstractButton>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <algorithm>

// Every text a person reads on the visible widgets under `root` (itself
// included): labels, buttons, clamped texts, a field's text and placeholder,
// and tooltips, each as "objectName: text" so a failure names its widget.
inline QStringList shownTexts(QWidget *root)
{
    QStringList texts;
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *w : std::as_const(widgets)) {
        if (!w->isVisibleTo(root) && w != root)
            continue;
        QStringList own;
        if (auto *label = qobject_cast<QLabel *>(w))
            own << label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            own << button->text();
        else if (auto *clamped = qobject_cast<ClampedText *>(w))
            own << clamped->text();
        else if (auto *field = qobject_cast<QLineEdit *>(w))
            own << field->text() << field->placeholderText();
        own << w->toolTip();
        for (const QString &text : std::as_const(own)) {
            if (!text.trimmed().isEmpty())
                texts << w->objectName() + QStringLiteral(": ") + text;
        }
    }
    return texts;
}

// The letters Azerbaijani writes and English and Russian never do. Turkish
// shares all of them but "ə": `language` "tr" looks for that one only.
inline bool hasAzerbaijaniLetters(const QString &text, const QString &language)
{
    const QString letters = language == QLatin1String("tr") ? QStringLiteral("əƏ")
                                                            : QStringLiteral("əğışçöüƏĞİŞÇÖÜ");
    for (QChar c : text) {
        if (letters.contains(c))
            return true;
    }
    return false;
}

// The Azerbaijani texts of the text table (five characters or more) that
// `language` has no text alike for: one found on screen in `language` was left
// behind, whatever its letters ("Endirim" has none of the above).
inline QStringList azerbaijaniOnlyTexts(const QString &language)
{
    (void)Translations(language).t(QStringLiteral("common.cancel")); // loads the tables
    const auto valuesOf = [](const QString &code) {
        QFile file(QStringLiteral(":/i18n/%1.json").arg(code));
        QStringList values;
        if (file.open(QIODevice::ReadOnly)) {
            const QJsonObject table = QJsonDocument::fromJson(file.readAll()).object();
            for (auto it = table.begin(); it != table.end(); ++it)
                values << it.value().toString();
        }
        return values;
    };
    const QStringList own = valuesOf(language);
    const QSet<QString> ownSet(own.cbegin(), own.cend());
    QStringList only;
    for (const QString &text : valuesOf(QStringLiteral("az"))) {
        if (text.size() >= 5 && !ownSet.contains(text) && !only.contains(text))
            only << text;
    }
    return only;
}

// The texts of `texts` that still hold Azerbaijani once the names of
// `dataNames` (products, notes, channels: data, not texts of the program) are
// taken out of them: letters only Azerbaijani writes, or a text of the
// Azerbaijani table.
inline QStringList azerbaijaniLeftIn(const QStringList &texts, const QString &language,
                                     const QStringList &dataNames)
{
    const QStringList azerbaijaniOnly = azerbaijaniOnlyTexts(language);
    QStringList left;
    for (const QString &shown : texts) {
        QString rest = shown.mid(shown.indexOf(QStringLiteral(": ")) + 2); // the text alone
        for (const QString &name : dataNames)
            rest.remove(name);
        // Whole words only: "Profil" is no leftover in "Profile".
        const bool tableText = std::any_of(
                azerbaijaniOnly.cbegin(), azerbaijaniOnly.cend(), [&](const QString &az) {
                    // A pattern only for a text that is there at all: compiling
                    // one per text of the table was most of a check's time.
                    if (!rest.contains(az))
                        return false;
                    const QRegularExpression word(QStringLiteral("(?<!\\w)")
                                                          + QRegularExpression::escape(az)
                                                          + QStringLiteral("(?!\\w)"),
                                                  QRegularExpression::UseUnicodePropertiesOption);
                    return rest.contains(word);
                });
        if (tableText || hasAzerbaijaniLetters(rest, language))
            left << shown;
    }
    return left;
}

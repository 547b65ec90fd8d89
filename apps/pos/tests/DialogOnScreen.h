#pragma once

#include "ui/kit/AppDialog.h"

#include <QApplication>
#include <QString>
#include <QTest>
#include <QVariantAnimation>

// The dialog on screen once its opening transition has run, or null after
// `timeoutMs`; with `contentName`, only a dialog whose content has that name.
inline AppDialog *dialogOnScreen(int timeoutMs = 3000, const QString &contentName = {})
{
    AppDialog *found = nullptr;
    (void)QTest::qWaitFor(
            [&] {
                for (QWidget *w : QApplication::allWidgets()) {
                    auto *d = qobject_cast<AppDialog *>(w);
                    if (!d || !d->isVisible())
                        continue;
                    if (!contentName.isEmpty()
                        && (!d->content() || d->content()->objectName() != contentName))
                        continue;
                    auto *fade = d->findChild<QVariantAnimation *>();
                    if (fade && fade->state() == QAbstractAnimation::Running)
                        continue;
                    found = d;
                    return true;
                }
                return false;
            },
            timeoutMs);
    return found;
}

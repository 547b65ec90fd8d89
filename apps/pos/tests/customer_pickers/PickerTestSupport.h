#pragma once

#include "features/customers/CustomerSearchDialog.h"
#include "uikit/TopToast.h"

#include "TestPaths.h"

#include <QDir>
#include <QImage>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QWidget>

// The debounce as a manual clock: nothing runs until the test says the pause
// has passed.
class ManualDebounce final : public velmora::pos::SearchDebounce
{
public:
    void restart(std::function<void()> action) override
    {
        m_action = std::move(action);
        ++restarts;
    }
    void stop() override
    {
        m_action = {};
        ++stops;
    }
    bool pending() const { return bool(m_action); }
    // The pause after the last key has passed.
    void elapse()
    {
        if (auto action = std::exchange(m_action, {}))
            action();
    }
    int restarts = 0;
    int stops = 0;

private:
    std::function<void()> m_action;
};

// Types `text` on the window's keyboard: each key goes where the window's
// focus is, as a cashier's typing does.
inline void typeOnWindow(QWidget &window, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(window.windowHandle(), c.toLatin1());
}

// The widget is drawn whole: nothing of it is cut off by the dialog it sits in.
inline bool shownWhole(QWidget *widget)
{
    return widget && widget->isVisible()
            && widget->visibleRegion().boundingRect() == widget->rect();
}

// The texts of the toast on screen, joined.
inline QString toastText()
{
    QWidget *toast = velmora::uikit::TopToast::current();
    if (!toast)
        return {};
    QStringList texts;
    for (QLabel *label : toast->findChildren<QLabel *>())
        if (!label->text().isEmpty())
            texts << label->text();
    return texts.join(QLatin1Char(' '));
}

template<class T>
T *named(QWidget *root, const QString &name)
{
    return root ? root->findChild<T *>(name) : nullptr;
}

template<class T>
QList<T *> visibleNamed(QWidget *root, const QString &name)
{
    QList<T *> out;
    if (!root)
        return out;
    for (T *w : root->findChildren<T *>(name))
        if (w->isVisible())
            out << w;
    return out;
}

// The window as the cashier sees it, kept as a picture for review.
inline bool saveRender(QWidget &window, const QString &name)
{
    const QString dir = testOutputPath(QStringLiteral("customer_screens"));
    QDir().mkpath(dir);
    QTest::qWait(50); // let the last layout settle before the picture
    const QImage shot = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    return shot.size() == QSize(1366, 768)
            && shot.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

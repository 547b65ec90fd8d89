#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// The terminal's one router. Pages are opened by location (path plus optional
// query, e.g. "/settings/print-center?tab=3"): `go` replaces the whole page
// stack with the target, `push` opens it on top of the current page. Every
// navigation passes the global redirect (sign-in stage and access rules)
// before the page is shown.
class AppRouter : public QObject {
    Q_OBJECT
public:
    static AppRouter &instance();

    QString location() const;      // the location of the page on top
    QStringList stack() const;     // bottom to top

    void go(const QString &location);
    void push(const QString &location);
    void pop();                    // back to the page below; no-op on the last page
    bool canPop() const;

signals:
    void locationChanged(const QString &location);

private:
    AppRouter();
    QStringList m_stack;
};

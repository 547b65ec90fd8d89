#include "TempHome.h"

#include <QDir>
#include <QSettings>
#include <QThread>

void TempHomeTest::SetUp()
{
    ASSERT_TRUE(m_home.isValid());
    QDir().mkpath(documentsPath());
    m_previousHome = qgetenv("HOME");
    qputenv("HOME", m_home.path().toUtf8());
    QSettings().clear();
}

void TempHomeTest::TearDown()
{
    QSettings().clear();
    qputenv("HOME", m_previousHome);
}

TempHomeTest::~TempHomeTest()
{
    // Once the fixture's own members are gone. A service that outlives the test
    // (the test owner's store, opened in this home) may still be creating its
    // journal files while the folder is removed, so one pass can leave a
    // folder behind; once the folder is gone, nothing makes it again.
    for (int attempt = 0; attempt < 50 && !m_home.remove(); ++attempt)
        QThread::msleep(20);
}

QString TempHomeTest::homePath() const
{
    return m_home.path();
}

QString TempHomeTest::documentsPath() const
{
    return m_home.path() + QStringLiteral("/Documents");
}

#include "TempHome.h"

#include <QDir>
#include <QSettings>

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

QString TempHomeTest::homePath() const
{
    return m_home.path();
}

QString TempHomeTest::documentsPath() const
{
    return m_home.path() + QStringLiteral("/Documents");
}

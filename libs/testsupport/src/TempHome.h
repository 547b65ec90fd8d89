#pragma once

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A fresh home folder for one test: HOME points at an empty temporary folder
// with an empty "Documents" inside, and the preference store (QSettings) is
// cleared, so files written by one test are never seen by the next.
class TempHomeTest : public ::testing::Test
{
protected:
    ~TempHomeTest() override;
    void SetUp() override;
    void TearDown() override;

    QString homePath() const;
    QString documentsPath() const;

private:
    QTemporaryDir m_home;
    QByteArray m_previousHome;
};

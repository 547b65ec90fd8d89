#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

// A temporary folder of the test's own for a child process it starts: the
// child's TMPDIR points into it, so whatever the child leaves in its temporary
// folder (all of it when the test kills the child, which then cleans up
// nothing) goes when this object goes. Keep it alive until the child has ended.
class ChildTempFolder
{
public:
    ChildTempFolder();

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }

    // `environment` with TMPDIR pointing into this folder.
    QProcessEnvironment
    environment(QProcessEnvironment environment = QProcessEnvironment::systemEnvironment()) const;

private:
    QTemporaryDir m_dir;
};

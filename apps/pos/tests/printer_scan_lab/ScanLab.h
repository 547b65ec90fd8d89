#pragma once

// What the scan lab tests hand to the programs they start on the lab's hosts
// (this test program run again, as a printer or as the terminal that scans)
// and hear back from them.
#include "ChildTempFolder.h"
#include "LanTestNetwork.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace scanlab {

inline const char *kRoleVariable = "VELMORA_SCAN_LAB_ROLE";
// The address whose printer the scanning terminal installs and prints to.
inline const char *kInstallVariable = "VELMORA_SCAN_LAB_INSTALL";
inline const QString kPrinterRole = QStringLiteral("printer");
inline const QString kScannerRole = QStringLiteral("scanner");

// One program on a host of the lab, heard line by line: each line it prints
// starting with "@" is kept.
class LabProgram
{
public:
    enum class Entry { lab, keepingUser };

    LabProgram(LanTestNetwork &network, const LanTestNetwork::Host &host, const QString &role,
               const QString &install, Entry entry)
    {
        QProcessEnvironment env = m_temp.environment();
        env.insert(QString::fromLatin1(kRoleVariable), role);
        if (!install.isEmpty())
            env.insert(QString::fromLatin1(kInstallVariable), install);
        if (entry == Entry::keepingUser) {
            // The print service's device programs run as "lp" and must reach
            // their folder inside this one.
            QFile::setPermissions(m_temp.path(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                          | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                          | QFile::ExeOther);
        }
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&m_process, &QProcess::readyRead, [this] { read(); });
        const QString filter = role == kPrinterRole
                ? QStringLiteral("--gtest_filter=PrinterScanLabChild.ListensAsAPrinter")
                : QStringLiteral("--gtest_filter=PrinterScanLabChild.ScansAsATerminal");
        if (entry == Entry::keepingUser)
            network.startKeepingUser(m_process, host, QCoreApplication::applicationFilePath(),
                                     {filter});
        else
            network.start(m_process, host, QCoreApplication::applicationFilePath(), {filter});
    }

    ~LabProgram()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(10000);
    }

    // The rest of the first line that began with `word`, once said.
    std::optional<QByteArray> said(const QByteArray &word) const
    {
        for (const QByteArray &line : m_lines) {
            if (line.startsWith(word + ' ') || line == word)
                return line.mid(word.size()).trimmed();
        }
        return std::nullopt;
    }
    bool waitFor(const QByteArray &word, int ms) const
    {
        return QTest::qWaitFor([&] { return said(word).has_value(); }, ms);
    }
    // The object a line "<word> {json}" carried.
    QJsonObject saidObject(const QByteArray &word) const
    {
        return QJsonDocument::fromJson(said(word).value_or(QByteArray())).object();
    }
    // Waits for the program to end by itself.
    bool ended(int ms)
    {
        return QTest::qWaitFor([&] { return m_process.state() == QProcess::NotRunning; }, ms);
    }
    QByteArray output() const { return m_output; }

private:
    void read()
    {
        m_buffer += m_process.readAll();
        qsizetype end = -1;
        while ((end = m_buffer.indexOf('\n')) >= 0) {
            const QByteArray line = m_buffer.left(end).trimmed();
            m_buffer.remove(0, end + 1);
            m_output += line + '\n';
            if (line.startsWith('@'))
                m_lines.append(line);
        }
    }

    const ChildTempFolder m_temp;
    QProcess m_process;
    QByteArray m_buffer;
    QByteArray m_output;
    QList<QByteArray> m_lines;
};

} // namespace scanlab

#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QTimer>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace velmora::platform {

class AppSecureStorage;

// One entry of the operator-visible problem log.
struct DiagEntry
{
    QDateTime time;   // local
    QString level;    // "info", "warn", "error"
    QString category; // "printer", "sync", "order", "network", "system", "loyalty"
    QString message;
    std::optional<QString> details;

    QJsonObject toJson() const;
    // Throws DataFormatError when "d" is neither text nor missing.
    static DiagEntry fromJson(const QJsonObject &json);
};

// Short problem entries, newest first, at most 400 in memory; the newest 200
// are kept in the secure store ("service_mode_error_log"), written once per
// burst, 3 s after its last entry. Nothing here ever fails towards a caller.
class DiagnosticsLog : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxEntries = 400;
    static constexpr int kMaxStored = 200;

    // The program's log, where the shared code's problem lines go (a refused
    // redirect, a server that is not https): reached through the access the
    // program installed when it made its services. Stops the program without one.
    static DiagnosticsLog &instance();
    using ProgramAccess = DiagnosticsLog &(*)();
    static void setProgramAccess(ProgramAccess access);

    // Kept in `storage`.
    explicit DiagnosticsLog(AppSecureStorage &storage, QObject *parent = nullptr);

    void add(const QString &category, const QString &level, const QString &message,
             const std::optional<QString> &details = std::nullopt);
    QCoro::Task<> load(); // once per run
    QCoro::Task<> clear();
    // A save still waiting for its timer runs now; ends when it has.
    QCoro::Task<> flush();

    const QList<DiagEntry> &entries() const { return m_entries; }

    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    void setSaveDelayMs(int ms) { m_saveTimer.setInterval(ms); }

signals:
    void changed();

private:
    QCoro::Task<> save();
    void setEntries(QList<DiagEntry> entries);

    AppSecureStorage &m_storage;
    QList<DiagEntry> m_entries;
    QTimer m_saveTimer;
    bool m_loaded = false;
    std::function<QDateTime()> m_clock = [] { return QDateTime::currentDateTime(); };
};

} // namespace velmora::platform

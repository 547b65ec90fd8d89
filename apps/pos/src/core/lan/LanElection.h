#pragma once

#include "core/lan/LanSyncServiceInterface.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace velmora::pos {

// One terminal that may be elected: this one or a peer it hears.
struct LanCandidate
{
    QString deviceId;
    QString ip;
    QDateTime startedAt;
};

// The outcome of an election as this terminal sees it.
struct LanElectionResult
{
    LanRole role = LanRole::standalone;
    QString masterDeviceId;
    QString masterIp;

    bool operator==(const LanElectionResult &) const = default;
};

// The earliest-started candidate is master; equal starts (to the millisecond,
// as announced) go to the smaller device id compared as text, character by
// character. Terminals that hear the same set reach the same result without
// exchanging anything more. Without peers this terminal is alone and its own
// master.
LanElectionResult electLanMaster(const LanCandidate &self, const QList<LanCandidate> &peers);

} // namespace velmora::pos

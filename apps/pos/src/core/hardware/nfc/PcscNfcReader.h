#pragma once

#include "core/hardware/nfc/NfcReader.h"

#include <mutex>

namespace velmora::pos {

// The NFC reader over PC/SC (pcscd on Linux): the first reader that holds a card
// is asked for the card's UID with the standard "get data" command. No pcscd or
// no reader attached is simply "not available".
class PcscNfcReader : public NfcReader
{
public:
    PcscNfcReader();
    ~PcscNfcReader() override;

    bool isAvailable() override;
    QString poll(std::chrono::milliseconds timeout) override;
    void finish() override;
    void interrupt() override;

private:
    long sessionContext();
    QString readUid(long context, const char *readerName);

    std::mutex m_mutex; // guards the session handles below
    long m_context = 0;
    bool m_hasContext = false;
    long m_card = 0;
    bool m_hasCard = false;
};

} // namespace velmora::pos

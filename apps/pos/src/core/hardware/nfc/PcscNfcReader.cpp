/*
 * Reads card UIDs through the PC/SC service. poll opens a session context if there is none, waits
 * for a card on the attached readers and leaves the exchange with it to readUid. The context and
 * the card handle stay open after poll returns or throws, so each poll needs a finish to release
 * them. The mutex guards the handles but is not held during the blocking wait, which lets
 * interrupt cancel it from another thread.
 */
#include "core/hardware/nfc/PcscNfcReader.h"

#include "platform/i18n/LanguageCase.h"

#include <winscard.h>

#include <QElapsedTimer>

#include <vector>

using namespace velmora::platform;

namespace velmora::pos {

namespace {

QString pcscText(LONG rv)
{
    return QString::fromLatin1(pcsc_stringify_error(rv));
}

// The reader names of a context as one list; empty when there are none.
std::vector<std::string> listReaders(SCARDCONTEXT context, LONG *rvOut)
{
    // Asked without a buffer, the service gives only the length needed. If a reader is attached
    // before the second call, the list can outgrow the buffer; that call then fails, and the
    // caller gets its code in rvOut with an empty list.
    DWORD length = 0;
    LONG rv = SCardListReaders(context, nullptr, nullptr, &length);
    std::vector<std::string> names;
    if (rv == SCARD_S_SUCCESS && length > 0) {
        std::vector<char> buffer(length);
        rv = SCardListReaders(context, nullptr, buffer.data(), &length);
        if (rv == SCARD_S_SUCCESS) {
            // A multi-string: names separated by NUL, ended by an empty name.
            const char *p = buffer.data();
            const char *end = buffer.data() + std::min<size_t>(length, buffer.size());
            // For the five bytes A, NUL, B, NUL, NUL the loop takes A, steps over its NUL, takes B
            // and stops at the empty name.
            while (p < end && *p) {
                std::string name(p);
                p += name.size() + 1;
                names.push_back(std::move(name));
            }
        }
    }
    *rvOut = rv;
    return names;
}

// A context of its own for one short question, released on every path.
class ScopedContext
{
public:
    ScopedContext()
    {
        m_rv = SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &m_context);
    }
    ~ScopedContext()
    {
        // Only a context that was established may be released.
        if (m_rv == SCARD_S_SUCCESS)
            SCardReleaseContext(m_context);
    }
    bool ok() const { return m_rv == SCARD_S_SUCCESS; }
    SCARDCONTEXT get() const { return m_context; }

private:
    SCARDCONTEXT m_context = 0;
    LONG m_rv = SCARD_E_NO_SERVICE;
};

} // namespace

PcscNfcReader::PcscNfcReader() = default;

PcscNfcReader::~PcscNfcReader()
{
    // Covers a session that no finish has ended. An exception leaving a destructor would terminate
    // the program, so none gets out.
    try {
        finish();
    } catch (...) {
    }
}

bool PcscNfcReader::isAvailable()
{
    // Uses a context of its own, so that asking neither opens nor disturbs the session that poll
    // and finish share.
    ScopedContext context;
    if (!context.ok())
        return false; // pcscd not running or not installed
    LONG rv = SCARD_S_SUCCESS;
    const auto readers = listReaders(context.get(), &rv);
    return rv == SCARD_S_SUCCESS && !readers.empty();
}

long PcscNfcReader::sessionContext()
{
    // Opens the context on first use and gives the same one until finish clears the flag. A failed
    // attempt throws before either member changes, so the next poll tries afresh.
    std::lock_guard lock(m_mutex);
    if (!m_hasContext) {
        SCARDCONTEXT context = 0;
        const LONG rv = SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context);
        if (rv != SCARD_S_SUCCESS)
            throw NfcReaderError(QStringLiteral("PC/SC service not reachable: ") + pcscText(rv));
        m_context = context;
        m_hasContext = true;
    }
    return m_context;
}

QString PcscNfcReader::poll(std::chrono::milliseconds timeout)
{
    const SCARDCONTEXT context = sessionContext();
    LONG rv = SCARD_S_SUCCESS;
    const auto names = listReaders(context, &rv);
    if (rv == SCARD_E_NO_READERS_AVAILABLE || (rv == SCARD_S_SUCCESS && names.empty()))
        throw NfcReaderError(QStringLiteral("No NFC reader attached"));
    if (rv != SCARD_S_SUCCESS)
        throw NfcReaderError(pcscText(rv));

    std::vector<SCARD_READERSTATE> states(names.size());
    // szReader points into the strings of names, so names must stay unchanged while states is in
    // use, readUid's call included.
    for (size_t i = 0; i < names.size(); ++i) {
        states[i] = SCARD_READERSTATE{};
        states[i].szReader = names[i].c_str();
        states[i].dwCurrentState = SCARD_STATE_UNAWARE; // first call reports the present state
    }

    QElapsedTimer clock;
    clock.start();
    DWORD wait = 0; // the first call only asks what is there now
    for (;;) {
        rv = SCardGetStatusChange(context, wait, states.data(), DWORD(states.size()));
        if (rv == SCARD_E_TIMEOUT)
            throw NfcReaderError(QStringLiteral("Timeout"));
        if (rv == SCARD_E_CANCELLED)
            throw NfcReaderError(QStringLiteral("Cancelled"));
        if (rv != SCARD_S_SUCCESS)
            throw NfcReaderError(pcscText(rv));

        // A mute card is present but does not respond, so it is passed over and the wait goes on.
        for (auto &state : states) {
            const DWORD s = state.dwEventState;
            if ((s & SCARD_STATE_PRESENT) && !(s & SCARD_STATE_MUTE))
                return readUid(context, state.szReader);
            // What was just seen becomes the known state, so the next call blocks until something
            // differs. Left at unaware, it would return at once and the loop would spin.
            state.dwCurrentState = s & ~DWORD(SCARD_STATE_CHANGED);
        }

        // The wait shrinks by the time already spent: with a timeout of 5000 ms and a change after
        // 1200 ms, the next call waits at most 3800 ms. The test must precede the cast, since a
        // negative value would become a huge unsigned one.
        const qint64 left = timeout.count() - clock.elapsed();
        if (left <= 0)
            throw NfcReaderError(QStringLiteral("Timeout"));
        wait = DWORD(left);
    }
}

QString PcscNfcReader::readUid(long context, const char *readerName)
{
    SCARDHANDLE card = 0;
    DWORD protocol = 0;
    LONG rv = SCardConnect(context, readerName, SCARD_SHARE_SHARED,
                           SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &card, &protocol);
    if (rv != SCARD_S_SUCCESS)
        throw NfcReaderError(QStringLiteral("Card connect failed: ") + pcscText(rv));
    {
        // Stored before the exchange, so finish can disconnect the card after any of the
        // exceptions below.
        std::lock_guard lock(m_mutex);
        m_card = card;
        m_hasCard = true;
    }

    // "Get data" for the UID; the reader answers the UID bytes and 90 00.
    const BYTE getUid[] = {0xFF, 0xCA, 0x00, 0x00, 0x00};
    BYTE answer[258];
    DWORD answerLength = sizeof answer;
    // The header must match the protocol that SCardConnect settled on with the card.
    const SCARD_IO_REQUEST *pci = protocol == SCARD_PROTOCOL_T0 ? SCARD_PCI_T0 : SCARD_PCI_T1;
    rv = SCardTransmit(card, pci, getUid, sizeof getUid, nullptr, answer, &answerLength);
    if (rv != SCARD_S_SUCCESS)
        throw NfcReaderError(QStringLiteral("Card read failed: ") + pcscText(rv));
    // With fewer than two bytes there is no status to read, and the unsigned answerLength - 2
    // would wrap around.
    if (answerLength < 2)
        throw NfcReaderError(QStringLiteral("Card gave no answer"));
    const BYTE sw1 = answer[answerLength - 2];
    const BYTE sw2 = answer[answerLength - 1];
    if (sw1 != 0x90 || sw2 != 0x00)
        throw NfcReaderError(upperAscii(QStringLiteral("Card refused the UID request (%1 %2)")
                                                .arg(sw1, 2, 16, QLatin1Char('0'))
                                                .arg(sw2, 2, 16, QLatin1Char('0'))));
    if (answerLength == 2)
        throw NfcReaderError(QStringLiteral("Card gave an empty UID"));
    // The two status bytes at the end are left out: the answer 04 A1 B2 C3 90 00 has length 6, so
    // four bytes are converted and give "04A1B2C3".
    return upperAscii(QString::fromLatin1(
            QByteArray(reinterpret_cast<const char *>(answer), int(answerLength - 2)).toHex()));
}

void PcscNfcReader::finish()
{
    std::lock_guard lock(m_mutex);
    // The card is disconnected before its context is released, because the handle belongs to that
    // context. The flags make a second call do nothing.
    if (m_hasCard) {
        SCardDisconnect(m_card, SCARD_LEAVE_CARD);
        m_hasCard = false;
    }
    if (m_hasContext) {
        SCardReleaseContext(m_context);
        m_hasContext = false;
    }
}

void PcscNfcReader::interrupt()
{
    // The lock keeps finish from releasing the context during the cancel. A wait blocked on that
    // context returns SCARD_E_CANCELLED, which poll throws as "Cancelled".
    std::lock_guard lock(m_mutex);
    if (m_hasContext)
        SCardCancel(m_context);
}

} // namespace velmora::pos

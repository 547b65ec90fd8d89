// What the settings screens accept as printer targets, addresses, ports and
// names before anything is stored, and what they refuse.
#include "core/hardware/printer/PrintTargetRules.h"
#include "printing/UsbRawPrinter.h"

#include <QString>

#include <gtest/gtest.h>

#include <optional>

using namespace velmora::pos;
using namespace velmora::printing;

namespace {

// One row of a rule table: `what` names the row in a failure, `text` goes to the check as typed,
// blanks included, and `accepted` is the verdict expected.
struct RuleCase
{
    const char *what;
    QString text;
    bool accepted;
};

// The checks answer with an optional error text, so an empty optional is the acceptance and a
// value is the refusal. Rows are compared with EXPECT, which lets the rest of the table run after
// a row fails. A refusal must also carry a text that is more than blanks.
void expectCases(const std::vector<RuleCase> &cases,
                 std::optional<QString> (*check)(const QString &))
{
    for (const RuleCase &c : cases) {
        // The trace lasts for one pass of the loop, so a failure below is reported with the name
        // of its own row.
        SCOPED_TRACE(c.what);
        const std::optional<QString> error = check(c.text);
        EXPECT_EQ(!error.has_value(), c.accepted) << c.text.toStdString();
        // An accepted row has no error to look into; reading through an empty optional would be
        // undefined behaviour.
        if (error)
            EXPECT_FALSE(error->trimmed().isEmpty()) << "a refusal says why";
    }
}

// Keeps the USB device folder of the tests' choice while it lives.
class UsbFolder
{
public:
    // The initializer list reads the roots in force before the body changes them, which is what
    // the destructor needs to put back.
    explicit UsbFolder(const QString &folder)
        : m_previous(UsbRawPrinter::roots())
    {
        // Starts from a copy of the current roots so that the device folder is the one field that
        // changes; a fresh Roots would reset whatever else it holds.
        UsbRawPrinter::Roots roots = m_previous;
        roots.deviceFolder = folder;
        UsbRawPrinter::setRoots(roots);
    }
    // The roots are reached through the class and not through an object, so a folder left in place
    // would reach the tests that run afterwards. Nested guards have to end in reverse order, as
    // local variables do.
    ~UsbFolder() { UsbRawPrinter::setRoots(m_previous); }

private:
    UsbRawPrinter::Roots m_previous;
};

// Accepted forms come first, refused ones after the gap. Some refused rows are chosen by
// arithmetic: port 70000 cut to 16 bits would be 70000 - 65536 = 4464, a valid port of some other
// service. The queue of 128 letters makes a target of 135 characters, below the limit of 200, so
// the queue's own length is what refuses it. "usb:" with 197 letters makes 201, one over that
// limit.
TEST(PrintTargetRules, TargetForms)
{
    // Fixes the folder the usbraw rows are judged against. The guard must stay a named variable: a
    // temporary would restore the old folder before the table runs. No device node is created
    // here, so acceptance of lp0 and lp12 rests on the path as text.
    const UsbFolder usb(QStringLiteral("/dev/usb"));
    expectCases(
            {
                    {"network with port", "network:192.168.1.50:9100", true},
                    {"network without port", "network:192.168.1.50", true},
                    {"network host name", "network:kitchen-printer.local:9100", true},
                    {"network lowest port", "network:10.0.0.5:1", true},
                    {"network highest port", "network:10.0.0.5:65535", true},
                    {"surrounding blanks", "  network:10.0.0.5:9100  ", true},
                    {"system queue", "system:Kassa_80", true},
                    {"printer queue", "printer:Epson_TM_T20", true},
                    {"bare queue", "Mətbəx-1", true},
                    {"usb raw device", "usbraw:/dev/usb/lp0", true},
                    {"usb raw higher number", "usbraw:/dev/usb/lp12", true},
                    {"bridge device", "usb:0x04b8:0x0202", true},
                    {"bridge named printer", "usb:Star TSP143", true},

                    {"port beyond 65535 wraps onto another port", "network:10.0.0.5:70000", false},
                    {"port zero", "network:10.0.0.5:0", false},
                    {"port not a number", "network:10.0.0.5:abc", false},
                    {"port empty", "network:10.0.0.5:", false},
                    {"port negative", "network:10.0.0.5:-1", false},
                    {"no host", "network:", false},
                    {"no host but a port", "network::9100", false},
                    {"address out of range", "network:192.168.1.300", false},
                    {"scheme inside", "network:http://10.0.0.5", false},
                    {"blank inside host", "network:10.0.0 .5", false},
                    {"two ports", "network:10.0.0.5:9100:9100", false},
                    {"queue with blank", "system:Kassa 2", false},
                    {"queue with slash", "system:../Kassa", false},
                    {"queue with hash", "printer:Bar#1", false},
                    {"queue with question mark", "Kassa?", false},
                    {"queue with apostrophe", "system:Aysel's", false},
                    {"queue with double quote", "system:Bar\"1", false},
                    {"queue with at sign", "bar@kassa", false},
                    {"queue too long", "system:" + QString(128, u'k'), false},
                    {"empty queue", "system:", false},
                    {"usb raw outside the device folder", "usbraw:/etc/passwd", false},
                    {"usb raw climbing out", "usbraw:/dev/usb/../sda", false},
                    {"usb raw not a printer node", "usbraw:/dev/usb/hiddev0", false},
                    {"usb raw relative", "usbraw:lp0", false},
                    {"bridge empty", "usb:", false},
                    {"bridge blank", "usb:   ", false},
                    {"bridge control character", "usb:Star\x01", false},
                    {"bare IPv4", "192.168.1.50", false},
                    {"over 200 characters", "usb:" + QString(197, u'x'), false},
                    {"empty", "", false},
            },
            PrintTargetRules::checkTarget);
}

// The path accepted in TargetForms, /dev/usb/lp0, is refused here because the folder has moved. A
// check with /dev/usb written into it would fail both rows.
TEST(PrintTargetRules, UsbRawFollowsTheDeviceFolder)
{
    const UsbFolder usb(QStringLiteral("/tmp/lab/usb"));
    expectCases({{"a node of the folder", "usbraw:/tmp/lab/usb/lp3", true},
                 {"the real folder is not this one", "usbraw:/dev/usb/lp0", false}},
                PrintTargetRules::checkTarget);
}

// A bare address is refused although a bare queue name such as Mətbəx-1 passes, so the refusal has
// to spell out the form to type, with the network prefix and port 9100 filled in.
TEST(PrintTargetRules, ABareAddressIsShownTheWayToWriteIt)
{
    const std::optional<QString> error = PrintTargetRules::checkTarget("192.168.1.50");
    // Ends the test when there is no error, since the next line reads the text through the
    // optional.
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->contains("network:192.168.1.50:9100")) << error->toStdString();
}

// checkTargets takes a whole field, with targets separated by "|". It accepts an empty or blank
// field, while checkTarget refuses an empty target; the field as a whole may be left out. One bad
// target refuses the field, wherever it stands.
TEST(PrintTargetRules, FieldsOfSeveralTargets)
{
    const UsbFolder usb(QStringLiteral("/dev/usb"));
    QStringList eight;
    for (int i = 1; i <= 8; ++i)
        eight.append(QStringLiteral("network:10.0.0.%1").arg(i));
    expectCases(
            {
                    {"empty field means the fallback", "", true},
                    {"blank field", "   ", true},
                    {"two in parallel", "network:10.0.0.5:9100 | system:Bar", true},
                    {"eight", eight.join(" | "), true},
                    {"nine", (eight + QStringList{"system:Bar"}).join(" | "), false},
                    {"one bad among good", "network:10.0.0.5 | network:10.0.0.6:70000", false},
                    {"a bare address among good", "system:Bar | 10.0.0.9", false},
            },
            PrintTargetRules::checkTargets);
}

// These three fields hold bare values: the address takes neither a scheme nor a port, because the
// port has a check of its own.
TEST(PrintTargetRules, AddressPortAndTrailingLines)
{
    SCOPED_TRACE("address");
    expectCases({{"IPv4", "192.168.1.100", true},
                 {"host name", "printer-1.lan", true},
                 {"blanks around", " 10.0.0.5 ", true},
                 {"with scheme", "http://10.0.0.5", false},
                 {"with port", "10.0.0.5:9100", false},
                 {"out of range", "10.0.0.256", false},
                 {"empty", "", false},
                 {"blank inside", "10.0. 0.5", false},
                 {"hyphen at the start of a label", "-printer.lan", false}},
                PrintTargetRules::checkAddress);
    // Traces pile up until the test ends, so a failure in this table lists "address" as well; the
    // newest trace names the table at fault.
    SCOPED_TRACE("port");
    // Both ends of the range are tried from each side: 1 and 65535 pass, 0 and 65536 do not. The
    // row "91OO" is written with two capital letters O in place of zeros.
    expectCases({{"lowest", "1", true},
                 {"usual", "9100", true},
                 {"highest", "65535", true},
                 {"zero", "0", false},
                 {"too high", "65536", false},
                 {"seventy thousand", "70000", false},
                 {"letters", "91OO", false},
                 {"negative", "-9100", false},
                 {"empty", "", false}},
                PrintTargetRules::checkPort);
    SCOPED_TRACE("trailing lines");
    // The range is 0 to 20 with both ends included. An empty field is refused and not read as 0.
    expectCases({{"none", "0", true},
                 {"most", "20", true},
                 {"one too many", "21", false},
                 {"negative", "-1", false},
                 {"not a number", "iki", false},
                 {"empty", "", false}},
                PrintTargetRules::checkTrailingLines);
}

// Station names and queue names share the limit of 40 characters but differ on blanks: a station
// name may be empty or contain spaces, a queue name may do neither.
TEST(PrintTargetRules, Names)
{
    // Length is counted in characters after trimming: forty "ə" pass although they take 80 bytes
    // in UTF-8, and 2 + 40 + 2 = 44 typed characters pass because the outer blanks do not count.
    expectCases({{"usual", "Bar", true},
                 {"blank stays allowed", "", true},
                 {"forty letters", QString(40, u'ə'), true},
                 {"forty after trimming", "  " + QString(40, u'a') + "  ", true},
                 {"forty-one", QString(41, u'a'), false},
                 {"line break", "Bar\nMətbəx", false},
                 {"escape", "Bar\x1b", false},
                 {"bidi override", QString("Bar") + QChar(0x202E), false}},
                PrintTargetRules::checkName);
    expectCases({{"install name", "Velmora-192-168-1-50", true},
                 {"blank", "   ", false},
                 {"with a blank, which lpadmin refuses", "Velmora 192-168-1-50", false},
                 {"too long for a name", QString(41, u'a'), false},
                 {"quote", "Velmora\"", false}},
                PrintTargetRules::checkQueueName);
}

// The answer is the zero-based position of the first name that already occurred earlier in the
// list: Bar, Grill, Bar gives 2, the later of the pair. Names are compared trimmed, with blank
// ones replaced by the stored default, and with case respected.
TEST(PrintTargetRules, RepeatedStationNames)
{
    // The name a blank entry stands for. The row pairing "Stansiya" with an empty name depends on
    // this exact spelling.
    const QString blank = QStringLiteral("Stansiya");
    struct Case
    {
        const char *what;
        QStringList names;
        std::optional<int> repeated;
    };
    const Case cases[] = {
            {"distinct", {"Bar", "Grill"}, std::nullopt},
            {"same name", {"Bar", "Grill", "Bar"}, 2},
            {"same after trimming", {"Bar", " Bar "}, 1},
            {"two blanks are both stored under one name", {"", "  "}, 1},
            {"a blank and the blank's stored name", {"Stansiya", ""}, 1},
            {"case differs: kept apart, as the server keys them", {"Bar", "bar"}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Two optionals are equal when both are empty or both hold the same value, so a list
        // without repeats passes only if no position is returned at all.
        EXPECT_EQ(PrintTargetRules::firstRepeatedName(c.names, blank), c.repeated);
    }
}

} // namespace

// Time to lay out a 30-line customer receipt as ESC/POS bytes: the text form,
// and the raster form (drawn as a picture) beside it.
#include "core/hardware/printer/RasterReceiptBuilder.h"
#include "core/hardware/printer/ReceiptBuilder.h"

#include <QGuiApplication>

#include <QCoroTask>

#include <benchmark/benchmark.h>

namespace {

ReceiptInput thirtyLineReceipt()
{
    ReceiptInput in;
    in.order.id = QStringLiteral("0b7d5e2a-1c44-4f0e-9d0b-3a1f2e4c5d6e");
    in.order.orderNumber = QStringLiteral("1042");
    in.order.orderType = QStringLiteral("DINE_IN");
    in.order.openedAt = QDateTime(QDate(2024, 6, 1), QTime(13, 45));
    for (int i = 0; i < 30; ++i) {
        PrintOrderLine line;
        line.productName = QStringLiteral("Məhsul nömrə %1 — şəkərsiz").arg(i + 1);
        line.quantity = (i % 3) + 1;
        line.unitPrice = 4.5;
        line.totalAmount = 4.5 * line.quantity;
        if (i % 2 == 0)
            line.modifiersJson = QStringLiteral(
                    R"([{"name":"Acılı sous","price":1.5},{"name":"Soğansız","price":0}])");
        if (i % 5 == 0)
            line.notes = QStringLiteral("Az duzlu");
        in.order.subtotal += line.totalAmount;
        in.lines.append(line);
    }
    in.order.discountAmount = 5;
    in.order.vatAmount = 12.3;
    in.order.totalAmount = in.order.subtotal - 5;
    in.payments = {{QStringLiteral("CARD"), in.order.totalAmount}};
    in.tip = 3;
    in.restaurant.address = QStringLiteral("Nizami küç. 12, Bakı");
    in.restaurant.phone = QStringLiteral("+994 12 555 44 33");
    in.restaurant.vatNumber = QStringLiteral("1234567891");
    in.tableLabel = QStringLiteral("5 · Zal");
    in.waiterName = QStringLiteral("Leyla Məmmədova");
    in.fiscal.fiscalId = QStringLiteral("8YQmW3kR2pXz");
    in.fiscal.qrUrl = QStringLiteral("https://monitoring.e-kassa.gov.az/#/index?doc=8YQmW3kR2pXz");
    return in;
}

void BM_Receipt30Lines(benchmark::State &state)
{
    const ReceiptInput in = thirtyLineReceipt();
    const PaperSize paper = state.range(0) == 80 ? PaperSize::Mm80 : PaperSize::Mm58;
    for (auto _ : state) {
        ReceiptBuilder builder(paper, false, true);
        QByteArray bytes = builder.build(in, ReceiptLayout{});
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_Receipt30Lines)->Arg(58)->Arg(80)->Unit(benchmark::kMicrosecond);

void BM_RasterReceipt30Lines(benchmark::State &state)
{
    const ReceiptInput in = thirtyLineReceipt();
    const RasterReceiptBuilder builder(int(state.range(0)));
    for (auto _ : state) {
        QByteArray bytes = QCoro::waitFor(
                builder.buildReceiptBytes(in, QStringLiteral("QR kodu skan et"), std::nullopt));
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_RasterReceipt30Lines)->Arg(80)->Unit(benchmark::kMillisecond);

} // namespace

// The raster form draws text, which needs the GUI application (offscreen).
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

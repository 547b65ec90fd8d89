// The catalog writes against a fake server: the bodies as the server reads
// them, ids in paths, the pull after a write, failures and their texts, the
// role check, and the picture upload (its form, its checks, its answers and
// its repeat after a token renewal).
#include "FakeBackend.h"
#include "TaskWait.h"
#include "TempHome.h"
#include "fixtures/PathIdCases.h"

#include "platform/api/ApiClient.h"
#include "core/catalog/CatalogRepository.h"
#include "platform/i18n/TranslationsProvider.h"
#include "platform/i18n/keys/cat.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/storage/SecureStoreKeys.h"
#include "fixtures/ProgramServices.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

// Runs a real CatalogRepository over a real ApiClient against a FakeBackend that records what
// reaches it. Each test starts a write or an upload, waits for its result, then compares the
// result, the recorded requests and the number of pulls with what it expects. The fixture's
// callbacks read its flags at the moment of a call, so a test steers the role check and the pull
// by changing a member between calls. Recorded requests and the pull count add up within a test,
// so loops reset whichever of them they check before a case.
const QString kApi = QStringLiteral("/api/v1");
// The signature and 40 filler letters, 48 bytes in all. It is no decodable picture, yet the
// uploads below succeed with it, so the check before sending cannot depend on decoding.
const QByteArray kPng = QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(40, 'p');
const QByteArray kJpeg = QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(40, 'j');

// One part of a "multipart/form-data" body as the server splits it.
struct FormPart
{
    // The header lines joined by CRLF, without the blank line that ends them.
    QByteArray headers;
    // The exact content, without the CRLF that belongs to the next delimiter.
    QByteArray bytes;
};

// Returns an empty list for another content type or a missing boundary. A part is added only once
// the delimiter after it is found, so a body cut short loses its last part and fails the callers'
// count instead of passing with partial bytes.
QList<FormPart> formParts(const RecordedRequest &request)
{
    const QByteArray type = request.header("content-type");
    // Everything after "boundary=" is taken as the boundary, so it must be the last parameter and
    // unquoted: "multipart/form-data; boundary=abc" gives the delimiter "--abc".
    const qsizetype at = type.indexOf("boundary=");
    if (!type.startsWith("multipart/form-data") || at < 0)
        return {};
    const QByteArray delimiter = "--" + type.mid(at + 9);
    QList<FormPart> parts;
    const QByteArray &rest = request.body;
    qsizetype from = rest.indexOf(delimiter);
    while (from >= 0) {
        // Steps past the delimiter; two dashes right behind it mark the closing one, after which
        // no part follows.
        from += delimiter.size();
        if (rest.mid(from, 2) == "--")
            break;
        // The CRLF before a delimiter belongs to the delimiter. Searching for both together keeps
        // it out of the part, while line breaks inside the content stay.
        const qsizetype next = rest.indexOf("\r\n" + delimiter, from);
        if (next < 0)
            break;
        // Skips the CRLF that ends the delimiter line. With from at 10 and next at 50, the part is
        // the 38 bytes starting at 12.
        const QByteArray part = rest.mid(from + 2, next - from - 2);
        // Only the first blank line separates headers from content; a later one is part of the
        // content.
        const qsizetype split = part.indexOf("\r\n\r\n");
        parts << FormPart{part.left(split), part.mid(split + 4)};
        // Lands on the delimiter itself, past its CRLF, because the loop starts by adding the
        // delimiter's length.
        from = next + 2;
    }
    return parts;
}

class CatalogWrites : public TempHomeTest
{
public:
    // The in-memory store is chosen before programSecureStorage() is handed to the client, so the
    // client and the tests that write tokens work on the same store.
    void SetUp() override
    {
        TempHomeTest::SetUp();
        useInMemorySecureStore();
        api = std::make_unique<ApiClient>(backend.baseUrl().toString() + kApi,
                                          programSecureStorage());
        repository = std::make_unique<CatalogRepository>(
                *api,
                CatalogRepository::Neighbours{.pullMasterData = [this] { return pull(); },
                                              .mayEditCatalog = [this] { return editor; }});
        // PATCH and DELETE are answered on the bare collection paths too. A write that lost its id
        // and went there would succeed, which the test of ids would notice where it expects a
        // refusal.
        for (const QByteArray method : {"POST", "PATCH", "DELETE"}) {
            backend.onJson(method, kApi + "/menu/categories", 201, QJsonObject{});
            backend.onJson(method, kApi + "/menu/products", 201, QJsonObject{});
        }
    }

    void TearDown() override
    {
        // The repository was built on a reference to the client, so it goes first.
        repository.reset();
        api.reset();
        TempHomeTest::TearDown();
    }

    // Counts before it throws, so a failed pull still shows in the count. Being a coroutine, it
    // hands the exception to whoever awaits the task, not to the caller that creates it.
    QCoro::Task<> pull()
    {
        ++pulls;
        if (pullFails)
            throw std::runtime_error("pull failed");
        co_return;
    }

    // Routes the path of every write of `id` to a 200.
    void routeIds(const QString &segment)
    {
        // Registers four routes, two kinds by two methods, under the decoded id: the segment
        // "a%2Fb%3Fc%23%25" is routed as "a/b?c#%".
        for (const QString &kind : {QStringLiteral("categories"), QStringLiteral("products")})
            for (const QByteArray method : {"PATCH", "DELETE"})
                backend.onJson(method,
                               kApi + "/menu/" + kind + "/"
                                       + QUrl::fromPercentEncoding(segment.toUtf8()),
                               200, QJsonObject{});
    }

    // The spaces around the name are deliberate: the expected bodies hold it trimmed. Description
    // and picture stay unset, which a create leaves out and an update sends as empty strings.
    static CategoryForm category()
    {
        CategoryForm form;
        form.name = QStringLiteral("  Şirniyyat ");
        form.color = QStringLiteral("#E94D6A");
        form.vatRate = 18;
        form.sortOrder = 3;
        return form;
    }
    // A valid form with the least a product needs; tests change single fields of it, so a refusal
    // can be traced to the changed field.
    static ProductForm product()
    {
        ProductForm form;
        form.name = QStringLiteral(" Paxlava ");
        form.priceCents = 450;
        form.vatRate = 18;
        return form;
    }

    // The type is only the caller's claim about the bytes. Parameters are taken by value, so
    // moving them on leaves kPng and kJpeg intact for the next call.
    Result<QString> upload(QByteArray bytes, QString type = QStringLiteral("image/png"),
                           QString name = QStringLiteral("menu.png"))
    {
        return waitOrThrow(
                repository->uploadImage(std::move(bytes), std::move(type), std::move(name)));
    }

    // Declared before the client and the repository, so it is destroyed after them.
    FakeBackend backend;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<CatalogRepository> repository;
    // The answer of the role check, read at each call.
    bool editor = true;
    bool pullFails = false;
    // Grows with every call of pull(), failed ones included, until a test sets it back to 0.
    int pulls = 0;
};

// Each write's method, path and exact body (members in the server's order),
// and the pull after it.
TEST_F(CatalogWrites, SendsEachWriteInTheServersOrderThenPulls)
{
    struct Case
    {
        const char *what;
        // Starts the write only when the loop calls it, so the list can be built before the routes
        // are added and the counters cleared.
        std::function<QCoro::Task<Result<CatalogWritten>>(CatalogRepository &)> run;
        QByteArray method;
        QString path;
        // Compared as text, so member order and number format count as well: a rate of 18 must
        // read 18.0, a sort order of 3 just 3. Empty for deletes, which carry no body.
        QByteArray body;
    };
    const QList<Case> cases{
            {"category create, no description or picture",
             [](CatalogRepository &r) { return r.createCategory(category(), "k1"); }, "POST",
             "/menu/categories",
             R"({"name":"Şirniyyat","color":"#E94D6A","vatRate":18.0,"sortOrder":3})"},
            {"category create, blank description and no colour",
             [](CatalogRepository &r) {
                 CategoryForm form = category();
                 // A description that is set but blank is trimmed and sent as "", unlike the unset
                 // one above, which is left out. The cleared colour and the null picture are left
                 // out of a create.
                 form.description = "   ";
                 form.color.clear();
                 form.imageUrl = QString();
                 return r.createCategory(form, "k2");
             },
             "POST", "/menu/categories",
             R"({"name":"Şirniyyat","description":"","vatRate":18.0,"sortOrder":3})"},
            {"category update sends all six",
             [](CatalogRepository &r) { return r.updateCategory("c1", category()); }, "PATCH",
             "/menu/categories/c1",
             R"({"name":"Şirniyyat","description":"","color":"#E94D6A","imageUrl":"","vatRate":18.0,"sortOrder":3})"},
            {"product create, only what it must",
             [](CatalogRepository &r) { return r.createProduct(product(), "k3"); }, "POST",
             "/menu/products",
             R"({"name":"Paxlava","price":4.5,"vatRate":18.0,"trackStock":false,"isActive":true})"},
            {"product create, everything",
             [](CatalogRepository &r) {
                 ProductForm form = product();
                 // Forms hold cents and bodies decimal amounts: 1999 goes out as 19.99, the
                 // default 450 as 4.5.
                 form.priceCents = 1999;
                 form.categoryId = "cat_desserts";
                 form.description = " Ballı ";
                 form.imageUrl = "https://cdn.example/p.png";
                 form.vatRate = 18.5;
                 form.unit = "ədəd";
                 form.trackStock = true;
                 return r.createProduct(form, "k4");
             },
             "POST", "/menu/products",
             R"({"name":"Paxlava","price":19.99,"categoryId":"cat_desserts","description":"Ballı","imageUrl":"https://cdn.example/p.png","vatRate":18.5,"unit":"ədəd","trackStock":true,"isActive":true})"},
            {"product update out of its category, unit emptied",
             [](CatalogRepository &r) {
                 // With no category in the form, an update sends null for it rather than leaving
                 // it out. The picture, never set here, is absent from the body, and so is
                 // isActive, which only creates send.
                 ProductForm form = product();
                 form.unit = QString();
                 return r.updateProduct("p1", form);
             },
             "PATCH", "/menu/products/p1",
             R"({"name":"Paxlava","price":4.5,"categoryId":null,"description":"","vatRate":18.0,"unit":"","trackStock":false})"},
            {"product update with a removed picture",
             [](CatalogRepository &r) {
                 ProductForm form = product();
                 form.categoryId = "cat_hot";
                 // A picture set to a null string goes out as "", while one never set is not
                 // mentioned. This is how an update tells "remove it" from "leave it alone".
                 form.imageUrl = QString();
                 return r.updateProduct("p1", form);
             },
             "PATCH", "/menu/products/p1",
             R"({"name":"Paxlava","price":4.5,"categoryId":"cat_hot","description":"","imageUrl":"","vatRate":18.0,"unit":"","trackStock":false})"},
            {"category delete", [](CatalogRepository &r) { return r.deleteCategory("c1"); },
             "DELETE", "/menu/categories/c1", ""},
            {"product delete", [](CatalogRepository &r) { return r.deleteProduct("p1"); }, "DELETE",
             "/menu/products/p1", ""},
    };
    // SetUp() routes only the collection paths; updates and deletes need the path of their id.
    routeIds("c1");
    routeIds("p1");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        backend.clearRequests();
        pulls = 0;
        const Result<CatalogWritten> written = waitOrThrow(c.run(*repository));
        ASSERT_TRUE(written.ok()) << written.failure().message.toStdString();
        EXPECT_FALSE(written.value().refreshFailure.has_value());
        // Must stop the test on failure, since first() on an empty list is not allowed.
        ASSERT_EQ(backend.requests().size(), 1);
        const RecordedRequest sent = backend.requests().first();
        EXPECT_EQ(sent.method, c.method);
        EXPECT_EQ(sent.path, kApi + c.path);
        // Converted to std::string so that a failure prints readable text.
        EXPECT_EQ(QString::fromUtf8(sent.body).toStdString(),
                  QString::fromUtf8(c.body).toStdString());
        EXPECT_EQ(pulls, 1);
    }
}

TEST_F(CatalogWrites, CreatesCarryTheirIdempotencyKeyAndOtherWritesOneOfTheirOwn)
{
    ASSERT_TRUE(waitOrThrow(repository->createCategory(category(), "key-1")).ok());
    ASSERT_TRUE(waitOrThrow(repository->createProduct(product(), "key-2")).ok());
    routeIds("p1");
    ASSERT_TRUE(waitOrThrow(repository->updateProduct("p1", product())).ok());
    const QList<RecordedRequest> sent = backend.requests();
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[0].header("idempotency-key"), "key-1");
    EXPECT_EQ(sent[1].header("idempotency-key"), "key-2");
    // An update takes no key from its caller, so the key must be made on the way, and it must not
    // be the one of the create before it.
    EXPECT_FALSE(sent[2].header("idempotency-key").isEmpty());
    EXPECT_NE(sent[2].header("idempotency-key"), "key-2");
}

// Ids reach the path as one segment; one that cannot be a segment sends nothing.
TEST_F(CatalogWrites, PutsIdsIntoPathsAsOneSegment)
{
    QList<PathIdCase> cases = pathIdCases();
    // Each reserved character is escaped: the slash as %2F, the question mark as %3F, the hash as
    // %23 and the percent sign as %25. The second id adds a letter of two UTF-8 bytes and a space.
    cases << PathIdCase{QStringLiteral("a/b?c#%"), QStringLiteral("a%2Fb%3Fc%23%25")}
          << PathIdCase{QStringLiteral("ə 1"), QStringLiteral("%C9%99%201")};
    for (const PathIdCase &c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        // A case without a segment is an id that must be refused, so it gets no route.
        if (c.segment)
            routeIds(*c.segment);
        for (const QString &kind : {QStringLiteral("categories"), QStringLiteral("products")}) {
            backend.clearRequests();
            pulls = 0;
            const bool products = kind == QLatin1String("products");
            const Result<CatalogWritten> changed =
                    waitOrThrow(products ? repository->updateProduct(c.id, product())
                                         : repository->updateCategory(c.id, category()));
            const Result<CatalogWritten> deleted = waitOrThrow(
                    products ? repository->deleteProduct(c.id) : repository->deleteCategory(c.id));
            const std::string path = pathFor(c, kApi + "/menu/" + kind + "/");
            EXPECT_EQ(changed.ok(), c.segment.has_value());
            EXPECT_EQ(deleted.ok(), c.segment.has_value());
            // The update and the delete go to the same path, hence the path twice with a space
            // between; a refused id must leave no request at all.
            EXPECT_EQ(pathsSentBesides(backend.requests(), {}),
                      c.segment ? path + " " + path : std::string());
            // One pull for each of the two writes, none when both were refused.
            EXPECT_EQ(pulls, c.segment ? 2 : 0);
        }
    }
}

// A write the server refused runs no pull and reads as the server's message;
// a delete of a record already gone is done; a failed pull after a taken
// write leaves the write done.
TEST_F(CatalogWrites, ReportsFailuresAndWhatTheServerAlreadyTook)
{
    struct Case
    {
        const char *what;
        QByteArray method;
        int status;
        QJsonValue body;
        // What the caller should see, not what the status says: a 404 counts as done for a delete
        // and as a failure for an update.
        bool ok;
        QString message; // empty: the client's friendly text
    };
    // Where the server sends a list of messages, the first one is the text shown.
    const QList<Case> cases{
            {"a message text", "PATCH", 400, QJsonObject{{"message", "Ad boş ola bilməz"}}, false,
             "Ad boş ola bilməz"},
            {"a message list", "PATCH", 400,
             QJsonObject{{"message", QJsonArray{"name must be a string", "x"}}}, false,
             "name must be a string"},
            {"a conflict naming combos", "DELETE", 409,
             QJsonObject{{"message", "Kombo menyularda istifadə olunur: Səhər"}}, false,
             "Kombo menyularda istifadə olunur: Səhər"},
            {"no message", "PATCH", 500, QJsonObject{{"error", "x"}}, false, {}},
            {"a delete of what is gone",
             "DELETE",
             404,
             QJsonObject{{"message", "Not found"}},
             true,
             {}},
            {"an update of what is gone", "PATCH", 404, QJsonObject{{"message", "Not found"}},
             false, "Not found"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Several cases use the same method and path, so this relies on the latest answer
        // replacing the earlier one.
        backend.onJson(c.method, kApi + "/menu/products/p9", c.status, c.body);
        pulls = 0;
        const Result<CatalogWritten> result =
                waitOrThrow(c.method == "DELETE" ? repository->deleteProduct("p9")
                                                 : repository->updateProduct("p9", product()));
        ASSERT_EQ(result.ok(), c.ok);
        EXPECT_EQ(pulls, c.ok ? 1 : 0);
        // The friendly text is only checked for being there, as its wording is not the server's.
        if (!c.ok && !c.message.isEmpty())
            EXPECT_EQ(result.failure().message, c.message);
        if (!c.ok && c.message.isEmpty())
            EXPECT_FALSE(result.failure().message.isEmpty());
    }

    pullFails = true;
    const Result<CatalogWritten> taken = waitOrThrow(repository->createProduct(product(), "k"));
    ASSERT_TRUE(taken.ok());
    ASSERT_TRUE(taken.value().refreshFailure.has_value());
    // The loop's last case is a refused write that leaves the count at 0, so this 1 is the failed
    // pull alone, not repeated. A successful case added at the end of the list would need a reset
    // here.
    EXPECT_EQ(pulls, 1);
}

// Offline nothing is stored anywhere: the write fails as unreachable.
TEST_F(CatalogWrites, FailsWithoutTheServer)
{
    ApiClient offline(QStringLiteral("http://127.0.0.1:1/api/v1"), programSecureStorage());
    // Its own role check says yes, so the failure can only come from the connection.
    CatalogRepository unreachable(
            offline,
            {.pullMasterData = [this] { return pull(); }, .mayEditCatalog = [] { return true; }});
    const Result<CatalogWritten> result = waitOrThrow(unreachable.createCategory(category(), "k"));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.failure().kind, FailureKind::unreachable);
    EXPECT_EQ(pulls, 0);
}

// Refused here, nothing sent: staff who may not edit the catalog, and amounts
// the server must never see.
TEST_F(CatalogWrites, RefusesBeforeSending)
{
    ProductForm negative = product();
    negative.priceCents = -1;
    ProductForm tooDear = product();
    // 1 000 000.00 in cents, one cent more than the highest price allowed, 99 999 999 cents.
    tooDear.priceCents = 100'000'000;
    ProductForm highVat = product();
    highVat.vatRate = 100.01;
    CategoryForm nanVat = category();
    // NaN compares false with every bound, so a check that only looks for "below 0" or "above 100"
    // would let it through.
    nanVat.vatRate = std::nan("");
    CategoryForm negativeVat = category();
    negativeVat.vatRate = -18;
    struct Case
    {
        const char *what;
        std::function<QCoro::Task<Result<CatalogWritten>>()> run;
        QString message;
    };
    const QList<Case> cases{
            {"negative price", [&] { return repository->createProduct(negative, "k"); },
             t(tr::catErrorPriceInvalid)},
            {"price past 999 999.99", [&] { return repository->updateProduct("p1", tooDear); },
             t(tr::catErrorPriceInvalid)},
            {"VAT above 100", [&] { return repository->createProduct(highVat, "k"); },
             t(tr::catErrorVatInvalid)},
            {"VAT not a number", [&] { return repository->createCategory(nanVat, "k"); },
             t(tr::catErrorVatInvalid)},
            {"negative VAT", [&] { return repository->updateCategory("c1", negativeVat); },
             t(tr::catErrorVatInvalid)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Result<CatalogWritten> result = waitOrThrow(c.run());
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.failure().message, c.message);
    }

    // Switched off only now, so the cases above fail for their amounts and not for the role. The
    // forms below are valid, which leaves the role as the only reason to refuse.
    editor = false;
    for (const Result<CatalogWritten> &result :
         {waitOrThrow(repository->createCategory(category(), "k")),
          waitOrThrow(repository->deleteProduct("p1")),
          waitOrThrow(repository->updateProduct("p1", product()))}) {
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.failure().kind, FailureKind::refused);
        EXPECT_EQ(result.failure().message, t(tr::catErrorNotAllowed));
    }
    EXPECT_FALSE(upload(kPng).ok());
    // Nothing was cleared on the way, so this covers the refused amounts as well as the refused
    // role.
    EXPECT_TRUE(backend.requests().isEmpty());
    EXPECT_EQ(pulls, 0);
}

TEST_F(CatalogWrites, UploadsOnePartNamedFile)
{
    backend.onJson("POST", kApi + "/storage/upload", 201,
                   QJsonObject{{"url", "https://cdn.example/u/1.png"}});
    // JPEG bytes are sent under a PNG type on purpose. In the name, both quotes, the backslash, CR
    // and LF each become one underscore, so the part after the space turns into _1____.png; the
    // letter ü and the space stay.
    const Result<QString> address = upload(kJpeg, "image/png", "menü \"1\"\\\r\n.png");
    ASSERT_TRUE(address.ok()) << address.failure().message.toStdString();
    EXPECT_EQ(address.value(), "https://cdn.example/u/1.png");
    ASSERT_EQ(backend.requests().size(), 1);
    const QList<FormPart> parts = formParts(backend.requests().first());
    ASSERT_EQ(parts.size(), 1);
    // The part names what the bytes are, and the file name cannot break out
    // of its quotes or its header line.
    EXPECT_EQ(parts[0].headers.toStdString(),
              QByteArray("Content-Disposition: form-data; name=\"file\"; filename=\"menü "
                         "_1____.png\"\r\nContent-Type: image/jpeg")
                      .toStdString());
    EXPECT_EQ(parts[0].bytes, kJpeg);
    // An upload alone changes no catalog record, so no pull follows it.
    EXPECT_EQ(pulls, 0);
}

// Exactly 4 MiB goes; a byte more, a text file named ".png" or a type that is
// no media type is refused before anything is sent.
TEST_F(CatalogWrites, ChecksPicturesBeforeSending)
{
    backend.onJson("POST", kApi + "/storage/upload", 201,
                   QJsonObject{{"url", "https://cdn.example/u/big.png"}});
    // Keeps the signature in front and fills up to the limit: 4 194 304 bytes less 48 leaves 4 194
    // 256 fillers.
    const QByteArray largest =
            kPng + QByteArray(CatalogRepository::kMaxImageBytes - kPng.size(), 'x');
    ASSERT_TRUE(upload(largest).ok());
    ASSERT_EQ(backend.requests().size(), 1);
    // value(0) gives an empty part when there is none, so a missing part fails the comparison
    // instead of reading past the list.
    EXPECT_EQ(formParts(backend.requests().first()).value(0).bytes.size(),
              CatalogRepository::kMaxImageBytes);
    backend.clearRequests();

    struct Case
    {
        const char *what;
        QByteArray bytes;
        QString type;
        QString message;
    };
    // The oversized picture has a valid signature and must be told its size is the problem. The
    // type with a line break would otherwise add a header line to the part. Empty bytes have no
    // signature and count as unsupported.
    const QList<Case> cases{
            {"a byte more", largest + "x", "image/png", t(tr::catImageTooBig)},
            {"a renamed text file", "name,price\nPaxlava,4.50\n", "image/png",
             t(tr::catImageUnsupported)},
            {"no media type", kPng, "png\r\nX-Injected: 1", t(tr::catImageUnsupported)},
            {"nothing", QByteArray(), "image/png", t(tr::catImageUnsupported)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Result<QString> result = upload(c.bytes, c.type);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.failure().message, c.message);
    }
    EXPECT_TRUE(backend.requests().isEmpty());
}

TEST_F(CatalogWrites, TakesOnlyAUsableAddressFromTheUploadAnswer)
{
    const QString missing = t(tr::catImageNoAddress);
    struct Case
    {
        const char *what;
        QJsonValue answer;
        QString address; // empty: refused with `missing`
    };
    // A url at the top level is looked at before data.url and, even when empty, keeps data.url
    // from being used. Plain http passes for the loopback address but not for another host.
    const QList<Case> cases{
            {"url", QJsonObject{{"url", "https://cdn.example/a.png"}}, "https://cdn.example/a.png"},
            {"data.url", QJsonObject{{"data", QJsonObject{{"url", "https://cdn.example/b.png"}}}},
             "https://cdn.example/b.png"},
            {"this machine", QJsonObject{{"url", "http://127.0.0.1:8787/u/c.png"}},
             "http://127.0.0.1:8787/u/c.png"},
            {"an empty url hides data.url",
             QJsonObject{{"url", ""}, {"data", QJsonObject{{"url", "https://cdn.example/d.png"}}}},
             {}},
            {"a list", QJsonArray{"https://cdn.example/e.png"}, {}},
            {"nothing", QJsonObject{}, {}},
            {"relative", QJsonObject{{"url", "/uploads/f.png"}}, {}},
            {"ftp", QJsonObject{{"url", "ftp://cdn.example/g.png"}}, {}},
            {"another machine in clear", QJsonObject{{"url", "http://cdn.example/h.png"}}, {}},
            {"a script", QJsonObject{{"url", "javascript:alert(1)"}}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A list and an object need different QJsonDocument constructors, so the body is built
        // here. The status is 200 in every case: a refusal comes from the address alone.
        backend.on("POST", kApi + "/storage/upload",
                   FakeResponse{.status = 200,
                                .body = c.answer.isArray()
                                        ? QJsonDocument(c.answer.toArray()).toJson()
                                        : QJsonDocument(c.answer.toObject()).toJson()});
        const Result<QString> result = upload(kPng);
        if (c.address.isEmpty()) {
            ASSERT_FALSE(result.ok());
            EXPECT_EQ(result.failure().message, missing);
        } else {
            ASSERT_TRUE(result.ok());
            EXPECT_EQ(result.value(), c.address);
        }
    }
}

// A token that expired during the upload: the client renews it and sends the
// same bytes again.
TEST_F(CatalogWrites, RepeatsTheSameUploadAfterATokenRenewal)
{
    // Both tokens must be stored before the upload starts: the old access token earns the 401, and
    // the refresh token lets the client renew.
    QCoro::waitFor(programSecureStorage().write(SecureStoreKeys::kAccessToken, "old"));
    QCoro::waitFor(programSecureStorage().write(SecureStoreKeys::kRefreshToken, "r-old"));
    // Answers by the token and not by the number of calls, so a repeat that still carried the old
    // token would be refused again.
    backend.on("POST", kApi + "/storage/upload", [](const RecordedRequest &request) {
        if (request.header("authorization") != "Bearer new")
            return FakeResponse::json(401, QJsonObject{{"message", "expired"}});
        return FakeResponse::json(201, QJsonObject{{"url", "https://cdn.example/r.png"}});
    });
    backend.onJson(
            "POST", kApi + "/auth/refresh", 200,
            QJsonObject{{"data", QJsonObject{{"accessToken", "new"}, {"refreshToken", "r-new"}}}});
    const Result<QString> address = upload(kPng);
    ASSERT_TRUE(address.ok()) << address.failure().message.toStdString();
    // The renewal is recorded too, so the uploads are picked out by path.
    const QList<RecordedRequest> uploads = backend.requestsTo(kApi + "/storage/upload");
    ASSERT_EQ(uploads.size(), 2);
    EXPECT_EQ(uploads[0].body, uploads[1].body);
    // The header names the boundary used in the body, so the two must match in the repeat as well.
    EXPECT_EQ(uploads[0].header("content-type"), uploads[1].header("content-type"));
    // Two equally empty bodies would pass the comparison above; this shows that the repeat really
    // carried the picture.
    ASSERT_EQ(formParts(uploads[1]).size(), 1);
    EXPECT_EQ(formParts(uploads[1]).first().bytes, kPng);
}

} // namespace

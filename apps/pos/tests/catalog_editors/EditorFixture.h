/*
 * Sets up what the catalog editors need to run as real widgets: a seeded store, a repository
 * talking to a fake server, a scripted file picker and a window to open dialogs in. A test passes
 * sources() to a dialog, fetches it with openedEditor(), saves with pressSave() and reads what was
 * sent with writesTo(). The repository's pull is replaced by pull(), which loads nothing, so
 * writes do not change the seeded rows. Dialogs borrow the fixture's objects and have to be gone
 * before those are.
 */
#pragma once

#include "EventWait.h"
#include "FakeBackend.h"
#include "TaskWait.h"
#include "TempHome.h"
#include "fixtures/CatalogSeed.h"

#include "platform/api/ApiClient.h"
#include "core/catalog/CatalogFeeds.h"
#include "core/catalog/CatalogRepository.h"
#include "core/database/AppDatabase.h"
#include "platform/storage/AppSecureStorage.h"
#include "features/catalog/CatalogEditorFrame.h"
#include "features/catalog/PicturePicker.h"
#include "uikit/AppDialog.h"
#include "uikit/NetworkImage.h"
#include "fixtures/ProgramServices.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

// The picker a test answers for the person at the file dialog.
class ScriptedPicker final : public velmora::pos::PicturePicker
{
public:
    // Answers within the call itself, so the picked file is known to the editor by the time pick()
    // returns.
    void pick(QWidget *, std::function<void(std::optional<QString>)> picked) override
    {
        ++asked;
        picked(next);
    }
    // Stays set for later picks until the test changes it; empty stands for no file chosen.
    std::optional<QString> next;
    int asked = 0;
};

// A window over a store holding two categories (one of them inactive), the
// editors' repository on a fake server whose catalog writes answer 201, and a
// picker the test scripts.
class CatalogEditorTest : public TempHomeTest
{
protected:
    static inline const QString kApi = QStringLiteral("/api/v1");

    void SetUp() override
    {
        TempHomeTest::SetUp();
        useInMemorySecureStore();
        // The client's base address already contains the API prefix, while the fake server's
        // routes are registered with the full path.
        api = std::make_unique<velmora::platform::ApiClient>(backend.baseUrl().toString() + kApi,
                                                             programSecureStorage());
        repository = std::make_unique<velmora::pos::CatalogRepository>(
                *api,
                velmora::pos::CatalogRepository::Neighbours{
                        .pullMasterData = [this] { return pull(); },
                        .mayEditCatalog = [] { return true; }});
        for (const QByteArray method : {"POST", "PATCH", "DELETE"}) {
            backend.onJson(method, kApi + "/menu/categories", 201, QJsonObject{});
            backend.onJson(method, kApi + "/menu/products", 201, QJsonObject{});
        }
        // Single records need routes of their own: "cat_soup" gives /menu/categories/cat_soup and
        // "prd_tea" gives /menu/products/prd_tea. Other ids have none here.
        for (const QString &id : {QStringLiteral("cat_soup"), QStringLiteral("prd_tea")}) {
            const QString kind = id.startsWith(QLatin1String("cat")) ? QStringLiteral("categories")
                                                                     : QStringLiteral("products");
            for (const QByteArray method : {"PATCH", "DELETE"})
                backend.onJson(method, kApi + "/menu/" + kind + "/" + id, 200, QJsonObject{});
        }
        db = std::make_unique<velmora::pos::AppDatabase>(
                dir.filePath(QStringLiteral("velmora.sqlite")));
        waitOrThrow(CatalogSeed::load(*db,
                                      QJsonObject{{"tenantId", "tenant"},
                                                  {"categories",
                                                   QJsonArray{QJsonObject{{"id", "cat_soup"},
                                                                          {"name", "Şorbalar"},
                                                                          {"color", "#27AE60"},
                                                                          {"sortOrder", 1}},
                                                              QJsonObject{{"id", "cat_old"},
                                                                          {"name", "Köhnə menyu"},
                                                                          {"color", "#34495E"},
                                                                          {"sortOrder", 2},
                                                                          {"isActive", false}}}}}));
        categories = std::make_unique<velmora::pos::CategoriesFeed>(*db);
        window.resize(1366, 768);
        window.show();
        // Tests start with the categories loaded, so an editor opened right away has them.
        ASSERT_TRUE(QTest::qWaitFor([this] { return categories->state().hasData(); }, 5000));
    }

    void TearDown() override
    {
        // Dialogs go first, since they were opened with references to the repository and the feed
        // reset below.
        for (velmora::uikit::AppDialog *dialog : window.findChildren<velmora::uikit::AppDialog *>())
            delete dialog;
        // The feed goes before the store it reads, and the repository before the client it was
        // built on.
        categories.reset();
        db.reset();
        repository.reset();
        api.reset();
        TempHomeTest::TearDown();
    }

    // Counts the call before it may fail, so a failed pull is counted too. The exception reaches
    // whoever awaits the task.
    QCoro::Task<> pull()
    {
        ++pulls;
        if (pullFails)
            throw std::runtime_error("pull failed");
        co_return;
    }

    velmora::pos::CatalogEditorSources sources()
    {
        return {*repository, picker, pictures, *categories};
    }

    // Keeps the event loop running for the given time, whether or not anything happens in it.
    static void pump(int ms)
    {
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired())
            processOrAwaitEvents(10);
    }

    template<class T>
    T *openedEditor()
    {
        T *editor = nullptr;
        // The assignment is meant: the wait ends as soon as a dialog of this type is found, and
        // null is returned if none comes within 3 seconds.
        EXPECT_TRUE(QTest::qWaitFor([&] { return (editor = window.findChild<T *>()); }, 3000));
        return editor;
    }

    // Presses the editor's save and waits until its write is answered (or the
    // check before it refused).
    template<class T>
    void pressSave(T *editor, const QString &prefix)
    {
        auto *save = editor->template findChild<QPushButton *>(prefix + QStringLiteral("Save"));
        ASSERT_NE(save, nullptr);
        // Taken before the click, so requests sent earlier, such as an upload, do not count.
        const qsizetype before = backend.requests().size();
        save->click();
        QPointer<T> alive(editor);
        (void)QTest::qWaitFor(
                [&] {
                    // Ends when the dialog is gone, when it is no longer saving, or when a second
                    // request follows the write: from 1 before the click, that means 3.
                    return !alive || !alive->saving() || backend.requests().size() > before + 1;
                },
                5000);
        pump(20);
    }

    QList<RecordedRequest> writesTo(const QString &kind) const
    {
        QList<RecordedRequest> found;
        // Matches by the start of the path, so a POST to the collection and a PATCH to one record
        // are both found, in the order they were sent.
        for (const RecordedRequest &request : backend.requests())
            if (request.path.startsWith(kApi + "/menu/" + kind))
                found << request;
        return found;
    }

    QTemporaryDir dir;
    FakeBackend backend;
    std::unique_ptr<velmora::platform::ApiClient> api;
    std::unique_ptr<velmora::pos::CatalogRepository> repository;
    std::unique_ptr<velmora::pos::AppDatabase> db;
    std::unique_ptr<velmora::pos::CategoriesFeed> categories;
    ScriptedPicker picker;
    // Memory only; declared before the window whose editors draw from it.
    velmora::uikit::NetworkImageLoader pictures{{}};
    QWidget window;
    // How often the repository asked for a pull, failed ones included.
    int pulls = 0;
    // Set by a test to make the pull after a write throw.
    bool pullFails = false;
};

#pragma once

#include "platform/result/Result.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

namespace velmora::uikit {
class AppDialog;
}
namespace velmora::uikit {
class DataLabel;
}
namespace velmora::uikit {
class NetworkImageLoader;
}
namespace velmora::uikit {
class RoundedPanel;
}

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace velmora::pos {

class SellingScreenData;
class CatalogRepository;
class CategoriesFeed;
class ImagePickerTile;
class PicturePicker;
struct CatalogWritten;

// What the catalog editors work with.
struct CatalogEditorSources
{
    CatalogRepository &repository;
    PicturePicker &picker;
    // Where the picture tiles load the records' pictures.
    velmora::uikit::NetworkImageLoader &pictures;
    // The active categories the product editor offers.
    CategoriesFeed &categories;
};

// The program's own, with the categories of `data`, writing through
// `repository`, picking pictures with `picker` and loading them with `pictures`.
CatalogEditorSources liveCatalogEditorSources(SellingScreenData &data,
                                              CatalogRepository &repository, PicturePicker &picker,
                                              velmora::uikit::NetworkImageLoader &pictures);

// What the category and product editors share: the header with its badge
// and close button, the scrolling fields, the error box, the delete, cancel
// and save row, the picture's pick and upload, and how a write ends. Every
// write is the server's first: a write that fails keeps the dialog open with
// its input and the reason; a write the server took closes it with true, with
// an amber toast when the local menu could not follow yet. Save is off while a
// picture uploads, so no save sends the picture that is being replaced.
class CatalogEditorFrame : public QWidget
{
    Q_OBJECT
public:
    bool saving() const { return m_saving; }
    QString errorText() const;

protected:
    CatalogEditorFrame(velmora::uikit::AppDialog &dialog, CatalogEditorSources sources, bool isNew,
                       const QString &objectName, QSize maxSize, QWidget *parent);

    // The header's badge and title.
    void setHeader(const QString &icon, const QColor &colour, qreal tint, const QString &title);
    // Where the fields go, top to bottom.
    QVBoxLayout *fields() const { return m_fields; }
    QWidget *page() const { return m_page; }
    // A labelled line edit in the fields.
    QWidget *labelled(const QString &label, QWidget *field);
    QLineEdit *lineEdit(const QString &objectName, const QString &text, const QString &suffix = {});
    // Adds the error box and the action row; call after the fields.
    void finishLayout();

    void setError(const QString &text);
    void setSaving(bool saving);
    // Picks a picture and uploads it into `tile`; the name sent when the
    // path has none is `fallbackName`.
    void pickPicture(ImagePickerTile *tile, const QString &fallbackName);
    // Runs a write and ends the dialog by its result.
    void runWrite(QCoro::Task<velmora::platform::Result<CatalogWritten>> write);
    // The same for a write kept on this terminal first (its store sends it
    // later): done, or the failure's own text.
    void runWrite(QCoro::Task<velmora::platform::Result<>> write);
    void runWrite(QCoro::Task<velmora::platform::Result<QString>> write);
    // Asks before a delete; `confirmed` runs on yes.
    void confirmDelete(const QString &title, const QString &body, std::function<void()> confirmed);

    virtual void save() = 0;
    virtual void remove() = 0;

    velmora::uikit::AppDialog &m_dialog;
    CatalogEditorSources m_sources;
    const bool m_isNew;

private:
    void refreshActions();
    void finishWrite(const velmora::platform::Result<CatalogWritten> &written);

    bool m_saving = false;
    bool m_uploading = false;
    velmora::uikit::RoundedPanel *m_badge = nullptr;
    QLabel *m_badgeIcon = nullptr;
    velmora::uikit::DataLabel *m_title = nullptr;
    QVBoxLayout *m_body = nullptr;
    QWidget *m_page = nullptr;
    QVBoxLayout *m_fields = nullptr;
    QScrollArea *m_scroll = nullptr;
    velmora::uikit::RoundedPanel *m_errorBox = nullptr;
    velmora::uikit::DataLabel *m_error = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
};

} // namespace velmora::pos

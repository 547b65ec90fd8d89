#pragma once

#include "features/receipt/ReceiptPreviewPane.h"

#include "orders/RestaurantSettings.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace velmora::uikit {
class DataLabel;
}

class QBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace velmora::pos {

class AuthService;
class SettingsService;

// What the receipt settings screen reads, saves and leaves through.
struct ReceiptSettingsDeps
{
    SettingsService &settings;
    AuthService &auth;
    ReceiptPreviewSources preview;
    // The image file the user chose; empty when nothing was chosen.
    std::function<QString()> pickLogoFile;
    std::function<void(const QString &)> go;
    // Shown as a tab of another screen: no title bar; a floating save button
    // appears while something is unsaved.
    bool embedded = false;
};

// The customer receipt's and kitchen ticket's layout: header lines and logo,
// socials, account section, amount lines, the two QR codes, the unpaid
// block, total and type presets, the ticket's sizes and lines, footer and
// paper. Works on a copy of the settings read once when it opens; every
// change redraws the preview beside the form (the document the main printer
// would get); the save stores everything at once. Only managers and
// administrators get the form (checked again at every sign-in change); others
// get a refusal page.
class ReceiptSettingsScreen : public QWidget
{
    Q_OBJECT
public:
    explicit ReceiptSettingsScreen(ReceiptSettingsDeps deps, QWidget *parent = nullptr);

    const velmora::orders::RestaurantSettings &form() const { return m_form; }
    bool dirty() const { return m_dirty; }
    bool saving() const { return m_saving; }
    ReceiptPreviewPane *preview() const { return m_preview; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    QWidget *buildDenied();
    QWidget *buildPage();
    QWidget *buildTitleBar();
    QWidget *buildForm();
    QWidget *headerSection(QWidget *parent);
    QWidget *socialSection(QWidget *parent);
    QWidget *accountSection(QWidget *parent);
    QWidget *amountSection(QWidget *parent);
    QWidget *qrMenuSection(QWidget *parent);
    QWidget *feedbackSection(QWidget *parent);
    QWidget *unpaidSection(QWidget *parent);
    QWidget *totalSection(QWidget *parent);
    QWidget *kitchenSection(QWidget *parent);
    QWidget *footerSection(QWidget *parent);
    QWidget *logoRow(QWidget *parent);

    // After every change of the working copy.
    void changed();
    void refreshLogo();
    void refreshSaveControls();
    void placeFloatingSave();
    void pickLogo();
    void clearLogo();
    void save();

    ReceiptSettingsDeps m_deps;
    velmora::orders::RestaurantSettings m_form;
    bool m_admitted = false;
    bool m_dirty = false;
    bool m_saving = false;

    QVBoxLayout *m_root = nullptr;
    QPointer<QWidget> m_page;
    QBoxLayout *m_body = nullptr;
    ReceiptPreviewPane *m_preview = nullptr;
    QPushButton *m_saveButton = nullptr;
    velmora::uikit::DataLabel *m_unsavedBadge = nullptr;
    QLabel *m_logoThumb = nullptr;
    velmora::uikit::DataLabel *m_logoCaption = nullptr;
    QPushButton *m_logoPick = nullptr;
    QPushButton *m_logoDelete = nullptr;
    velmora::uikit::DataLabel *m_unifiedCaption = nullptr;
};

} // namespace velmora::pos

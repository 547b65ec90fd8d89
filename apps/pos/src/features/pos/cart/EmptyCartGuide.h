#pragma once

#include "features/tables/TablePickerServices.h"

#include <QAbstractButton>
#include <QBasicTimer>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <vector>

class QLabel;

namespace velmora::pos {

class SellingScreenData;

// The empty cart's receipt icon, breathing slowly. The selling screen sits on
// an empty cart for hours, so the breath costs next to nothing: a timer of a
// few frames a second that runs only while the icon is shown (a minimised
// window hides it too), each frame redrawing only the icon's own square (it
// paints the cart panel's ground itself, so nothing beneath it is redrawn). Both
// beats are whole numbers of frames, and each of their pictures (the spreading
// ring, the breathing disc with its glyph) is drawn once and then only copied:
// an antialiased disc of this size is filled by the toolkit's worker threads,
// whose waking cost more than the drawing itself.
class AnimatedBrandIcon : public QWidget
{
    Q_OBJECT
public:
    // Five frames a second: the breath changes the disc by a pixel or two and
    // the halo spreads about a pixel a frame, so neither looks stepped.
    static constexpr int kFrameMs = 200;

    explicit AnimatedBrandIcon(QWidget *parent = nullptr);

    bool isAnimating() const { return m_frames.isActive(); }
    // How long each frame stays; a frame is drawn at most this often.
    int frameInterval() const { return kFrameMs; }
    // How many times the glyph was drawn (once per look, not per frame).
    int glyphsDrawn() const { return m_glyphsDrawn; }
    // How many pictures of the beats were drawn (once per step and look).
    int picturesDrawn() const { return m_picturesDrawn; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    const QPixmap &glyph(int side);
    const QPixmap &ringAt(int step);
    const QPixmap &discAt(int step);
    // Forgets the pictures when the look (colour, icon style, pixel ratio) changed.
    void followLook();
    QPixmap blankPicture() const;

    QBasicTimer m_frames;
    int m_frame = 0;
    QPixmap m_glyph;
    QString m_glyphKey;
    QString m_lookKey;
    std::vector<QPixmap> m_rings;
    std::vector<QPixmap> m_discs;
    int m_glyphsDrawn = 0;
    int m_picturesDrawn = 0;
};

// One numbered step of the guide: a number badge, an icon and a text. Only
// the first step is pressed (its trailing widget, the guest chip, is its own).
class EmptyCartStep : public QAbstractButton
{
    Q_OBJECT
public:
    EmptyCartStep(int number, const QString &icon, bool tappable, QWidget *trailing = nullptr,
                  QWidget *parent = nullptr);
    void setLabel(const QString &text);
    QString label() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_tappable;
    QLabel *m_text = nullptr;
};

// What the panel shows while the cart has no lines: the icon, a title and a
// hint, then three steps. The first chooses the table (and then asks for the
// guest count while the cart has none); the panel given is where the dialogs
// open and what must still be shown for the second one to open.
class EmptyCartGuide : public QWidget
{
    Q_OBJECT
public:
    // The table picker lists the tables of `data` and works with `tables`.
    EmptyCartGuide(SellingScreenData &data, TablePickerServices tables, QWidget *panel,
                   QWidget *parent = nullptr);
    void retranslate();

    AnimatedBrandIcon *icon() const { return m_icon; }

private:
    void chooseTable();

    SellingScreenData &m_data;
    TablePickerServices m_tables;
    QPointer<QWidget> m_panel;
    AnimatedBrandIcon *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_hint = nullptr;
    EmptyCartStep *m_table = nullptr;
    EmptyCartStep *m_add = nullptr;
    EmptyCartStep *m_send = nullptr;
};

} // namespace velmora::pos

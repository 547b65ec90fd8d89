#pragma once

#include <QByteArray>
#include <QImage>

namespace velmora::pos {

// Draws ESC/POS bytes the way a thermal printer puts them on paper, as a
// picture one pixel per printer dot (576 dots for 80 mm paper, 384 for 58 mm).
//
// Text is set in font A cells of 12 × 24 dots, multiplied by the character
// size (GS !); a row is as high as its tallest cell. Bold (ESC E), reverse
// (GS B), justification (ESC a, also for pictures and QR codes) and absolute
// positions (ESC $; a line with a position past its start keeps it and is not
// justified, as the layouts write a column's place that way) are followed; a
// line longer than the paper wraps. Pictures (GS v 0) are copied dot for dot; QR
// codes (GS ( k) are encoded by libqrencode with the stored data, module size
// and error correction. Feeds (ESC d) leave empty rows; a cut (GS V) shows as
// a dashed line. Beeps, resets of the state and unknown bytes print nothing.
class EscPosPaper
{
public:
    static constexpr int kCellWidth = 12;
    static constexpr int kCellHeight = 24;
    // Longer documents are cut off here (a receipt is far shorter).
    static constexpr int kMaxHeight = 20000;

    static int dotsForPaper(int paperWidthMm) { return paperWidthMm > 58 ? 576 : 384; }

    // Black on white, `widthDots` wide and as high as the document.
    static QImage draw(const QByteArray &bytes, int widthDots);
};

} // namespace velmora::pos

#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

/** One 24-bit device-independent bitmap held in memory: the donor's photo
 *  as the photo database stores it. SavePicture gives the whole bitmap file:
 *  a 58-byte header (file header, information header and one all-zero
 *  colour entry), then the pixel rows bottom row first, blue-green-red,
 *  each padded to a multiple of 4 bytes. */
class cDIBSection
{
public:
    /** Makes a black bitmap of that size, dropping what was held; false
     *  (holding nothing) for a size that is not positive. */
    bool Create(int lWidth, int lHeight);
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    /** The row size: 3 × width raised to the next multiple of 4. */
    int BytesPerScanLine() const { return (3 * mWidth + 3) & ~3; }

    /** Copies the rectangle of origem at (lSrcLeft, lSrcTop) into the
     *  bitmap's top-left corner; a negative width or height means the
     *  bitmap's own. What the source lacks stays black. */
    void LoadPictureBlt(const QImage &origem, int lSrcLeft = 0, int lSrcTop = 0, int lSrcWidth = -1,
                        int lSrcHeight = -1);

    /** The bitmap file's bytes; empty when nothing is held. */
    QByteArray SavePicture() const;

    /** Drops the bitmap. */
    void ClearUp();

private:
    int mWidth = 0;
    int mHeight = 0;
    QByteArray mBits;   ///< rows as stored: bottom row first, padded
};

/** The photo's size in pixels for a screen of that resolution: 2400 × 3200
 *  twips (160 × 213 at 96 dots per inch, 200 × 267 at 120). */
QSize TamanhoFoto(double dpiX, double dpiY);

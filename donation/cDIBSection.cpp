/*
 * Builds a bitmap in memory and serialises it as a file. Create fixes the size and allocates black
 * rows, LoadPictureBlt copies pixels into them, and SavePicture puts the header in front; without
 * a successful Create the other two do nothing. mBits is kept in the file's own row and colour
 * order, so saving is a plain append.
 */
#include "donation/cDIBSection.h"

#include <QtEndian>

#include <cmath>

namespace {

constexpr int CabecalhoArquivo = 14;
constexpr int CabecalhoInfo = 40;
constexpr int EntradaCor = 4;
constexpr int InicioPixels = CabecalhoArquivo + CabecalhoInfo + EntradaCor;   // 58

void poe16(char *p, quint16 v)
{
    qToLittleEndian(v, p);
}

void poe32(char *p, quint32 v)
{
    qToLittleEndian(v, p);
}

} // namespace

bool cDIBSection::Create(int lWidth, int lHeight)
{
    // Clearing first means that a refused size leaves nothing of the previous bitmap.
    ClearUp();
    if (lWidth <= 0 || lHeight <= 0)
        return false;
    mWidth = lWidth;
    mHeight = lHeight;
    // A width of 160 takes 480 bytes a row, and 213 rows take 102240. The product is widened
    // before multiplying so that it does not overflow int.
    mBits = QByteArray(qsizetype(BytesPerScanLine()) * lHeight, '\0');
    return true;
}

void cDIBSection::LoadPictureBlt(const QImage &origem, int lSrcLeft, int lSrcTop, int lSrcWidth, int lSrcHeight)
{
    if (mBits.isEmpty() || origem.isNull())
        return;
    // The copy is clipped to the bitmap, so the writes below stay inside mBits.
    const int largura = qMin(lSrcWidth < 0 ? mWidth : lSrcWidth, mWidth);
    const int altura = qMin(lSrcHeight < 0 ? mHeight : lSrcHeight, mHeight);
    const QImage rgb = origem.convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < altura; ++y) {
        const int sy = lSrcTop + y;
        if (sy < 0 || sy >= rgb.height())
            continue;
        // Row y from the top is stored at mHeight - 1 - y from the bottom.
        char *destino = mBits.data() + qsizetype(mHeight - 1 - y) * BytesPerScanLine();
        const uchar *linha = rgb.constScanLine(sy);
        for (int x = 0; x < largura; ++x) {
            const int sx = lSrcLeft + x;
            if (sx < 0 || sx >= rgb.width())
                continue;
            const uchar *p = linha + 3 * sx;
            // RGB888 holds red first, the bitmap blue first, so the outer two bytes change places.
            destino[3 * x] = char(p[2]);
            destino[3 * x + 1] = char(p[1]);
            destino[3 * x + 2] = char(p[0]);
        }
    }
}

QByteArray cDIBSection::SavePicture() const
{
    if (mBits.isEmpty())
        return {};
    const quint32 imagem = quint32(mBits.size());
    QByteArray out(InicioPixels, '\0');
    char *h = out.data();
    h[0] = 'B';
    h[1] = 'M';
    // The file size counts header and pixels: 58 + 102240 = 102298 for 160 × 213.
    poe32(h + 2, InicioPixels + imagem);
    poe32(h + 10, InicioPixels);
    poe32(h + 14, CabecalhoInfo);
    poe32(h + 18, quint32(mWidth));
    poe32(h + 22, quint32(mHeight));   // positive: bottom row first
    poe16(h + 26, 1);
    poe16(h + 28, 24);
    poe32(h + 34, imagem);
    out += mBits;
    return out;
}

void cDIBSection::ClearUp()
{
    mWidth = 0;
    mHeight = 0;
    mBits.clear();
}

QSize TamanhoFoto(double dpiX, double dpiY)
{
    // Twips per pixel as the screen gives them, then the nearest whole pixel.
    const double twipsX = std::round(1440.0 / dpiX);
    const double twipsY = std::round(1440.0 / dpiY);
    // At 96 dots per inch a pixel is 15 twips: 2400 / 15 = 160, and 3200 / 15 = 213.3 rounds to
    // 213.
    return {int(std::lround(2400 / twipsX)), int(std::lround(3200 / twipsY))};
}

/*
 * Qt tests that drive the photo capture window with a fake camera, so no hardware is needed. A
 * shared scene object holds the picture and counts open connections; the window reaches it through
 * a replaceable factory, and each test edits the scene to steer what gets captured. Checks run
 * outward from the raw bitmap bytes, through sizing and cropping, to the window's buttons, and
 * finally to the row the donation form writes to the photo database. The factory, the modal hook
 * and the permission object are global, so they are put back once the last test has run.
 */
#include "donation/cDIBSection.h"
#include "donation/frmDoacao.h"
#include "donation/frmWebCam.h"
#include "controls/DataCombo.h"
#include "controls/DataSource.h"
#include "session/Permissao.h"
#include "tests/donation/BaseDoacao.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QtEndian>

namespace {

// Does no bounds checking, so the buffer size has to be compared before offsets are read. The
// bytes need no alignment, which matters for header fields at offsets such as 2 and 10.
quint32 u32(const QByteArray &b, int at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}

quint16 u16(const QByteArray &b, int at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}

/** A camera stand-in: the picture it shows, or no camera at all. */
struct Cena
{
    // Read afresh on every frame request, so a test can swap the picture between two captures.
    QImage imagem;
    bool temCamera = true;
    // Goes up on a successful connect and down on a disconnect; zero means the camera was
    // released.
    int conectadas = 0;
};

// Keeps only a reference to the scene, so the scene must outlive every source the factory hands
// out.
class FonteTeste : public FonteQuadros
{
public:
    explicit FonteTeste(Cena &cena) : mCena(cena) {}
    bool Conecta() override
    {
        if (!mCena.temCamera)
            return false;
        ++mCena.conectadas;
        mLigada = true;
        return true;
    }
    // The flag makes a repeated disconnect harmless: without it a second call would push the count
    // to -1.
    void Desconecta() override
    {
        if (mLigada)
            --mCena.conectadas;
        mLigada = false;
    }
    // A source that isn't connected yields a null image, so a photo can't be obtained from a
    // camera that was never started.
    QImage Quadro() override { return mLigada ? mCena.imagem : QImage(); }

private:
    Cena &mCena;
    bool mLigada = false;
};

QImage cor(QRgb rgb, QSize tamanho = {640, 480})
{
    QImage i(tamanho, QImage::Format_RGB32);
    i.fill(rgb);
    return i;
}

/** The colour at the centre of a stored photo. */
QRgb centro(const QByteArray &bmp)
{
    const QImage i = QImage::fromData(bmp, "BMP");
    return i.isNull() ? 0 : i.pixel(i.width() / 2, i.height() / 2) & 0xFFFFFF;
}

// The donor row refers to city 3 and profession 1, which are inserted before it; keep that order.
const QStringList fixture = {
    "INSERT INTO CIDADE (CODIGO, NOME, ESTADO, MUNICIPIO_SHT) VALUES (3, 'CURITIBA', 16, 4106902)",
    "INSERT INTO PROFISSAO (CODIGO, NOME) VALUES (1, 'PROFESSOR')",
    "INSERT INTO DOADOR (CODIGO, NOME, NASCIMENTO, SEXO, NATURALIDADE, CIDADE, PROFISSAO, PAIS, NACIONALIDADE) "
    "VALUES (1, 'JOAO COM FOTO', '1980-01-01', 'Masculino', 3, 3, 1, 1, '1 - Brasileira')",
};

} // namespace

/** The donor photo: the bitmap file byte for byte, the capture window over
 *  a stand-in camera, and the photo stored by the reception. */
class tst_frmWebCam : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The lambda captures this and outlives the call, so cleanupTestCase replaces it before
        // the test object goes away.
        frmWebCam::criaFonte = [this] { return std::make_unique<FonteTeste>(mCena); };
    }
    void cleanupTestCase()
    {
        frmWebCam::criaFonte = [] { return FonteCamera(); };
        frmDoacao::exibeModal = [](QDialog &d) { d.exec(); };
        gPermissao.reset();
        // The photo connection is closed before the base that supplies its folder.
        mFoto.close();
        mBase.fecha();
    }
    void init()
    {
        // Assigns in place rather than creating a new scene, so references held by sources stay
        // valid. Runs before every test and data row, which also zeroes the connection count.
        mCena = Cena{};
        mCena.imagem = cor(qRgb(200, 10, 20));
    }

    void bitmap_data()
    {
        QTest::addColumn<int>("largura");
        QTest::addColumn<int>("altura");
        // Bytes per row, three per pixel rounded up to a multiple of four: 161 pixels need 483
        // bytes, stored as 484, while 160 need exactly 480.
        QTest::addColumn<int>("linha");
        QTest::newRow("160 x 213") << 160 << 213 << 480;
        QTest::newRow("161 wide: rows padded") << 161 << 213 << 484;
        QTest::newRow("one pixel") << 1 << 1 << 4;
    }
    void bitmap()
    {
        QFETCH(int, largura);
        QFETCH(int, altura);
        QFETCH(int, linha);
        // Red on the top row, blue on the bottom one, green elsewhere.
        QImage origem = cor(qRgb(0, 255, 0), {largura, altura});
        // Blue is painted after red, so in the one-pixel case, where top and bottom are the same
        // row, blue wins. The height checks further down depend on this order.
        for (int x = 0; x < largura; ++x) {
            origem.setPixel(x, 0, qRgb(255, 0, 0));
            origem.setPixel(x, altura - 1, qRgb(0, 0, 255));
        }
        cDIBSection dib;
        QVERIFY(dib.Create(largura, altura));
        QCOMPARE(dib.BytesPerScanLine(), linha);
        dib.LoadPictureBlt(origem, 0, 0, -1, -1);
        const QByteArray b = dib.SavePicture();
        const int imagem = linha * altura;
        // Pixels start at byte 58: the 14-byte file header and 40-byte info header, then four more
        // bytes that are checked as zero at offset 54. For 160 x 213 the total is 58 + 102240 =
        // 102298.
        QCOMPARE(b.size(), 58 + imagem);
        QCOMPARE(b.left(2), QByteArray("BM"));
        QCOMPARE(u32(b, 2), quint32(58 + imagem));
        QCOMPARE(u32(b, 6), 0u);
        QCOMPARE(u32(b, 10), 58u);
        QCOMPARE(u32(b, 14), 40u);
        QCOMPARE(u32(b, 18), quint32(largura));
        QCOMPARE(u32(b, 22), quint32(altura));
        QCOMPARE(u16(b, 26), quint16(1));
        QCOMPARE(u16(b, 28), quint16(24));
        QCOMPARE(u32(b, 30), 0u);
        QCOMPARE(u32(b, 34), quint32(imagem));
        for (int at : {38, 42, 46, 50, 54})
            QCOMPARE(u32(b, at), 0u);
        // The bottom row comes first, blue-green-red; padding is zero.
        const QByteArray primeira = b.mid(58, linha);
        // The explicit length is required because the expected bytes contain zeros, which would
        // otherwise end the string early.
        QCOMPARE(primeira.left(3), QByteArray("\xff\x00\x00", 3));
        // Covers one padding byte for widths 161 and 1, and an empty remainder for width 160.
        QCOMPARE(primeira.mid(3 * largura), QByteArray(linha - 3 * largura, '\0'));
        QCOMPARE(b.mid(58 + linha * (altura - 1), 3), altura > 1 ? QByteArray("\x00\x00\xff", 3)
                                                                 : QByteArray("\xff\x00\x00", 3));

        const QImage lida = QImage::fromData(b, "BMP");
        QCOMPARE(lida.size(), QSize(largura, altura));
        QCOMPARE(lida.pixel(0, 0) & 0xFFFFFF, altura > 1 ? 0xFF0000u : 0x0000FFu);
        QCOMPARE(lida.pixel(largura - 1, altura - 1) & 0xFFFFFF, 0x0000FFu);
    }

    void recortePelaOrigem()
    {
        // A source smaller than the bitmap leaves the rest black.
        cDIBSection dib;
        QVERIFY(dib.Create(4, 4));
        // Reading starts at (8, 8) of a 10 x 10 source, so only a 2 x 2 corner exists. Target
        // pixel (1, 1) comes from source (9, 9); target (2, 2) would need (10, 10) and stays
        // black.
        dib.LoadPictureBlt(cor(qRgb(9, 9, 9), {10, 10}), 8, 8, -1, -1);
        const QImage lida = QImage::fromData(dib.SavePicture(), "BMP");
        QCOMPARE(lida.pixel(1, 1) & 0xFFFFFF, 0x090909u);
        QCOMPARE(lida.pixel(2, 2) & 0xFFFFFF, 0u);
        // A failed Create also drops the earlier 4 x 4 bitmap, so nothing stale can be saved.
        QVERIFY(!dib.Create(0, 5));
        QVERIFY(dib.SavePicture().isEmpty());
    }

    void tamanhoDaFoto_data()
    {
        QTest::addColumn<double>("dpi");
        QTest::addColumn<QSize>("tamanho");
        // An inch is 1440 twips, so 96 dpi gives 15 per pixel and 120 dpi gives 12. Both widths
        // come to 2400 twips; the heights, 3195 and 3204, differ only by rounding to whole pixels.
        QTest::newRow("15 twips per pixel") << 96.0 << QSize(160, 213);
        QTest::newRow("12 twips per pixel") << 120.0 << QSize(200, 267);
    }
    void tamanhoDaFoto()
    {
        QFETCH(double, dpi);
        QFETCH(QSize, tamanho);
        QCOMPARE(TamanhoFoto(dpi, dpi), tamanho);
    }

    // Start, capture, start, capture: only the second photo is handed back.
    void capturaDuasVezes()
    {
        frmWebCam w;
        QVERIFY(w.cmdStart->isEnabled() && w.cmdCancelar->isEnabled());
        QVERIFY(!w.cmdCaptura->isEnabled() && !w.cmdRetornar->isEnabled());
        w.cmdStart->click();
        QCOMPARE(mCena.conectadas, 1);
        QVERIFY(!w.cmdStart->isEnabled() && w.cmdCaptura->isEnabled() && !w.cmdRetornar->isEnabled());
        QVERIFY(w.tmrMain->isActive());
        QCOMPARE(w.tmrMain->interval(), 100);
        // The preview shows what will be taken.
        QTRY_VERIFY(!w.img->pixmap().isNull());
        QCOMPARE(w.img->pixmap().toImage().pixel(10, 10) & 0xFFFFFF, 0xC80A14u);
        w.cmdCaptura->click();
        // Capturing releases the camera, which is why Start becomes available again.
        QCOMPARE(mCena.conectadas, 0);
        QVERIFY(w.cmdStart->isEnabled() && !w.cmdCaptura->isEnabled() && w.cmdRetornar->isEnabled());
        QCOMPARE(centro(w.Foto), 0xC80A14u);
        const QImage primeira = QImage::fromData(w.Foto, "BMP");
        QCOMPARE(primeira.size(), w.tamanhoFoto());

        mCena.imagem = cor(qRgb(10, 20, 200));
        w.cmdStart->click();
        // Clicked without waiting for a timer tick, so the capture must fetch the current frame
        // itself instead of relying on the preview.
        w.cmdCaptura->click();
        w.cmdRetornar->click();
        QVERIFY(w.Retorno);
        QCOMPARE(centro(w.Foto), 0x0A14C8u);
    }

    void cancelar()
    {
        frmWebCam w;
        w.cmdStart->click();
        w.cmdCancelar->click();
        QVERIFY(!w.Retorno);
        QVERIFY(w.Foto.isEmpty());
        QCOMPARE(mCena.conectadas, 0);
    }

    // The centre of a wide frame is kept, cut to the photo's proportions.
    void recorteDoQuadro()
    {
        QImage quadro = cor(qRgb(0, 0, 0), {640, 480});
        for (int y = 0; y < 480; ++y)
            for (int x = 240; x < 400; ++x)
                quadro.setPixel(x, y, qRgb(255, 255, 255));
        // A 160:213 cut of full height is about 360 pixels wide, from x = 140 to 500, then shrunk.
        // Photo column 80 lands near x = 320, inside the white band, and column 2 near x = 144,
        // outside it. Cutting 160 pixels without shrinking would make column 2 white.
        const QImage foto = RecorteFoto(quadro, {160, 213});
        QCOMPARE(foto.size(), QSize(160, 213));
        QCOMPARE(foto.pixel(80, 106) & 0xFFFFFF, 0xFFFFFFu);
        QCOMPARE(foto.pixel(2, 106) & 0xFFFFFF, 0u);
    }

    void semCamera()
    {
        mCena.temCamera = false;
        BaseDoacao caixas;
        // Collects message boxes as text, and must come before the Start click that triggers the
        // warning.
        caixas.captura();
        frmWebCam w;
        w.cmdStart->click();
        QCOMPARE(caixas.textos(), QStringList{QStringLiteral("Nenhuma câmera foi encontrada neste computador.")});
        QVERIFY(w.cmdStart->isEnabled() && !w.cmdCaptura->isEnabled() && !w.cmdRetornar->isEnabled());
        QVERIFY(!w.tmrMain->isActive());
        // Clears the hook while the local collector still exists, so later messages don't reach a
        // destroyed object.
        Mensagens::setHook({});
    }

    // The reception: a click on the photo takes one, the save stores it with
    // today's date; a cancelled capture keeps the photo as it was.
    void fotoDaRecepcao()
    {
        QVERIFY(mBase.abre());
        QVERIFY(mBase.executa(fixture));
        // Seeds a one-byte photo with an old date, so the later checks pass only if the save
        // replaces both.
        QVERIFY(foto().Execute(QStringLiteral("INSERT INTO DOADOR (CODIGO, FOTO, DATA) VALUES (1, x'00', '2001-01-01')")));
        gFuncionario = 0;
        gPermissao = std::make_unique<Permissao>();
        gPermissao->Add(QStringLiteral("Doação"), true, true, true, true, true, frmDoacao::Chave);
        mBase.captura();

        frmDoacao w;
        w.AtualizaDados(-1, 1, QString());
        preenche(w);
        int capturas = 0;
        // Stands in for the blocking dialog loop and clicks through the window directly. It holds
        // a reference to a local counter, so it must not be called after this test returns.
        frmDoacao::exibeModal = [&capturas](QDialog &d) {
            auto *cam = qobject_cast<frmWebCam *>(&d);
            QVERIFY(cam);
            ++capturas;
            cam->cmdStart->click();
            cam->cmdCaptura->click();
            cam->cmdRetornar->click();
        };
        clica(w.imgCampo);
        QCOMPARE(capturas, 1);
        QVERIFY(!w.imgCampo->pixmap().isNull());
        w.Salvar();
        QVERIFY2(mBase.caixas.isEmpty(), qPrintable(mBase.textos().join(QLatin1Char('|'))));
        const QByteArray guardada = foto().scalar(QStringLiteral("SELECT FOTO FROM DOADOR WHERE CODIGO=1")).toByteArray();
        QCOMPARE(centro(guardada), 0xC80A14u);
        // Adding 3 and clearing the low two bits rounds the row up to four bytes: 161 pixels give
        // 486, then 484.
        QCOMPARE(guardada.size(), 58 + TamanhoFoto(w.logicalDpiX(), w.logicalDpiY()).height()
                                           * ((3 * TamanhoFoto(w.logicalDpiX(), w.logicalDpiY()).width() + 3) & ~3));
        QCOMPARE(foto().scalar(QStringLiteral("SELECT DATA FROM DOADOR WHERE CODIGO=1")).toDate(), QDate::currentDate());

        frmDoacao::exibeModal = [](QDialog &d) {
            auto *cam = static_cast<frmWebCam *>(&d);
            cam->cmdStart->click();
            cam->cmdCancelar->click();
        };
        // A different colour from the stored photo, so a picture wrongly kept from the cancelled
        // capture would show up in the comparison.
        mCena.imagem = cor(qRgb(1, 2, 3));
        clica(w.imgCampo);
        w.Salvar();
        QCOMPARE(foto().scalar(QStringLiteral("SELECT FOTO FROM DOADOR WHERE CODIGO=1")).toByteArray(), guardada);
    }

private:
    // Sends just the button release, synchronously, so the modal hook has already finished when
    // this returns.
    static void clica(QWidget *w)
    {
        QMouseEvent solta(QEvent::MouseButtonRelease, QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                          Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &solta);
    }
    static void preenche(frmDoacao &w)
    {
        w.dcbBeneficiario->setBoundText(1);
        w.dcbCategoria->setBoundText(QStringLiteral("VO - Voluntário"));
        w.lblCDI->setText(QStringLiteral("Apto"));
        w.dcbTipoDocumento->setBoundText(QStringLiteral("2 - CTPS"));
        w.dcbDocumentoUF->setBoundText(16);
        w.txtCampo[6]->setText(QStringLiteral("12345"));
        w.dcbPais->setBoundText(1);
    }
    // Opens the photo database on first use and then reuses the connection. The path comes from
    // the base's folder, so call it after mBase.abre().
    DbConnection &foto()
    {
        if (!mFoto.isOpen())
            mFoto.open(TestEnv::embedded(mBase.pasta() + QStringLiteral("/ZelboFoto.fdb")));
        return mFoto;
    }

    Cena mCena;
    BaseDoacao mBase;
    DbConnection mFoto;
};

QTEST_MAIN(tst_frmWebCam)
#include "tst_frmWebCam.moc"

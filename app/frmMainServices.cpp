// The services of frmMain that the data windows call: printer, download,
// file dialogs and help pages.
#include "app/frmMain.h"

#include "session/Conexao.h"
#include "session/FBDataProvider.h"
#include "session/FileFetch.h"
#include "session/IniKeys.h"
#include "session/NomeDaUnidade.h"
#include "session/ParConfig.h"
#include "session/RunState.h"
#include "controls/ReportOutput.h"
#include "platform/Lancador.h"
#include "platform/report/NomeDoDocumento.h"
#include "platform/report/Report.h"
#include "session/Mensagens.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QUrl>

#include <utility>

namespace {

/** The file a PDF printer writes, or empty: none chosen yet (a computer
 *  without printers starts so) or only a folder. */
QString arquivoPdf(const QPrinter &printer)
{
    const QString arquivo = printer.outputFileName();
    if (printer.outputFormat() != QPrinter::PdfFormat || arquivo.isEmpty() || arquivo.endsWith(QLatin1Char('/'))
        || QFileInfo(arquivo).isDir())
        return {};
    return arquivo;
}

} // namespace

bool frmMain::DefineImpressora(int copias, bool padrao, int flags)
{
    return defineImpressora(copias, padrao, flags, false);
}

bool frmMain::defineImpressora(int copias, bool padrao, int flags, bool soEscolha)
{
    // The document the caller named on the current printer.
    const QString documento = impressora()->docName();
    // The choice becomes the program's current printer, never the system's
    // default; without padrao it serves only the print that asked for it.
    QPrinter *alvo = mImpressora.get();
    if (!padrao) {
        mEscolhida = std::make_unique<QPrinter>();
        mEscolhida->setPrinterName(mImpressora->printerName());
        alvo = mEscolhida.get();
    }
    alvo->setCopyCount(qMax(1, copias));
    mUltimaEscolhida = alvo;
    return escolheImpressora(alvo, flags, documento, soEscolha);
}

bool frmMain::escolheImpressora(QPrinter *alvo, int flags, const QString &documento, bool soEscolha)
{
    const QString escolhido = arquivoPdf(*alvo);
    if (!escolhido.isEmpty())
        mPastaPdf = QFileInfo(escolhido).absolutePath();
    else if (mPastaPdf.isEmpty())
        mPastaPdf = QDir::homePath();
    QPrintDialog dialogo(alvo, this);
    dialogo.setOptions(dialogo.options() | QAbstractPrintDialog::PrintDialogOptions(flags));
    // The dialog would propose the file chosen before, or only a folder: a
    // print is proposed its own name in the folder last used, so that it
    // does not take another document's file unseen.
    if (auto *caixa = dialogo.findChild<QLineEdit *>(QStringLiteral("filename"))) {
        if (!documento.isEmpty() || escolhido.isEmpty())
            caixa->setText(QDir(mPastaPdf).filePath(
                (documento.isEmpty() ? QStringLiteral("Impressão") : documento) + QStringLiteral(".pdf")));
    }
    if (soEscolha) {
        dialogo.setWindowTitle(QStringLiteral("Configurar Impressora"));
        if (auto *botoes = dialogo.findChild<QDialogButtonBox *>())
            if (QPushButton *ok = botoes->button(QDialogButtonBox::Ok))
                ok->setText(QStringLiteral("OK"));
    }
    if (dialogo.exec() != QDialog::Accepted)
        return false;
    mArquivoConfirmado = arquivoPdf(*alvo);
    if (!mArquivoConfirmado.isEmpty())
        mPastaPdf = QFileInfo(mArquivoConfirmado).absolutePath();
    return true;
}

QPrinter *frmMain::impressora()
{
    return mUltimaEscolhida ? mUltimaEscolhida : mImpressora.get();
}

bool frmMain::preparaImpressao(QPrinter &printer, const QString &documento, bool *perguntado)
{
    const QString confirmado = std::exchange(mArquivoConfirmado, {});
    *perguntado = false;
    if (printer.outputFormat() != QPrinter::PdfFormat)
        return true;
    const QString arquivo = arquivoPdf(printer);
    if (!arquivo.isEmpty()) {
        *perguntado = arquivo == confirmado;
        return true;
    }
    // Another printer than the program's is the caller's to set.
    if (&printer != mImpressora.get() || impressora() != &printer)
        return true;
    // No choice made (a computer without printers): asked once, in the
    // dialog of Arquivo > Configurar Impressora; the prints after go there.
    if (!printer.outputFileName().isEmpty())
        mPastaPdf = QFileInfo(printer.outputFileName()).absoluteFilePath();
    printer.setDocName(documento);
    if (!DefineImpressora(1, true, 0))
        return false;
    // The dialog asks before taking a file that exists.
    *perguntado = !std::exchange(mArquivoConfirmado, {}).isEmpty();
    return true;
}

namespace {

/** A name that stays inside the folder it is joined to: no folder or drive
 *  part, not "." or "..". What is written there, and deleted on failure,
 *  must be that folder's own file. */
bool nomeSimples(const QString &arquivo)
{
    return !arquivo.isEmpty() && arquivo != QLatin1String(".") && arquivo != QLatin1String("..")
        && !arquivo.contains(QLatin1Char('/')) && !arquivo.contains(QLatin1Char('\\'))
        && !arquivo.contains(QLatin1Char(':')) && !arquivo.contains(QChar(0));
}

/** Where a failed fetch looked and, when the base is one the INI sets, the
 *  key that sets it: what the site changes to put the file within reach. */
QString ondeProcurou(const QString &endereco, const QString &url)
{
    QString texto = QStringLiteral("Arquivo procurado: ") + endereco;
    QString chave;
    if (url == gDocumentReport)
        chave = IniKeys::DocumentReport;
    else if (url == gReportPath)
        chave = IniKeys::ReportPath;
    if (chave.isEmpty())
        return texto;
    const QString ini = gConexao ? gConexao->parSist().fileName() : QStringLiteral("Zelbo.ini");
    texto += QLatin1Char('\n')
             + QStringLiteral("O endereço vem da chave %1 da seção [%2] de %3").arg(chave, IniKeys::Others, ini);
    if (url.trimmed().isEmpty())
        texto += QStringLiteral(", que está vazia");
    return texto + QLatin1Char('.');
}

} // namespace

bool frmMain::BaixaArquivo(const QString &arquivo, const QString &url, const QString &local)
{
    if (!nomeSimples(arquivo)) {
        Mensagens::show(this, QMessageBox::Critical, QCoreApplication::applicationName(),
                        QStringLiteral("Nome de arquivo inválido: %1").arg(arquivo) + QLatin1Char('\n') + url);
        return false;
    }
    const QString pasta = local.isEmpty() ? AppTemp::folder() : local;
    const QString destino = QDir(pasta).filePath(arquivo);
    QString endereco = url;
    if (!endereco.endsWith(QLatin1Char('/')))
        endereco += QLatin1Char('/');
    endereco += arquivo;

    const QString erroTransferencia = QStringLiteral("Ocorreu um erro durante a transferência do arquivo:");
    QString descricao;
    QByteArray corpo;
    QString detalhe;
    if (QFile::exists(destino))
        QFile::remove(destino);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const bool baixou = FileFetch::fetch(endereco, &corpo, &detalhe);
    QGuiApplication::restoreOverrideCursor();
    if (!baixou) {
        descricao = erroTransferencia + QLatin1Char(' ') + detalhe;
    } else if (corpo.isEmpty()) {
        descricao = erroTransferencia;
    } else {
        const qsizetype fim = corpo.indexOf('\n');
        const QByteArray primeiraLinha = fim < 0 ? corpo : corpo.left(fim);
        if (primeiraLinha.left(14).toUpper() == "<!DOCTYPE HTML") {
            descricao = erroTransferencia;
        } else {
            QFile saida(destino);
            if (!saida.open(QIODevice::WriteOnly) || saida.write(corpo) != corpo.size() || !saida.flush())
                descricao = saida.errorString();
        }
    }
    if (descricao.isEmpty())
        return true;
    // A page or a truncated file under the expected name must not be used later.
    QFile::remove(destino);
    Mensagens::show(this, QMessageBox::Critical, QCoreApplication::applicationName(),
                    descricao + QLatin1Char('\n') + ondeProcurou(endereco, url));
    return false;
}

bool frmMain::DefineArquivo(const QString &titulo, QString &arquivo, const QString &tipo, bool abrir)
{
    QString padroes = tipo;
    padroes.replace(QLatin1Char(';'), QLatin1Char(' '));
    QFileDialog dialogo(this, titulo, QString(), QStringLiteral("Todos os documentos (%1)").arg(padroes));
    dialogo.setObjectName(QStringLiteral("cmdPrincipal"));
    dialogo.setAcceptMode(abrir ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialogo.setFileMode(abrir ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!arquivo.isEmpty()) {
        // The dialog cannot open a folder that is not there (it would show the
        // path as a name of its own): the nearest folder that is takes it.
        const QFileInfo proposto(QDir::fromNativeSeparators(arquivo));
        QString pasta = proposto.absolutePath();
        while (!QFileInfo(pasta).isDir() && QFileInfo(pasta).path() != pasta)
            pasta = QFileInfo(pasta).path();
        dialogo.setDirectory(pasta);
        dialogo.selectFile(QDir(pasta).absoluteFilePath(proposto.fileName()));
    }
    if (dialogo.exec() != QDialog::Accepted)
        return false;
    const QStringList escolhidos = dialogo.selectedFiles();
    if (escolhidos.isEmpty() || escolhidos.first().isEmpty())
        return false;
    arquivo = QDir::toNativeSeparators(QFileInfo(escolhidos.first()).absoluteFilePath());
    return true;
}

QString frmMain::enderecoAjuda(const QString &token) const
{
    return lerIni(QStringLiteral("Others"), QStringLiteral("ZelboUrl")) + QStringLiteral("/help.php/?token=")
           + token.toUpper();
}

void frmMain::Help(const QString &token)
{
    if (lerIni(QStringLiteral("Others"), QStringLiteral("ZelboUrl")).trimmed().isEmpty()) {
        Mensagens::show(this, QMessageBox::Information, windowTitle(),
                        QStringLiteral("O endereço da ajuda não está configurado "
                                       "(chave ZelboUrl da seção Others do arquivo INI)."));
        return;
    }
    if (!Lancador::abreNoDesktop(QUrl(enderecoAjuda(token))))
        Mensagens::show(this, QMessageBox::Information, windowTitle(),
                        QStringLiteral("Não foi possível abrir a ajuda em %1.").arg(enderecoAjuda(token)));
}

void frmMain::ImprimePerguntasTriagem(DbConnection *conexao)
{
    FBDataProvider dados;
    dados.setFBConexao(conexao);
    const RecordsetPtr perguntas = dados.dsOpen(QStringLiteral(
        "SELECT GRUPO_QUESTIONARIO.ORDEM AS GORDEM, GRUPO_QUESTIONARIO.TITULO, QUESTIONARIO.ORDEM AS QORDEM, "
        "QUESTIONARIO.QUESTAO FROM GRUPO_QUESTIONARIO INNER JOIN QUESTIONARIO ON "
        "QUESTIONARIO.GRUPO_QUESTIONARIO = GRUPO_QUESTIONARIO.CODIGO WHERE GRUPO_QUESTIONARIO.SITUACAO='Ativo' "
        "AND QUESTIONARIO.SITUACAO='Ativo' ORDER BY GRUPO_QUESTIONARIO.ORDEM ASC, QUESTIONARIO.ORDEM ASC"));
    if (!perguntas)
        return;
    if (perguntas->RecordCount() == 0) {
        Mensagens::show(this, QMessageBox::Information, windowTitle(),
                        QStringLiteral("Não existem dados para serem apresentados!"));
        return;
    }
    Report relatorio;
    if (!relatorio.load(QStringLiteral("crpPerguntaTriagem"))) {
        Mensagens::show(this, QMessageBox::Critical, windowTitle(), relatorio.errorString());
        return;
    }
    // The heading names the unit, as every printout's.
    relatorio.setDataSource(perguntas, conexao ? NomeDaUnidade::cabecalho(*conexao, gUnidade) : RecordsetPtr());
    impressora()->setDocName(nomeDoDocumento(relatorio));
    if (!DefineImpressora(1, true, 0))
        return;
    QPrinter *destino = impressora();
    outputReport(relatorio, ReportOutput::Direct, this, destino, destino->copyCount(), true);
}
